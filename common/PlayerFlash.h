#pragma once
// What a flash does to the local player. The player implements it on the owner's peer only,
// so a blast finds it with GetComponentInChildren<PlayerFlash>() on a body and reaches its
// own player alone.
#include "platform/core/Math.h"

namespace game {

class PlayerFlash {
public:
    virtual ~PlayerFlash() = default;
    /// Where its eyes are tested from for a clear line to the flash.
    virtual sc::Vec3 FlashPoint() const = 0;
    /// Blinded for `time` seconds, if the player's flash sensor sees the flash.
    virtual void GetFlashed(float time) = 0;
    /// Blinded for `time` seconds, seen or not (flash mines).
    virtual void GetFlashedUnconditionally(float time) = 0;
};

}  // namespace game

#pragma once
// What a sound alert reaches: the guard implements it. A receiver is found on a collider's
// own object only, never through a collider of a child object.
#include "platform/core/Math.h"

namespace game {

class SoundAlertReceiver {
public:
    virtual ~SoundAlertReceiver() = default;
    /// Face `pos` for `LookTime` seconds, then look around.
    virtual void LookAt_LookAround(sc::Vec3 pos, float LookTime) = 0;
    /// Walk to near `movePos` if it is in clear line, then look around.
    virtual void InvestigateThenLook(sc::Vec3 movePos) = 0;
};

}  // namespace game

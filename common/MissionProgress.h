#pragma once
// What guards and bags need of the running mission: whether it has begun, the layers that
// block sight, and the two objective counters that every peer raises on its own copy.
// The mission controller implements it; found once in the scene.
#include "platform/physics/LayerMask.h"

namespace game {

class MissionProgress {
public:
    virtual ~MissionProgress() = default;
    /// The players are in the vehicle: guards act from now on (on the host).
    virtual bool GameStarted() const = 0;
    /// Walls and floors: what blocks sight, casts and throws.
    virtual sc::LayerMask WallFloorMask() const = 0;
    /// One more guard killed, on this peer's copy of the mission.
    virtual void CountKill() = 0;
    /// One more intel bag taken, on this peer's copy of the mission.
    virtual void CountBag() = 0;
};

}  // namespace game

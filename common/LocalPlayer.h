#pragma once
// The local player as the mission controller and the scenery reach it: its class health and
// its placement. Its gadgets are reached through GadgetLoadout, beside it.
#include "platform/core/Math.h"

namespace game {

class LocalPlayer {
public:
    virtual ~LocalPlayer() = default;

    virtual void SetHealth(int health) = 0;

    /// Puts the body at a pose (the vehicle seat, a start point) and re-synchronises the look.
    virtual void PlaceBody(sc::Vec3 position, sc::Quat rotation) = 0;
    /// Fell out of the map: down, at the last place it stood on the ground.
    virtual void DieOutOfBounds() = 0;
};

}  // namespace game

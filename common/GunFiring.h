#pragma once
// The drawn gun's firing state, as the body's presentation polls it to tell the other peers.
namespace game {

class GunFiring {
public:
    virtual ~GunFiring() = default;
    /// True from a shot until shortly after the gun could fire again.
    virtual bool IsFiring() const = 0;
};

}  // namespace game

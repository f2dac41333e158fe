#pragma once
// The gun's aiming state, as the player's speed, footsteps and look read it every frame.
namespace game {

class AimState {
public:
    virtual ~AimState() = default;
    /// Aiming down the sights now.
    virtual bool IsAiming() const = 0;
};

}  // namespace game

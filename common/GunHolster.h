#pragma once
// The drawn gun as the player's holster operations put it away.
namespace game {

class GunHolster {
public:
    virtual ~GunHolster() = default;
    /// Ends aiming, cancels a reload and plays the holster animation; the player then hides
    /// the gun object.
    virtual void Holster() = 0;
};

}  // namespace game

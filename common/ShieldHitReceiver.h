#pragma once
// A raised riot shield as a guard's bullet meets it: the player body's presentation
// implements it, the bullet calls it on the peer that decides the bullet's fate.
namespace game {

class ShieldHitReceiver {
public:
    virtual ~ShieldHitReceiver() = default;
    /// The shield owner's player counts one hit, on the owner's peer.
    virtual void ShieldHit() = 0;
};

}  // namespace game

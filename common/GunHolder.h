#pragma once
// The player holding a gun, as the gun and the ammo bag see it: the local player implements
// it; the gun calls it when it is created, aims and reloads, the ammo bag to reach the gun.
#include <string>

namespace sc {
class Component;
class GameObject;
}  // namespace sc

namespace game {

class AimState;

class GunHolder {
public:
    virtual ~GunHolder() = default;
    /// The gun was created: it is the drawn gun from now on (`gun`'s object, `aim` on it).
    virtual void HoldGun(sc::GameObject& gun, AimState& aim) = 0;
    /// The drawn gun's component, or null.
    virtual sc::Component* HeldGun() const = 0;
    /// Tells the other peers the gun's seconds between shots and its shot sound's name.
    virtual void AnnounceGun(float fireRate, const std::string& gunSound) = 0;
    /// Tells the other peers a magazine reload began.
    virtual void AnnounceReload() = 0;
    /// A reload straightens the body: leaning ends.
    virtual void StopLeaning() = 0;
    /// Night vision is on: the gun aims into its night-vision pose.
    virtual bool NightVisionOn() const = 0;
    /// The body moved along a wall on the rope this frame (the gun's walk sway).
    virtual bool WalkingOnRope() const = 0;
};

}  // namespace game

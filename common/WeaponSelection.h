#pragma once
// The weapon manager among a player body's descendants: shows the gun of the stored class.
namespace game {

class WeaponSelection {
public:
    virtual ~WeaponSelection() = default;
    /// Activates the gun whose index is stored under "CurrentGun" and deactivates the others.
    virtual void SetWeapon() = 0;
};

}  // namespace game

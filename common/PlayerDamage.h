#pragma once
// Damage to the local player from bullets, blast falloff and falls. Health stops at 0; the
// downed transition follows at the player's next frame.
namespace game {

class PlayerDamage {
public:
    virtual ~PlayerDamage() = default;
    virtual void TakeDamage(int Damage) = 0;
};

}  // namespace game

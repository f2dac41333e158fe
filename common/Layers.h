#pragma once
// Physics layers of the game's scenes, named once here and set on every scene's world.
#include <string_view>

namespace sc { class Scene; }

namespace game::layers {

inline constexpr int Default = 0;
inline constexpr int Ground = 8;   // floors, walls, ceilings: block sight, casts and throws
inline constexpr int Player = 9;   // player bodies
inline constexpr int Enemy = 10;   // guards' bodies and hit colliders
inline constexpr int Sensor = 11;  // trigger volumes
inline constexpr int Props = 12;   // placed props and traps

/// Names the layers on the scene's physics world; sensors notice each other never.
void Setup(sc::Scene& scene);

}  // namespace game::layers

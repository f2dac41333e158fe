#pragma once
// Physics layers of the game's scenes, named once here and set on every scene's world.
#include <string>
#include <string_view>

#include "platform/physics/LayerMask.h"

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

/// A mask's text form in fields: its bits as a whole number ("256" is Ground alone). A
/// negative number stands for its 32-bit pattern ("-1": every layer). False (and `out`
/// unchanged) for anything else.
bool ParseMask(const std::string& text, sc::LayerMask& out);
std::string FormatMask(sc::LayerMask mask);
inline constexpr const char* kMaskUnranged = "one bit per physics layer: every value is a set of layers";

}  // namespace game::layers

#pragma once
// The pictures the game names by sprite, drawn as simple vector shapes: the gadget icons
// ("Grenade", "Flashbang", ...), guns ("gun_*"), scopes ("scope_*"), maps ("map0", "map1", ...),
// the on-screen controls' parts and actions ("touch_*") and an empty ability slot
// ("ability_empty").
// Shapes are triangles in interface pixels, fitted into the largest square centred in
// the element's rectangle (panels and bars fill it).
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Math.h"

namespace strikecell {

using IconTriangle = std::function<void(sc::Vec2 a, sc::Vec2 b, sc::Vec2 c, sc::Color color)>;

/// Draws `sprite` into the rectangle lo..hi, its colours multiplied by `tint`. False for a
/// sprite it has no picture of: the caller writes IconInitials in its place.
bool DrawIcon(std::string_view sprite, sc::Vec2 lo, sc::Vec2 hi, sc::Color tint, const IconTriangle& emit);

/// Up to two capitals standing for an unknown sprite: the first letter and the next word's
/// (or capital's) first letter: "AmmoCrate" → "AC", "gun_m4" → "GM", "x" → "X".
std::string IconInitials(std::string_view sprite);

}  // namespace strikecell

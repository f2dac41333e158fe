#pragma once
// The stored layout text of the on-screen controls ("HUDLayout1", "DefaultHUD1"): for each
// control, in order, anchored x, anchored y and scale, each followed by "I"
// ("-520I-180I1I430I-150I1.2I"). Numbers are written with a decimal point whatever the
// device's locale, so a layout written on one device reads back on every other; a text
// stored earlier with decimal commas still reads.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct HudPlacement {
    float x = 0, y = 0, scale = 1;
};

/// The shortest text that reads back to the same float, with a decimal point.
std::string FormatLayoutNumber(float v);
/// A number with a decimal point or comma; 0 when the part is no number.
float ParseLayoutNumber(std::string_view part);

std::string FormatHudLayout(const std::vector<HudPlacement>& placements);
/// One placement per control, in order: the text split at every "I" gives control k parts
/// 3k, 3k+1 and 3k+2; reading stops at the first control whose parts are not all there,
/// so it and the following keep their placement.
std::vector<HudPlacement> ParseHudLayout(std::string_view text);

}  // namespace game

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

/// One control's placement as read: a part that is not a number is left empty, and the
/// control keeps what it had there.
struct HudReading {
    std::optional<float> x, y, scale;
};

/// The shortest text that reads back to the same float, with a decimal point.
std::string FormatLayoutNumber(float v);
/// A finite number with a decimal point or comma, spaces around it allowed ("4.5 ",
/// " 2,5"); nothing for anything else (empty, words, "4.5x", "1.2.3", "nan", "1e999").
/// The one reader of the layout text's numbers and of the settings' number fields.
std::optional<float> ParseLayoutNumber(std::string_view part);

std::string FormatHudLayout(const std::vector<HudPlacement>& placements);
/// One reading per control, in order: the text split at every "I" gives control k parts
/// 3k, 3k+1 and 3k+2; reading stops at the first control whose parts are not all there,
/// so it and the following keep their placement. Each part that is there but is not a
/// number adds a line to `refused` (when given) naming the control, the value and the text.
std::vector<HudReading> ParseHudLayout(std::string_view text, std::vector<std::string>* refused = nullptr);

}  // namespace game

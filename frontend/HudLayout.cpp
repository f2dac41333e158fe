#include "frontend/HudLayout.h"

#include <charconv>
#include <cmath>

namespace game {

std::string FormatLayoutNumber(float v) {
    // Infinity and NaN would be written as words, so they are stored as 0.
    if (!std::isfinite(v)) v = 0;
    char buf[32];
    // std::to_chars is locale-independent and gives the shortest round-trip form.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

float ParseLayoutNumber(std::string_view part) {
    std::string s(part);
    for (char& c : s)
        if (c == ',') c = '.';
    const char* b = s.data();
    const char* e = s.data() + s.size();
    // std::from_chars does not accept a leading plus sign, so it is skipped first.
    if (b != e && *b == '+') ++b;
    float v = 0;
    auto [end, ec] = std::from_chars(b, e, v);
    // The whole part must be consumed, so "12px" gives 0, not 12. The finite test is needed
    // because from_chars also accepts "inf" and "nan".
    if (ec != std::errc() || end != e || !std::isfinite(v)) return 0;
    return v;
}

std::string FormatHudLayout(const std::vector<HudPlacement>& placements) {
    std::string out;
    for (const HudPlacement& p : placements)
        for (float v : {p.x, p.y, p.scale}) out += FormatLayoutNumber(v) + "I";
    return out;
}

std::vector<HudPlacement> ParseHudLayout(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t i = text.find('I', start);
        if (i == std::string_view::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    // Control k takes parts 3k..3k+2; a part that is there but no number reads as 0.
    std::vector<HudPlacement> out;
    // "5I6I1I" splits into four parts, the last one empty. Control 0 needs index 2 and is read;
    // control 1 needs index 5, so the loop ends and the empty tail is ignored.
    for (size_t k = 0; 3 * k + 2 < parts.size(); ++k)
        out.push_back({ParseLayoutNumber(parts[3 * k]), ParseLayoutNumber(parts[3 * k + 1]),
                       ParseLayoutNumber(parts[3 * k + 2])});
    return out;
}

}  // namespace game

#include "frontend/HudLayout.h"

#include <charconv>
#include <cctype>
#include <cmath>

namespace game {

std::string FormatLayoutNumber(float v) {
    if (!std::isfinite(v)) v = 0;
    char buf[32];
    // std::to_chars is locale-independent and gives the shortest round-trip form.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::optional<float> ParseLayoutNumber(std::string_view part) {
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!part.empty() && space(part.front())) part.remove_prefix(1);
    while (!part.empty() && space(part.back())) part.remove_suffix(1);
    std::string s(part);
    for (char& c : s)
        if (c == ',') c = '.';
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (b != e && *b == '+') ++b;
    float v = 0;
    auto [end, ec] = std::from_chars(b, e, v);
    if (b == e || ec != std::errc() || end != e || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string FormatHudLayout(const std::vector<HudPlacement>& placements) {
    std::string out;
    for (const HudPlacement& p : placements)
        for (float v : {p.x, p.y, p.scale}) out += FormatLayoutNumber(v) + "I";
    return out;
}

std::vector<HudReading> ParseHudLayout(std::string_view text, std::vector<std::string>* refused) {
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
    // Control k takes parts 3k..3k+2.
    static constexpr const char* kNames[] = {"x", "y", "scale"};
    std::vector<HudReading> out;
    for (size_t k = 0; 3 * k + 2 < parts.size(); ++k) {
        std::optional<float> v[3];
        for (size_t i = 0; i < 3; ++i) {
            v[i] = ParseLayoutNumber(parts[3 * k + i]);
            if (!v[i] && refused)
                refused->push_back("control " + std::to_string(k) + " " + kNames[i] + ": '" +
                                   std::string(parts[3 * k + i]) + "' is not a number");
        }
        out.push_back({v[0], v[1], v[2]});
    }
    return out;
}

}  // namespace game

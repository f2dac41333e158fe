#include "frontend/HudLayout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

namespace game {

namespace {

// Text to float through the classic locale, which every standard library has (the web
// build's has no floating-point to_chars or from_chars). Read as a double and rounded once
// to float: the libraries disagree on reading subnormal floats directly (emscripten's
// refuses them). Nothing when the number is beyond float's range or so small that it
// would read as zero.
std::optional<float> ReadFloat(const std::string& s) {
    std::istringstream in(s);
    in.imbue(std::locale::classic());
    double d = 0;
    in >> d;
    // The shortest text of the largest float lies a little above it, and still reads as it.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (in.fail() || !std::isfinite(d) || std::fabs(d) > kMax * (1 + 0x1p-25)) return std::nullopt;
    const float f = static_cast<float>(std::clamp(d, -kMax, kMax));
    if (f == 0 && d != 0) return std::nullopt;
    return f;
}

// A float's shortest round-trip digits ("12" for 1.2f) and decimal exponent (0 for 1.2f).
void ShortestDigits(float v, std::string& digits, int& exponent) {
    for (int precision = 0; precision < 9; ++precision) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << std::scientific << std::setprecision(precision) << v;
        const std::string s = out.str();  // "d.ddde+XX"
        if (ReadFloat(s) != v && precision < 8) continue;
        const size_t e = s.find('e');
        digits.clear();
        for (size_t i = 0; i < e; ++i)
            if (s[i] >= '0' && s[i] <= '9') digits += s[i];
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        exponent = std::stoi(s.substr(e + 1));
        return;
    }
}

// [-]digits[.digits][(e|E)[+|-]digits] with a digit before or after the point.
bool PlainDecimal(std::string_view s) {
    size_t i = 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i - from;
    };
    if (i < s.size() && s[i] == '-') ++i;
    size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') ++i, mantissa += digits();
    if (mantissa == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == s.size();
}

}  // namespace

std::string FormatLayoutNumber(float v) {
    if (!std::isfinite(v)) v = 0;
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    std::string digits;
    int e = 0;
    ShortestDigits(std::fabs(v), digits, e);
    const std::string sign = v < 0 ? "-" : "";
    // The shorter of the fixed and the scientific form, fixed on a tie.
    std::string fixed;
    if (e < 0) {
        fixed = "0." + std::string(static_cast<size_t>(-e - 1), '0') + digits;
    } else if (static_cast<size_t>(e) + 1 >= digits.size()) {
        // A whole number: its exact digits rather than zeros after the shortest ones (as
        // long, and what std::to_chars writes).
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << std::fixed << std::setprecision(0) << std::fabs(v);
        fixed = out.str();
    } else {
        fixed = digits.substr(0, static_cast<size_t>(e) + 1) + "." + digits.substr(static_cast<size_t>(e) + 1);
    }
    std::string sci = digits.substr(0, 1);
    if (digits.size() > 1) sci += "." + digits.substr(1);
    const int a = e < 0 ? -e : e;
    sci += std::string(e < 0 ? "e-" : "e+") + (a < 10 ? "0" : "") + std::to_string(a);
    return sign + (fixed.size() <= sci.size() ? fixed : sci);
}

std::optional<float> ParseLayoutNumber(std::string_view part) {
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!part.empty() && space(part.front())) part.remove_prefix(1);
    while (!part.empty() && space(part.back())) part.remove_suffix(1);
    std::string s(part);
    for (char& c : s)
        if (c == ',') c = '.';
    if (!s.empty() && s.front() == '+') s.erase(0, 1);
    if (!PlainDecimal(s)) return std::nullopt;
    return ReadFloat(s);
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

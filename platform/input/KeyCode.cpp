/*
 * Converts key codes to text and back. Letters and digits are computed by offset from the start of
 * their enum range, and the remaining named keys come from one table that both directions search.
 * Text produced for a real key parses back to the same key.
 */
#include "platform/input/KeyCode.h"

#include <array>
#include <cctype>

namespace sc {

namespace {

struct Named { KeyCode key; const char* name; };

// Built on the first call and shared by both conversions, so a key added here can be written and
// read at once.
const std::array<Named, 7>& SpecialKeys() {
    static const std::array<Named, 7> table{{
        {KeyCode::Escape, "Escape"},
        {KeyCode::Space, "Space"},
        {KeyCode::Return, "Return"},
        {KeyCode::Tab, "Tab"},
        {KeyCode::Backspace, "Backspace"},
        {KeyCode::LeftShift, "LeftShift"},
        {KeyCode::LeftControl, "LeftControl"},
    }};
    return table;
}

// The casts to unsigned char matter: std::tolower is undefined for negative char values other than
// EOF.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::string ToString(KeyCode key) {
    int k = static_cast<int>(key);
    // Relies on A to Z being contiguous in the enum: C is two past A, giving 'A' + 2 = "C".
    if (key >= KeyCode::A && key <= KeyCode::Z)
        return std::string(1, static_cast<char>('A' + (k - static_cast<int>(KeyCode::A))));
    if (key >= KeyCode::Alpha0 && key <= KeyCode::Alpha9)
        return std::string(1, static_cast<char>('0' + (k - static_cast<int>(KeyCode::Alpha0))));
    for (const auto& n : SpecialKeys())
        if (n.key == key) return n.name;
    // Reached for None and for values outside the ranges and the table, such as Count.
    return "None";
}

std::optional<KeyCode> ParseKeyCode(std::string_view text) {
    if (text.size() == 1) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        if (c >= 'A' && c <= 'Z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'A'));
        if (c >= '0' && c <= '9') return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (c - '0'));
        // A single character is settled here and never reaches the names below.
        return std::nullopt;
    }
    // "alpha7" has six characters and ends in '7', so it yields Alpha0 + 7.
    if (text.size() == 6 && EqualsIgnoreCase(text.substr(0, 5), "Alpha") && text[5] >= '0' && text[5] <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (text[5] - '0'));
    // An alias for reading; ToString writes Escape as "Escape".
    if (EqualsIgnoreCase(text, "Back")) return KeyCode::Escape;
    if (EqualsIgnoreCase(text, "None")) return KeyCode::None;
    for (const auto& n : SpecialKeys())
        if (EqualsIgnoreCase(text, n.name)) return n.key;
    return std::nullopt;
}

}  // namespace sc

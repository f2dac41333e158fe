#pragma once
// Keys the game reads by code. The on-screen controls deliver E, Q, B, R, 1, 2 and the
// back key (Escape); a desktop source may deliver any of them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sc {

enum class KeyCode : uint8_t {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Escape,  // the back key
    Space, Return, Tab, Backspace, LeftShift, LeftControl,
    Count
};

inline constexpr int kKeyCount = static_cast<int>(KeyCode::Count);

/// Text form: "E", "1", "Escape", "None"...
std::string ToString(KeyCode key);
/// Reads "E"/"e", "1"/"Alpha1", "Escape"/"Back", "Space", ...; nullopt for anything else.
std::optional<KeyCode> ParseKeyCode(std::string_view text);

}  // namespace sc

#pragma once
// What the window tests share: a frame's pixels, the interface's place in the window, and a
// person's input pushed as SDL events into the client's window.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "client/sdl/Desktop.h"
#include "platform/core/Math.h"

namespace strikecell::test {

struct Rgb {
    int r, g, b;
};

/// The pixel at (x, y), y from the top, of an RGBA frame `w` wide; clamped to the frame.
inline Rgb PixelAt(const std::vector<uint8_t>& px, int w, int h, int x, int y) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}

/// The window pixel (y from the top) of an interface point: the 1920 x 1080 canvas fits a
/// `w` x `h` window whole, centred.
inline sc::Vec2 InterfaceToWindow(sc::Vec2 ui, int w, int h) {
    const float scale = std::min(float(w) / 1920.0f, float(h) / 1080.0f);
    return {ui.x * scale + (float(w) - 1920 * scale) / 2, float(h) - (ui.y * scale + (float(h) - 1080 * scale) / 2)};
}

/// A left button going down or up at a window pixel.
inline void PushMouseButton(const Window& window, Uint32 type, sc::Vec2 at) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = int(at.x);
    e.button.y = int(at.y);
    e.button.windowID = SDL_GetWindowID(window.sdl());
    SDL_PushEvent(&e);
}

/// A click: the button down and up at a window pixel.
inline void PushClick(const Window& window, sc::Vec2 at) {
    PushMouseButton(window, SDL_MOUSEBUTTONDOWN, at);
    PushMouseButton(window, SDL_MOUSEBUTTONUP, at);
}

/// A key going down or up.
inline void PushKey(const Window& window, Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.windowID = SDL_GetWindowID(window.sdl());
    SDL_PushEvent(&e);
}

/// A finger going down, moving or up at a window pixel of a `w` x `h` window.
inline void PushFinger(const Window& window, Uint32 type, SDL_FingerID id, sc::Vec2 at, int w, int h) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = at.x / float(w);
    e.tfinger.y = at.y / float(h);
    e.tfinger.pressure = 1;
    e.tfinger.windowID = SDL_GetWindowID(window.sdl());
    SDL_PushEvent(&e);
}

}  // namespace strikecell::test

#pragma once
// The desktop: an SDL window with an OpenGL context (the one client/gl/GlProfile.h names),
// and the player's mouse, keyboard and fingers as an input source. Nothing of the game sees SDL: the window
// reports its size to the Screen, closing and focus to the Application, and input as
// axes, buttons and keys through the Input service.
#include <memory>
#include <set>
#include <string>

#include "client/ui/Pointer.h"
#include "platform/input/InputSource.h"

struct SDL_Window;

namespace sc {
class Runtime;
}

namespace strikecell {

class GlOutput;

struct WindowSettings {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    /// The phone's layout: the mouse is a finger on the on-screen controls.
    bool touch = false;
};

class Window {
public:
    /// Null, with the reason, when there is no display or not the OpenGL of GlProfile.h.
    static std::unique_ptr<Window> Open(const WindowSettings& settings, std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void Swap();
    void DrawableSize(int& width, int& height) const;
    SDL_Window* sdl() const { return window_; }

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

/// Reads SDL's events once a frame (Poll is called at the start of every frame) and turns
/// them into the device's input, interface presses and window changes.
class DesktopInput final : public sc::InputSource {
public:
    DesktopInput(sc::Runtime& runtime, Window& window, GlOutput& output, bool touch);
    void Poll(sc::InputFeed& feed) override;

    /// F3 flips it: the diagnostics overlay.
    bool diagnostics = false;
    /// Mouse look: axis units per pixel of mouse movement (the game applies the player's
    /// stored sensitivity on top).
    float lookScale = 0.1f;

private:
    void Resize();
    sc::Runtime& rt_;
    Window& window_;
    GlOutput& output_;
    bool touch_;
    Pointer pointer_;
    std::set<int> held_, tapped_;        // key codes
    bool fire1_ = false, fire2_ = false, fire1Tap_ = false, fire2Tap_ = false;
    bool relative_ = false;
    int resolutionChanges_ = -1;  // the Screen's count the render target was last sized for
    float dx_ = 0, dy_ = 0;
};

}  // namespace strikecell

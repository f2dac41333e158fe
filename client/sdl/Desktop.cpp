/*
 * Opens the window with its GL context and turns SDL's event queue into one frame's input.
 * Window::Open must succeed first, because DesktopInput measures the window as soon as it is
 * constructed. Each Poll drains the queue: presses go to the Pointer first, and what it leaves
 * becomes keys and fire buttons. Held state lasts from poll to poll, while taps and mouse movement
 * are gathered during one poll, handed to the feed at its end and cleared. Size changes pass
 * through Resize, which keeps the Screen and the GL output in step.
 */
#include "client/sdl/Desktop.h"

#include <GL/glew.h>
#include <SDL.h>

#include "client/gl/GlOutput.h"
#include "client/gl/GlProfile.h"
#include "platform/app/Runtime.h"
#include "platform/input/Application.h"
#include "platform/input/Input.h"
#include "platform/input/KeyCode.h"
#include "platform/render/Screen.h"

namespace strikecell {

// Works in a fixed order: video subsystem, GL attributes, window, context, then GLEW, which needs
// a current context to find its functions. Each failure writes its reason through `error`, so that
// pointer must not be null.
std::unique_ptr<Window> Window::Open(const WindowSettings& s, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, glprofile::kMajor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, glprofile::kMinor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        glprofile::kEs ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // With high DPI allowed, the drawable can have more pixels than the window has units;
    // DrawableSize and Poll's scaling deal with the difference.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    std::unique_ptr<Window> w(new Window());
    w->window_ = SDL_CreateWindow("Strikecell", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width, s.height,
                                  flags);
    if (!w->window_) {
        *error = std::string("no window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    // From here on, returning null destroys `w`, whose destructor releases what exists so far; a
    // null context is skipped there.
    if (!w->context_) {
        *error = std::string("no ") + glprofile::kName + " context: " + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // Makes GLEW load entry points even where the driver's extension string does not list them, as
    // happens on core contexts.
    glewExperimental = GL_TRUE;
    GLenum g = glewInit();
    // GLEW looks for GLX extensions it does not need on some systems; GL itself is there.
#ifdef GLEW_ERROR_NO_GLX_DISPLAY
    const bool noGlx = g == GLEW_ERROR_NO_GLX_DISPLAY;
#else
    const bool noGlx = false;  // emscripten's GLEW knows no GLX
#endif
    if (g != GLEW_OK && !noGlx) {
        *error = std::string("OpenGL functions not found: ") + reinterpret_cast<const char*>(glewGetErrorString(g));
        return nullptr;
    }
    glGetError();  // glewInit may leave one behind on core contexts
    // An interval of 1 makes Swap wait for the display's refresh, which paces the frames; 0 swaps
    // at once.
    SDL_GL_SetSwapInterval(s.vsync ? 1 : 0);
    return w;
}

Window::~Window() {
    // The context goes before the window it was created for. Either may still be null if Open
    // stopped early.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::Swap() { SDL_GL_SwapWindow(window_); }

// Gives real pixels, not the window units that SDL uses for mouse positions.
void Window::DrawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }

// ---- input ----

namespace {

// Letters and digits are mapped by offset, so sc::KeyCode must keep A to Z and Alpha0 to Alpha9 in
// unbroken runs: SDLK_d is 3 past SDLK_a and becomes A + 3. Keys without a mapping give None,
// which Poll ignores.
sc::KeyCode KeyOf(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<sc::KeyCode>(int(sc::KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<sc::KeyCode>(int(sc::KeyCode::Alpha0) + (k - SDLK_0));
    switch (k) {
        case SDLK_ESCAPE: case SDLK_AC_BACK: return sc::KeyCode::Escape;
        case SDLK_SPACE: return sc::KeyCode::Space;
        case SDLK_RETURN: case SDLK_KP_ENTER: return sc::KeyCode::Return;
        case SDLK_TAB: return sc::KeyCode::Tab;
        case SDLK_BACKSPACE: return sc::KeyCode::Backspace;
        case SDLK_LSHIFT: return sc::KeyCode::LeftShift;
        case SDLK_LCTRL: return sc::KeyCode::LeftControl;
        default: return sc::KeyCode::None;
    }
}

}  // namespace

DesktopInput::DesktopInput(sc::Runtime& runtime, Window& window, GlOutput& output, bool touch)
    : rt_(runtime), window_(window), output_(output), touch_(touch), pointer_(runtime) {
    // Escape is the pause key in a mission and the way back in the menus, never a quit.
    sc::Application::Of(rt_).SetBackKeyRole(sc::BackKeyRole::PauseAndBack);
    // Gives the Screen and the output their sizes before the first Poll.
    Resize();
}

// The Screen must learn the native size before its width and height are read, since the render
// size is taken from them. Storing the change count last keeps the next Poll from sizing the
// target again for the same change.
void DesktopInput::Resize() {
    int w = 1, h = 1;
    window_.DrawableSize(w, h);
    output_.SetWindowSize(w, h);
    auto& screen = sc::Screen::Of(rt_);
    screen.SetNativeSize(w, h);
    output_.SetRenderSize(screen.width(), screen.height());
    resolutionChanges_ = screen.resolutionChanges();
}

void DesktopInput::Poll(sc::InputFeed& feed) {
    // A graphics level renders at a fraction of the window; the frame is scaled up to it.
    if (auto& screen = sc::Screen::Of(rt_); screen.resolutionChanges() != resolutionChanges_) {
        output_.SetRenderSize(screen.width(), screen.height());
        resolutionChanges_ = screen.resolutionChanges();
    }
    // The pointer mode is settled before the events are read, so one mode holds for the whole
    // poll. A lock or a text field that begins during this frame takes effect at the next poll.
    auto& input = sc::Input::Of(rt_);
    // The game locks the pointer while the player looks around; the phone layout never does.
    const bool wantRelative = !touch_ && input.cursorLocked() && !pointer_.typing();
    // SDL is called only when the wanted mode differs from the current one.
    if (wantRelative != relative_) {
        SDL_SetRelativeMouseMode(wantRelative ? SDL_TRUE : SDL_FALSE);
        relative_ = wantRelative;
    }
    // Remembered so that the keyboard's text input is switched after the loop only if these events
    // opened or closed a field.
    const bool wasTyping = pointer_.typing();
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_.sdl(), &ww, &wh);
    int dw = 1, dh = 1;
    window_.DrawableSize(dw, dh);
    // Mouse events come in window units and the interface conversion takes drawable pixels. With a
    // window 1280 wide and a drawable 2560 wide, sx is 2 and x = 100 becomes 200. The max avoids
    // dividing by a zero size.
    const float sx = float(dw) / float(std::max(ww, 1)), sy = float(dh) / float(std::max(wh, 1));
    auto ui = [&](float x, float y) { return output_.WindowToInterface({x * sx, y * sy}); };
    // The mouse is finger 0 under --touch; otherwise it uses the interface as "no finger".
    const int mouseFinger = touch_ ? 0 : -1;

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: sc::Application::Of(rt_).Quit(); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Resize();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) sc::Application::Of(rt_).SetFocus(true);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) sc::Application::Of(rt_).SetFocus(false);
                break;
            case SDL_KEYDOWN: {
                // Tested before the typing branch, so the overlay can also be toggled while a
                // field has the keyboard. Repeats are ignored, or holding F3 would make it
                // flicker.
                if (e.key.keysym.sym == SDLK_F3 && !e.key.repeat) {
                    diagnostics = !diagnostics;
                    break;
                }
                // This comes before the repeat test, so holding Backspace keeps deleting. Escape
                // finishes the field just as Enter does and does not reach the game as a key.
                if (pointer_.typing()) {
                    if (e.key.keysym.sym == SDLK_BACKSPACE) pointer_.Backspace();
                    if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER ||
                        e.key.keysym.sym == SDLK_ESCAPE)
                        pointer_.Submit();
                    break;  // keys typed into a field are not game keys
                }
                if (e.key.repeat) break;
                sc::KeyCode k = KeyOf(e.key.keysym.sym);
                // Entered in both sets: held_ lasts until the key goes up, tapped_ until the end
                // of this poll, so a press released before the poll ends is not lost.
                if (k != sc::KeyCode::None) held_.insert(int(k)), tapped_.insert(int(k));
                break;
            }
            case SDL_KEYUP: {
                // Releases are handled even while typing; otherwise a key held down when a field
                // took the keyboard would stay in held_.
                sc::KeyCode k = KeyOf(e.key.keysym.sym);
                if (k != sc::KeyCode::None) held_.erase(int(k));
                break;
            }
            case SDL_TEXTINPUT: pointer_.Type(e.text.text); break;
            case SDL_MOUSEBUTTONDOWN: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;  // fingers come as finger events
                // In relative mode the pointer is hidden and has no place on the interface, so the
                // press skips the controls and can go straight to fire.
                bool taken = !relative_ && pointer_.Down(mouseFinger, ui(float(e.button.x), float(e.button.y)));
                // A click beside a screen's buttons is no shot either.
                if (taken || touch_ || input.screenShown()) break;
                if (e.button.button == SDL_BUTTON_LEFT) fire1_ = fire1Tap_ = true;
                if (e.button.button == SDL_BUTTON_RIGHT) fire2_ = fire2Tap_ = true;
                break;
            }
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                if (!relative_) pointer_.Up(mouseFinger, ui(float(e.button.x), float(e.button.y)));
                // Cleared whatever the press did, so a release ends the fire even if the pointer
                // mode changed in between.
                if (e.button.button == SDL_BUTTON_LEFT) fire1_ = false;
                if (e.button.button == SDL_BUTTON_RIGHT) fire2_ = false;
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                if (relative_) {
                    dx_ += float(e.motion.xrel);
                    // SDL's y grows downwards, so it is subtracted to make an upward movement
                    // positive. Several motion events in one poll add up.
                    dy_ -= float(e.motion.yrel);
                } else {
                    pointer_.Move(mouseFinger, ui(float(e.motion.x), float(e.motion.y)));
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger positions are fractions of the window; finger 0 is the mouse's.
                int finger = 1 + int(uint64_t(e.tfinger.fingerId) % 30);
                // Fractions are first turned into window units because `ui` applies the drawable
                // scale itself: 0.5 of a window 1280 wide is 640 before scaling.
                sc::Vec2 p = ui(e.tfinger.x * float(ww), e.tfinger.y * float(wh));
                if (e.type == SDL_FINGERDOWN) pointer_.Down(finger, p);
                else if (e.type == SDL_FINGERMOTION) pointer_.Move(finger, p);
                else pointer_.Up(finger, p);
                break;
            }
            default: break;
        }
    }
    if (pointer_.typing() != wasTyping) {
        if (pointer_.typing()) SDL_StartTextInput();
        else SDL_StopTextInput();
    }

    auto key = [&](sc::KeyCode k) { return held_.count(int(k)) > 0; };
    // Opposite keys cancel: A and D held together give 0, and an axis at 0 is not reported.
    float h = (key(sc::KeyCode::D) ? 1.0f : 0.0f) - (key(sc::KeyCode::A) ? 1.0f : 0.0f);
    float v = (key(sc::KeyCode::W) ? 1.0f : 0.0f) - (key(sc::KeyCode::S) ? 1.0f : 0.0f);
    if (h != 0) feed.SetAxis("Horizontal", h);
    if (v != 0) feed.SetAxis("Vertical", v);
    // At the default lookScale of 0.1, 12 pixels of movement give 1.2 axis units.
    if (dx_ != 0) feed.SetAxis("Mouse X", dx_ * lookScale);
    if (dy_ != 0) feed.SetAxis("Mouse Y", dy_ * lookScale);
    // Reset so that this movement is not counted again at the next poll.
    dx_ = dy_ = 0;
    for (int k : held_) feed.HoldKey(static_cast<sc::KeyCode>(k));
    // Only keys that went down and up again within this poll are sent as taps; those still down
    // were reported as held above.
    for (int k : tapped_)
        if (!held_.count(k)) feed.TapKey(static_cast<sc::KeyCode>(k));
    tapped_.clear();
    // A button still down counts as held; the tap flag matters only when press and release fell
    // within one poll.
    if (fire1_) feed.HoldButton("Fire1");
    else if (fire1Tap_) feed.TapButton("Fire1");
    if (fire2_) feed.HoldButton("Fire2");
    else if (fire2Tap_) feed.TapButton("Fire2");
    fire1Tap_ = fire2Tap_ = false;
}

}  // namespace strikecell

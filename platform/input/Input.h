#pragma once
// The device's input: named axes ("Horizontal", "Vertical", "Mouse X", "Mouse Y"), named
// buttons ("Fire1", "Fire2") and keys, from every installed source. The state changes
// only in BeginFrame, so "pressed this frame" holds for exactly one frame and every reader
// in a frame sees the same values.
//
//   auto& in = sc::Input::Of(runtime());
//   if (in.GetKeyDown(sc::KeyCode::E)) ...;  float h = in.GetAxisRaw("Horizontal");
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/Service.h"
#include "platform/input/InputSource.h"
#include "platform/input/KeyCode.h"

namespace sc {

class Runtime;

/// How GetAxis follows the raw value: toward it at `sensitivity` units per second, back to
/// 0 at `gravity` units per second once the raw value is inside the dead zone, and through
/// 0 at once on a reversal when `snap` is set.
struct AxisSettings {
    float sensitivity = 3.0f;
    float gravity = 3.0f;
    bool snap = true;
    float deadZone = 0.001f;
};

class Input : public Service {
public:
    explicit Input(Runtime& runtime);
    ~Input() override;

    /// The device's Input service, added (with no sources) when there is none yet. Install
    /// it when the device is set up; do not call this from inside another service's
    /// BeginFrame.
    static Input& Of(Runtime& runtime);

    // ---- reading (unknown names read as 0 / false and are logged once) ----
    float GetAxisRaw(std::string_view name) const;
    /// Smoothed by the axis's settings, in real (unscaled) time.
    float GetAxis(std::string_view name) const;
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    /// The back key (Escape) went down this frame.
    bool backKeyDown() const { return GetKeyDown(KeyCode::Escape); }

    // ---- names ----
    /// Adds an axis (or replaces its settings). The four standard axes exist from the start:
    /// sticks with sensitivity 3, gravity 3, snap; look axes with 100, 100, no snap.
    void DefineAxis(const std::string& name, AxisSettings settings = {});
    void DefineButton(const std::string& name);
    bool HasAxis(std::string_view name) const;
    bool HasButton(std::string_view name) const;
    const AxisSettings* axisSettings(std::string_view name) const;

    // ---- sources ----
    /// Takes ownership; sources are polled in the order added.
    InputSource& AddSource(std::unique_ptr<InputSource> source);
    template <class T> T* FindSource() const {
        for (auto& s : sources_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    void RemoveSource(const InputSource& source);

    // ---- the pointer and the screen ----
    /// The look controller's wish: the pointer locked for looking.
    void SetCursorLocked(bool locked) { cursorLocked_ = locked; }
    /// Whether the pointer is locked now: as the look asks, unless an interactive screen is up.
    bool cursorLocked() const { return cursorLocked_ && !screenShown_; }
    /// An interactive screen (pause, finish, connecting) is up, or no longer. While it is up
    /// the pointer is free whatever the look asks, and the game's axes, buttons and keys
    /// read as released, all but the back key, which closes such screens. The interface's
    /// own controls are not driven through Input and stay usable. Set by whoever shows the
    /// screens (the mission controller), every frame it runs.
    void SetScreenShown(bool shown) { screenShown_ = shown; }
    bool screenShown() const { return screenShown_; }
    /// The interface took this press of `key`: from the next frame on the key reads as up,
    /// its release included, until it is pressed again. A look that frees the pointer when
    /// the back key is released does not see the release of the press that opened a screen.
    void SwallowKey(KeyCode key);

    /// Polls every source and advances the state by `dt` seconds of real time; BeginFrame
    /// does this with the frame's real time. Tests may call it directly.
    void Step(float dt);
    void BeginFrame() override;

private:
    struct Axis { AxisSettings settings; float raw = 0; float smooth = 0; };
    struct Button { bool held = false; bool down = false; bool up = false; };
    void Warn(std::string_view kind, std::string_view name) const;
    /// The key's state as the game reads it; null while it is swallowed or masked by a screen.
    const Button* KeyState(KeyCode key) const;

    Runtime& runtime_;
    std::vector<std::unique_ptr<InputSource>> sources_;
    InputFeed feed_;
    std::map<std::string, Axis, std::less<>> axes_;
    std::map<std::string, Button, std::less<>> buttons_;
    std::array<Button, kKeyCount> keys_{};
    bool cursorLocked_ = false;
    bool screenShown_ = false;
    std::array<bool, kKeyCount> swallowed_{};
    mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace sc

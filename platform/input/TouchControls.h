#pragma once
// On-screen touch controls: buttons, a movement stick and a look area on a canvas, under
// one root that the layout editor moves, scales and fades. Each control sits under its
// initial-position marker: moving a marker moves its control's place of rest.
//
//   TouchControls (TouchControlsRoot, RectTransform)
//     JumpInitial (InitialPositionMarker, RectTransform)
//       Jump (TouchButton key B, RectTransform)
//     JoystickMoveInitial (InitialPositionMarker, RectTransform)
//       JoystickMove (TouchStick, RectTransform)
//
// Controls report to Input through a TouchControlsSource, only while active, enabled and
// not locked by a canvas group; hiding the root lets go of everything. Headless code
// drives them through Press/Release/SetValue/Swipe; the touch client routes fingers with
// TouchControlsSource::TouchDown/TouchMove/TouchUp, each finger to its own control, so a
// stick, the look area and buttons are used at once.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/InputSource.h"
#include "platform/input/KeyCode.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

namespace sc {

class Input;
class RectTransform;
class Runtime;

/// Marks the place where a touch control rests; its control is a child.
class InitialPositionMarker : public Component {
    SC_COMPONENT(InitialPositionMarker)
};

class TouchControl : public Component {
public:
    /// Reports and accepts touches: active, enabled and not locked by a canvas group.
    bool usable() const;
    /// The marker this control rests at (its nearest ancestor marker), or null.
    InitialPositionMarker* marker() const;

    // Finger routing (screen pixels of an overlay canvas).
    virtual void PointerDown(Vec2 pixel) {}
    virtual void PointerMove(Vec2 pixel) {}
    virtual void PointerUp() {}
    /// Writes this frame's state; called by TouchControlsSource only while usable().
    virtual void Report(InputFeed& feed) = 0;

    /// Joins the scene's Registry<TouchControl>, which TouchControlsSource walks.
    void OnEnable() override;
    /// Leaves the registry and lets go of any finger.
    void OnDisable() override;
};

/// A button that delivers a named button ("Fire1") or, when `button` is empty, a key.
class TouchButton : public TouchControl {
    SC_COMPONENT(TouchButton)
public:
    std::string button;
    KeyCode key = KeyCode::None;
    /// The picture drawn on the button (a sprite name); empty: the client's own for its
    /// button or key.
    std::string icon;

    void Press() { held_ = true; pressReported_ = false; }
    /// A press let go before any frame saw it still counts, as a tap.
    void Release() {
        if (held_ && !pressReported_) tapped_ = true;
        held_ = false;
    }
    /// Down and up before the next frame.
    void Tap() { tapped_ = true; }
    bool held() const { return held_; }

    void PointerDown(Vec2) override { Press(); }
    void PointerUp() override { Release(); }
    void Report(InputFeed& feed) override;

    static void Reflect(TypeBuilder<TouchButton>& t);

private:
    bool held_ = false;
    bool tapped_ = false;
    bool pressReported_ = false;
};

/// A movement stick: its value (inside the unit circle) is delivered on two axes, and the
/// knob (this object) is drawn that far from its marker, `radius` canvas units at most.
class TouchStick : public TouchControl {
    SC_COMPONENT(TouchStick)
public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    float radius = 100;

    Vec2 value() const { return value_; }
    /// Clamped to the unit circle; moves the knob.
    void SetValue(Vec2 v);
    /// Lets go: value 0, knob back at the marker.
    void Release() { SetValue({0, 0}); }

    void PointerDown(Vec2 pixel) override { DragTo(pixel); }
    void PointerMove(Vec2 pixel) override { DragTo(pixel); }
    void PointerUp() override { Release(); }
    void Report(InputFeed& feed) override;

    static void Reflect(TypeBuilder<TouchStick>& t);

private:
    void DragTo(Vec2 pixel);
    Vec2 value_;
};

/// A look area: finger movement becomes look deltas on two axes.
class TouchLookArea : public TouchControl {
    SC_COMPONENT(TouchLookArea)
public:
    std::string horizontalAxis = "Mouse X";
    std::string verticalAxis = "Mouse Y";
    /// Axis units per screen pixel of finger movement.
    float sensitivity = 0.1f;

    /// Finger movement in pixels since the last frame (accumulates until reported).
    void Swipe(Vec2 pixels) { pending_ += pixels; }

    void PointerDown(Vec2 pixel) override { last_ = pixel; down_ = true; }
    void PointerMove(Vec2 pixel) override;
    void PointerUp() override { down_ = false; }
    void Report(InputFeed& feed) override;
    /// A finger is on the area.
    bool touched() const { return down_; }

    static void Reflect(TypeBuilder<TouchLookArea>& t);

private:
    Vec2 pending_;
    Vec2 last_;
    bool down_ = false;
};

/// The root of the touch controls.
class TouchControlsRoot : public Component {
    SC_COMPONENT(TouchControlsRoot)
public:
    /// Every marker under the root, hidden ones included, in hierarchy order.
    std::vector<InitialPositionMarker*> markers() const;
    std::vector<TouchControl*> controls() const;
    /// Fades every control (a canvas group on the root, added when missing).
    void SetAlpha(float alpha);
    float alpha() const;
};

/// Delivers the usable touch controls of the device's active scene to Input.
class TouchControlsSource : public InputSource {
public:
    explicit TouchControlsSource(Runtime& runtime) : runtime_(runtime) {}
    /// The touch source of `input`, added when there is none yet.
    static TouchControlsSource& Of(Input& input, Runtime& runtime);

    void Poll(InputFeed& feed) override;

    /// A finger went down at `pixel`: it belongs to the topmost usable control under it
    /// (the last in scene order) until it goes up. Returns that control or null.
    TouchControl* TouchDown(int finger, Vec2 pixel);
    void TouchMove(int finger, Vec2 pixel);
    void TouchUp(int finger);

private:
    /// Grips name objects of the scene they were taken in: a new scene starts with none.
    void Refresh();
    TouchControl* Owner(int finger, bool usableOnly = true) const;
    /// The enabled controls of the active scene in scene order (object creation order,
    /// then order on the object): the order in which they report and are hit-tested.
    std::vector<TouchControl*> Controls() const;
    Runtime& runtime_;
    struct Grip { ObjectId object; std::string type; };
    std::map<int, Grip> fingers_;
    int sceneLoads_ = -1;
};

}  // namespace sc

/*
 * Turns finger movement on canvas controls into axis, button and key reports for Input. A finger
 * going down is hit-tested once, and the grip stored for it sends its later moves and its release
 * to the same control. The pointer calls only change the control's own state; that state reaches
 * Input when Poll next asks the usable controls to report. Poll and the finger calls each run
 * Refresh first, so grips taken before a scene load are gone before they can be looked up.
 */
#include "platform/input/TouchControls.h"

#include <algorithm>

#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace sc {

namespace {
// Text that names no key returns false and leaves `out` as it was.
bool ParseKeyField(const std::string& s, KeyCode& out) {
    auto k = ParseKeyCode(s);
    if (!k) return false;
    out = *k;
    return true;
}
}  // namespace

bool TouchControl::usable() const { return isActiveAndEnabled() && CanvasGroup::InteractableOf(gameObject()); }

InitialPositionMarker* TouchControl::marker() const { return gameObject().GetComponentInParent<InitialPositionMarker>(); }

void TouchControl::OnEnable() { Registry<TouchControl>::Of(scene()).Add(*this); }

// The virtual PointerUp lets each kind let go in its own way: a button ends its hold, a stick
// returns to rest. The finger's grip stays in the source until that finger goes up or a scene
// loads.
void TouchControl::OnDisable() {
    Registry<TouchControl>::Of(scene()).Remove(*this);
    PointerUp();
}

// ---- TouchButton ----

void TouchButton::Report(InputFeed& feed) {
    // Once a frame has seen the hold, Release adds no tap. Down and up between two polls instead
    // arrives here with held_ false and tapped_ true, so the press still counts once.
    if (held_) pressReported_ = true;
    if (button.empty()) {
        if (held_) feed.HoldKey(key);
        if (tapped_) feed.TapKey(key);
    } else {
        if (held_) feed.HoldButton(button);
        if (tapped_) feed.TapButton(button);
    }
    // Several taps between two polls merge into one.
    tapped_ = false;
}

void TouchButton::Reflect(TypeBuilder<TouchButton>& t) {
    t.field("button", &TouchButton::button)
        .field("icon", &TouchButton::icon)
        .field("key", "key", [](const TouchButton& b) { return ToString(b.key); },
               [](TouchButton& b, const std::string& s) { return ParseKeyField(s, b.key); })
        .field("held", "bool", [](const TouchButton& b) { return b.held() ? "true" : "false"; }, nullptr)
        .method("Press", &TouchButton::Press)
        .method("Release", &TouchButton::Release)
        .method("Tap", &TouchButton::Tap);
}

// ---- TouchStick ----

void TouchStick::SetValue(Vec2 v) {
    // A NaN would pass the `m > 1` test below and end up in the axes and the knob's position.
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) v = {0, 0};
    float m = v.magnitude();
    // Only longer vectors are scaled: {3, 4} has length 5 and becomes {0.6, 0.8}, while {0.3, 0.4}
    // keeps its half deflection.
    value_ = m > 1 ? v / m : v;
    Vec2 knob = value_ * radius;
    transform().localPosition = {knob.x, knob.y, transform().localPosition.z};
}

void TouchStick::DragTo(Vec2 pixel) {
    // The knob's place of rest is its parent's origin; its parent's scale turns canvas
    // units into pixels.
    const Transform* home = transform().parent();
    Vec3 origin = home ? home->position() : Vec3::zero();
    float pixelsPerUnit = home ? home->lossyScale().x : 1.0f;
    float r = radius * pixelsPerUnit;
    // Written as a negation so that NaN is caught along with zero; the stick then keeps its last
    // value.
    if (!(r > 0)) return;
    // With radius 100 and a parent scale of 2, r is 200 pixels: a finger 100 pixels right of the
    // origin gives x = 0.5, which puts the knob 50 units, or 100 pixels, out.
    SetValue(Vec2(pixel.x - origin.x, pixel.y - origin.y) / r);
}

void TouchStick::Report(InputFeed& feed) {
    feed.SetAxis(horizontalAxis, value_.x);
    feed.SetAxis(verticalAxis, value_.y);
}

void TouchStick::Reflect(TypeBuilder<TouchStick>& t) {
    t.field("horizontalAxis", &TouchStick::horizontalAxis)
        .field("verticalAxis", &TouchStick::verticalAxis)
        .field("radius", &TouchStick::radius, Range{0, 10000, true})
        .field("value", "Vec2", [](const TouchStick& s) { return ToString(s.value()); },
               [](TouchStick& s, const std::string& text) {
                   Vec2 v;
                   if (!Parse(text, v)) return false;
                   // Goes through SetValue so that an edited value is clamped and moves the knob
                   // too.
                   s.SetValue(v);
                   return true;
               })
        .range({-1, 1})
        .method("Release", &TouchStick::Release);
}

// ---- TouchLookArea ----

void TouchLookArea::PointerMove(Vec2 pixel) {
    // Without a press, last_ is left from an earlier touch and the difference would be a jump.
    if (!down_) return;
    Swipe(pixel - last_);
    // Each move adds just its own step: down at x 100, then 110 and 125, adds 10 and 15. At
    // sensitivity 0.1 the next report is 2.5.
    last_ = pixel;
}

void TouchLookArea::Report(InputFeed& feed) {
    feed.SetAxis(horizontalAxis, pending_.x * sensitivity);
    feed.SetAxis(verticalAxis, pending_.y * sensitivity);
    // Cleared here and not in PointerUp, so a flick that ends before the poll still turns the
    // look, and is counted once.
    pending_ = {0, 0};
}

void TouchLookArea::Reflect(TypeBuilder<TouchLookArea>& t) {
    t.field("horizontalAxis", &TouchLookArea::horizontalAxis)
        .field("verticalAxis", &TouchLookArea::verticalAxis)
        .field("sensitivity", &TouchLookArea::sensitivity, Range{0, 100});
}

// ---- TouchControlsRoot ----

std::vector<InitialPositionMarker*> TouchControlsRoot::markers() const {
    return gameObject().GetComponentsInChildren<InitialPositionMarker>(true);
}

std::vector<TouchControl*> TouchControlsRoot::controls() const {
    return gameObject().GetComponentsInChildren<TouchControl>(true);
}

void TouchControlsRoot::SetAlpha(float a) {
    auto* g = GetComponent<CanvasGroup>();
    if (!g) g = &gameObject().AddComponent<CanvasGroup>();
    g->alpha = Mathf::Clamp01(a);
}

// Reading adds no canvas group; without one the controls count as fully opaque.
float TouchControlsRoot::alpha() const {
    auto* g = GetComponent<CanvasGroup>();
    return g ? g->alpha : 1.0f;
}

// ---- TouchControlsSource ----

TouchControlsSource& TouchControlsSource::Of(Input& input, Runtime& runtime) {
    // An existing source is returned as it is; `runtime` matters only when one is created.
    if (auto* s = input.FindSource<TouchControlsSource>()) return *s;
    return static_cast<TouchControlsSource&>(input.AddSource(std::make_unique<TouchControlsSource>(runtime)));
}

namespace {
// Scene order: the registry keeps enable order, but a control enabled late (a hidden panel
// shown again) must not jump above the controls created after it.
bool BeforeInScene(const TouchControl* a, const TouchControl* b) {
    const uint32_t ia = a->gameObject().id().index, ib = b->gameObject().id().index;
    if (ia != ib) return ia < ib;
    // Both controls sit on the same object, so the one met first in its component list comes
    // first.
    for (const auto& c : a->gameObject().components()) {
        if (c.get() == a) return true;
        if (c.get() == b) return false;
    }
    return false;
}
}  // namespace

std::vector<TouchControl*> TouchControlsSource::Controls() const {
    const auto* registry = runtime_.scene().findSystem<Registry<TouchControl>>();
    if (!registry) return {};
    // A copy: reports and pointer calls may enable or disable controls.
    std::vector<TouchControl*> out = registry->items();
    // One linear pass spares the sort when enable order already matches scene order.
    if (!std::is_sorted(out.begin(), out.end(), BeforeInScene)) std::sort(out.begin(), out.end(), BeforeInScene);
    return out;
}

void TouchControlsSource::Refresh() {
    // After a load, a finger still on the screen has no grip, so its moves and release do nothing
    // until it goes down again.
    if (runtime_.sceneLoads() == sceneLoads_) return;
    sceneLoads_ = runtime_.sceneLoads();
    fingers_.clear();
}

void TouchControlsSource::Poll(InputFeed& feed) {
    Refresh();
    for (TouchControl* c : Controls())
        if (c->usable()) c->Report(feed);
}

// The control is looked up anew on each call instead of being kept as a pointer, so a grip whose
// object or component is no longer found yields null.
TouchControl* TouchControlsSource::Owner(int finger, bool usableOnly) const {
    auto it = fingers_.find(finger);
    if (it == fingers_.end()) return nullptr;
    GameObject* o = runtime_.scene().Get(it->second.object);
    if (!o) return nullptr;
    auto* c = dynamic_cast<TouchControl*>(o->GetComponentByName(it->second.type));
    return c && (!usableOnly || c->usable()) ? c : nullptr;
}

TouchControl* TouchControlsSource::TouchDown(int finger, Vec2 pixel) {
    Refresh();
    // A finger that goes down again without a reported release first lets go of its old control.
    TouchUp(finger);
    TouchControl* hit = nullptr;
    for (TouchControl* c : Controls()) {
        if (!c->usable() || !CanvasGroup::BlocksRaycastsOf(c->gameObject())) continue;
        auto* rt = c->GetComponent<RectTransform>();
        // No break here: a later match replaces an earlier one, which makes the last in scene
        // order win.
        if (rt && rt->ContainsScreenPoint(pixel)) hit = c;
    }
    if (!hit) return nullptr;
    fingers_[finger] = {hit->gameObject().id(), hit->typeName()};
    hit->PointerDown(pixel);
    return hit;
}

void TouchControlsSource::TouchMove(int finger, Vec2 pixel) {
    Refresh();
    // Moves over a locked control are dropped but the grip stays, so the drag goes on if it is
    // unlocked.
    if (TouchControl* c = Owner(finger)) c->PointerMove(pixel);
}

void TouchControlsSource::TouchUp(int finger) {
    Refresh();
    // A control locked or hidden while held must still let go, or it stays pressed.
    TouchControl* c = Owner(finger, /*usableOnly=*/false);
    // Erased only after Owner has read the grip; a finger that holds nothing passes through
    // without effect.
    fingers_.erase(finger);
    if (c) c->PointerUp();
}

}  // namespace sc

/*
 * Turns what the input sources report into axis, button and key state for the program to read.
 * BeginFrame calls Step, which clears the feed, polls each source into it and derives levels and
 * edges; the getters then only look at that result. Step must run once per frame, as a second run
 * would wipe the down and up edges. While screenShown_ is set the getters read neutral, except for
 * Escape, but Step keeps tracking.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Runtime.h"
#include "platform/core/Math.h"

namespace sc {

// ---- InputFeed ----

void InputFeed::SetAxis(std::string_view name, float value) {
    // Of several sources the strongest deflection wins, whatever its sign: -0.8 replaces 0.5, and
    // on a tie the first stays.
    auto it = axes_.find(name);
    if (it == axes_.end())
        axes_.emplace(std::string(name), value);
    else if (std::fabs(value) > std::fabs(it->second))
        it->second = value;
}

// Sources can only set this flag, so one cannot release what another holds. Clear() drops it
// before each poll, so a held button must be reported again every frame.
void InputFeed::HoldButton(std::string_view name) {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) it = buttons_.emplace(std::string(name), Level{}).first;
    it->second.held = true;
}

void InputFeed::TapButton(std::string_view name) {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) it = buttons_.emplace(std::string(name), Level{}).first;
    it->second.tapped = true;
}

void InputFeed::HoldKey(KeyCode key) {
    if (key != KeyCode::None && key < KeyCode::Count) keys_[static_cast<size_t>(key)].held = true;
}

void InputFeed::TapKey(KeyCode key) {
    if (key != KeyCode::None && key < KeyCode::Count) keys_[static_cast<size_t>(key)].tapped = true;
}

void InputFeed::Clear() {
    axes_.clear();
    buttons_.clear();
    keys_.fill(Level{});
}

// ---- Input ----

Input::Input(Runtime& runtime) : runtime_(runtime) {
    DefineAxis("Horizontal");
    DefineAxis("Vertical");
    // Look deltas are followed closely: smoothing only trims the largest jumps, so that
    // sway driven by the smoothed look does not lag behind the view.
    DefineAxis("Mouse X", {100.0f, 100.0f, false, 0.001f});
    DefineAxis("Mouse Y", {100.0f, 100.0f, false, 0.001f});
    DefineButton("Fire1");
    DefineButton("Fire2");
}

Input::~Input() = default;

Input& Input::Of(Runtime& runtime) {
    if (auto* in = runtime.GetService<Input>()) return *in;
    return runtime.AddService<Input>(runtime);
}

void Input::Warn(std::string_view kind, std::string_view name) const {
    std::string key = std::string(kind) + ":" + std::string(name);
    // Getters may run every frame, so each kind and name pair is logged once.
    if (!warned_.insert(key).second) return;
    runtime_.log().Warning("Input: unknown " + std::string(kind) + " '" + std::string(name) +
                           "' reads as 0; define it with Input::Define" +
                           (kind == "axis" ? "Axis" : "Button"));
}

float Input::GetAxisRaw(std::string_view name) const {
    auto it = axes_.find(name);
    // The lookup comes before the screen test, so an unknown name is reported even while a screen
    // is shown.
    if (it == axes_.end()) { Warn("axis", name); return 0; }
    return screenShown_ ? 0.0f : it->second.raw;
}

float Input::GetAxis(std::string_view name) const {
    auto it = axes_.find(name);
    if (it == axes_.end()) { Warn("axis", name); return 0; }
    return screenShown_ ? 0.0f : it->second.smooth;
}

bool Input::GetButton(std::string_view name) const {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) { Warn("button", name); return false; }
    return !screenShown_ && it->second.held;
}

bool Input::GetButtonDown(std::string_view name) const {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) { Warn("button", name); return false; }
    return !screenShown_ && it->second.down;
}

bool Input::GetButtonUp(std::string_view name) const {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) { Warn("button", name); return false; }
    return !screenShown_ && it->second.up;
}

const Input::Button* Input::KeyState(KeyCode key) const {
    if (key >= KeyCode::Count) return nullptr;
    const size_t i = static_cast<size_t>(key);
    // Null makes all three key getters return false. Escape gets past a shown screen, though not
    // past SwallowKey.
    if (swallowed_[i] || (screenShown_ && key != KeyCode::Escape)) return nullptr;
    return &keys_[i];
}

bool Input::GetKey(KeyCode key) const {
    const Button* b = KeyState(key);
    return b && b->held;
}
bool Input::GetKeyDown(KeyCode key) const {
    const Button* b = KeyState(key);
    return b && b->down;
}
bool Input::GetKeyUp(KeyCode key) const {
    const Button* b = KeyState(key);
    return b && b->up;
}

void Input::SwallowKey(KeyCode key) {
    if (key != KeyCode::None && key < KeyCode::Count) swallowed_[static_cast<size_t>(key)] = true;
}

void Input::DefineAxis(const std::string& name, AxisSettings settings) {
    // Defining an axis again replaces its settings but keeps its current value.
    axes_[name].settings = settings;
}

void Input::DefineButton(const std::string& name) { buttons_.try_emplace(name); }

bool Input::HasAxis(std::string_view name) const { return axes_.find(name) != axes_.end(); }
bool Input::HasButton(std::string_view name) const { return buttons_.find(name) != buttons_.end(); }

const AxisSettings* Input::axisSettings(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? nullptr : &it->second.settings;
}

// The source must not be null. The returned reference survives growth of the vector, since only
// the owning pointer moves, and ends with RemoveSource.
InputSource& Input::AddSource(std::unique_ptr<InputSource> source) {
    sources_.push_back(std::move(source));
    return *sources_.back();
}

void Input::RemoveSource(const InputSource& source) {
    for (auto it = sources_.begin(); it != sources_.end(); ++it)
        if (it->get() == &source) { sources_.erase(it); return; }
}

namespace {
// A tap counts as held for the frame it arrives in, so that it reads as down now and up
// on the next frame even though no source reports it as held.
void Advance(bool& held, bool& down, bool& up, const InputFeed::Level& level) {
    // held still carries the previous frame's level here, so it must be written last. A press
    // lasting two frames gives down on the first and up on the third; a tap on a held button gives
    // down again without an up.
    bool now = level.held || level.tapped;
    down = (now && !held) || level.tapped;
    up = held && !now;
    held = now;
}

// From 0 towards raw 1 with sensitivity 3 and dt 0.1, the value moves to 0.3. snap restarts from 0
// when the direction reverses; inside the dead zone, limit included, gravity sets the pace back to
// 0.
float SmoothAxis(float current, float raw, const AxisSettings& s, float dt) {
    if (std::fabs(raw) > s.deadZone) {
        if (s.snap && current != 0 && (raw > 0) != (current > 0)) current = 0;
        return Mathf::MoveTowards(current, raw, s.sensitivity * dt);
    }
    return Mathf::MoveTowards(current, 0.0f, s.gravity * dt);
}
}  // namespace

void Input::Step(float dt) {
    feed_.Clear();
    for (size_t i = 0; i < sources_.size(); ++i) sources_[i]->Poll(feed_);

    for (auto& [name, axis] : axes_) {
        auto it = feed_.axes().find(name);
        axis.raw = it == feed_.axes().end() ? 0.0f : it->second;
        // A negative dt would make MoveTowards run away from its goal.
        axis.smooth = SmoothAxis(axis.smooth, axis.raw, axis.settings, std::max(0.0f, dt));
    }
    for (auto& [name, v] : feed_.axes())
        if (!HasAxis(name)) Warn("axis", name);
    for (auto& [name, b] : feed_.buttons())
        if (!HasButton(name)) Warn("button", name);
    // A button that no source reports gets this empty level and so counts as released.
    static const InputFeed::Level kNone{};
    for (auto& [name, b] : buttons_) {
        auto it = feed_.buttons().find(name);
        Advance(b.held, b.down, b.up, it == feed_.buttons().end() ? kNone : it->second);
    }
    // The swallow test sees the previous frame's held, so the frame with the up edge is still
    // hidden and the mark goes one step later.
    for (int k = 0; k < kKeyCount; ++k) {
        Button& b = keys_[static_cast<size_t>(k)];
        // A swallowed press ends with its release; the next press reads again.
        if (swallowed_[static_cast<size_t>(k)] && !b.held) swallowed_[static_cast<size_t>(k)] = false;
        Advance(b.held, b.down, b.up, feed_.key(static_cast<KeyCode>(k)));
    }
}

void Input::BeginFrame() { Step(runtime_.time().unscaledDeltaTime()); }

}  // namespace sc

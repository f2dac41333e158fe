/*
 * Keeps scripted input in two kinds of state and hands both over in Poll. Held axes, buttons and
 * keys survive a poll and are reported again each time, while taps are queued and emptied by the
 * poll that delivers them. A press made after this frame's poll therefore waits for the next one.
 */
#include "platform/input/ScriptedInput.h"

#include <memory>

#include "platform/input/Input.h"

namespace sc {

ScriptedInput& ScriptedInput::Of(Input& input) {
    if (auto* s = input.FindSource<ScriptedInput>()) return *s;
    return static_cast<ScriptedInput&>(input.AddSource(std::make_unique<ScriptedInput>()));
}

void ScriptedInput::SetAxis(std::string_view name, float value) {
    // Zero removes the entry, so the map keeps just deflected axes and axis() can answer 0 for a
    // missing name.
    if (value == 0) {
        if (auto it = axes_.find(name); it != axes_.end()) axes_.erase(it);
        return;
    }
    axes_.insert_or_assign(std::string(name), value);
}

float ScriptedInput::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

// Holds are a set, not a count: holding a name twice still takes one release.
void ScriptedInput::HoldButton(std::string_view name) { held_.emplace(name); }

void ScriptedInput::ReleaseButton(std::string_view name) {
    if (auto it = held_.find(name); it != held_.end()) held_.erase(it);
}

void ScriptedInput::PressButton(std::string_view name) { taps_.emplace_back(name); }

void ScriptedInput::HoldKey(KeyCode key) {
    // Count is the array's size, so it and anything above it would index past the end.
    if (key < KeyCode::Count) keysHeld_[static_cast<size_t>(key)] = true;
}

void ScriptedInput::ReleaseKey(KeyCode key) {
    if (key < KeyCode::Count) keysHeld_[static_cast<size_t>(key)] = false;
}

void ScriptedInput::PressKey(KeyCode key) { keyTaps_.push_back(key); }

void ScriptedInput::ReleaseAll() {
    axes_.clear();
    held_.clear();
    taps_.clear();
    keysHeld_.fill(false);
    keyTaps_.clear();
}

void ScriptedInput::Poll(InputFeed& feed) {
    for (auto& [name, v] : axes_) feed.SetAxis(name, v);
    for (auto& name : held_) feed.HoldButton(name);
    for (auto& name : taps_) feed.TapButton(name);
    for (int k = 0; k < kKeyCount; ++k)
        if (keysHeld_[static_cast<size_t>(k)]) feed.HoldKey(static_cast<KeyCode>(k));
    for (KeyCode k : keyTaps_) feed.TapKey(k);
    // Emptied after delivery; otherwise a tap would repeat on the next frame and look like a hold.
    taps_.clear();
    keyTaps_.clear();
}

}  // namespace sc

#pragma once
// Where input comes from: scripted input now, desktop keys and touches later. Each source
// reports, once per frame, what it holds and what was tapped since the last frame; the
// Input service turns that into held and pressed-this-frame states.
#include <array>
#include <map>
#include <string>
#include <string_view>

#include "platform/input/KeyCode.h"

namespace sc {

/// One frame's report from every source. Several sources combine: buttons and keys are
/// held if any source holds them; an axis takes the value of largest magnitude.
class InputFeed {
public:
    /// Raw axis value: sticks in [-1, 1], look axes as this frame's delta.
    void SetAxis(std::string_view name, float value);
    /// Held during this frame.
    void HoldButton(std::string_view name);
    /// Went down and up again since the last frame: pressed for exactly one frame.
    void TapButton(std::string_view name);
    void HoldKey(KeyCode key);
    void TapKey(KeyCode key);

    struct Level { bool held = false; bool tapped = false; };
    const std::map<std::string, float, std::less<>>& axes() const { return axes_; }
    const std::map<std::string, Level, std::less<>>& buttons() const { return buttons_; }
    const Level& key(KeyCode k) const { return keys_[static_cast<size_t>(k)]; }
    void Clear();

private:
    std::map<std::string, float, std::less<>> axes_;
    std::map<std::string, Level, std::less<>> buttons_;
    std::array<Level, kKeyCount> keys_{};
};

class InputSource {
public:
    virtual ~InputSource() = default;
    /// Called by the Input service at the start of every frame, before anything reads input.
    virtual void Poll(InputFeed& feed) = 0;
};

}  // namespace sc

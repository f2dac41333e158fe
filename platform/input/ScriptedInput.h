#pragma once
// Input played from code: scenario scripts, bots and tests. What it holds stays held
// until released; a press is a tap (down this frame, up the next).
#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputSource.h"
#include "platform/input/KeyCode.h"

namespace sc {

class Input;

class ScriptedInput : public InputSource {
public:
    /// The scripted source of `input`, added when there is none yet.
    static ScriptedInput& Of(Input& input);

    /// Held at `value` until changed; 0 lets go.
    void SetAxis(std::string_view name, float value);
    float axis(std::string_view name) const;
    void HoldButton(std::string_view name);
    void ReleaseButton(std::string_view name);
    /// Pressed at the next frame, released the frame after.
    void PressButton(std::string_view name);
    void HoldKey(KeyCode key);
    void ReleaseKey(KeyCode key);
    void PressKey(KeyCode key);
    /// Lets go of every axis, button and key; pending presses are dropped.
    void ReleaseAll();

    void Poll(InputFeed& feed) override;

private:
    std::map<std::string, float, std::less<>> axes_;
    std::set<std::string, std::less<>> held_;
    std::vector<std::string> taps_;
    std::array<bool, kKeyCount> keysHeld_{};
    std::vector<KeyCode> keyTaps_;
};

}  // namespace sc

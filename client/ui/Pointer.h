#pragma once
// The player's pointer on the interface: a mouse, or a finger. Presses on the overlay
// canvases use their controls as a tap would (a button clicks when released over itself,
// a slider follows the pointer, a text field takes the keyboard until Enter or a press
// elsewhere); touch controls take fingers first when the device has them. Window-free, so
// tests drive it with pixels.
#include <cstdint>
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Handle.h"

namespace sc {
class Runtime;
class Selectable;
class InputField;
}  // namespace sc

namespace strikecell {

class Pointer {
public:
    explicit Pointer(sc::Runtime& runtime) : rt_(runtime) {}

    /// Interface pixels (the overlay canvases' space). Returns whether a control (or a
    /// touch control) took the press.
    bool Down(int finger, sc::Vec2 pixel);
    void Move(int finger, sc::Vec2 pixel);
    void Up(int finger, sc::Vec2 pixel);

    /// Keyboard entry into the focused field.
    bool typing() const;
    void Type(const std::string& utf8);
    void Backspace();
    /// Enter: the field's text is finished (its end-of-edit calls run).
    void Submit();
    /// The text being typed (what the field shows), empty when none is focused.
    std::string editText() const;

    /// The topmost usable control under `pixel` on the active scene's overlay canvases.
    sc::Selectable* ControlAt(sc::Vec2 pixel) const;

private:
    void Refresh();
    sc::Runtime& rt_;
    int sceneLoads_ = -1;
    int pressFinger_ = -1;
    sc::Handle<sc::Selectable> pressed_;
    sc::Handle<sc::InputField> focused_;
    std::string edit_;
    uint32_t touchFingers_ = 0;  // fingers held by touch controls
};

}  // namespace strikecell

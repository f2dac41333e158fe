#pragma once
#include <string>

#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace sc {

/// A text input field. onValueChanged gets the text (a string) on every change;
/// onEndEdit gets it when the player finishes typing.
class InputField : public Selectable {
    SC_COMPONENT(InputField)
public:
    UiEvent onValueChanged;
    UiEvent onEndEdit;
    /// Longest text kept, in bytes; 0 for no limit.
    int characterLimit = 0;

    const std::string& text() const { return text_; }
    /// Sets the text from code: onValueChanged runs if it changes, onEndEdit does not.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    /// The player typing `text` into the field and finishing: the text is replaced,
    /// onValueChanged runs if it changed and onEndEdit runs in any case. Only when the
    /// field is usable; returns whether it was.
    bool Type(std::string text);

    static void Reflect(TypeBuilder<InputField>& t);

private:
    void TypeAction(std::string text) { Type(std::move(text)); }
    std::string Limit(std::string text) const;
    std::string text_;
};

}  // namespace sc

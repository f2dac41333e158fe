/*
 * Stores a field's text and reports changes to listeners. Both setters pass through Limit, and
 * Type builds on SetText, so the stored text is cut the same way whichever is used. Lowering
 * characterLimit does not shorten a text already held until the next set.
 */
#include "platform/ui/InputField.h"

#include "platform/app/Runtime.h"

namespace sc {

std::string InputField::Limit(std::string text) const {
    if (characterLimit > 0 && text.size() > static_cast<size_t>(characterLimit)) text.resize(characterLimit);
    return text;
}

void InputField::SetTextWithoutNotify(std::string text) { text_ = Limit(std::move(text)); }

void InputField::SetText(std::string text) {
    text = Limit(std::move(text));
    // Compared after cutting: with limit 3 and "abc" held, setting "abcd" changes nothing and runs
    // no event.
    if (text == text_) return;
    text_ = std::move(text);
    onValueChanged.Invoke(scene(), {text_}, "input field '" + gameObject().path() + "'");
}

bool InputField::Type(std::string text) {
    if (!IsInteractable()) {
        runtime().log().Debug("input field '" + gameObject().path() + "' is not interactable; typing ignored");
        return false;
    }
    SetText(std::move(text));
    // Passes the stored text, not the argument, so listeners get it as cut by the limit.
    onEndEdit.Invoke(scene(), {text_}, "input field '" + gameObject().path() + "'");
    return true;
}

void InputField::Reflect(TypeBuilder<InputField>& t) {
    ReflectSelectable(t);
    t.field("text", "string", [](const InputField& f) { return f.text(); },
            [](InputField& f, const std::string& s) { f.SetText(s); return true; })
        .field("characterLimit", &InputField::characterLimit, Range{0, 100000})
        .method("Type", &InputField::TypeAction);
}

}  // namespace sc

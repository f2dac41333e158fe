#pragma once
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace sc {

class Button : public Selectable {
    SC_COMPONENT(Button)
public:
    UiEvent onClick;

    /// A press of the button: runs onClick if the button is usable (IsInteractable());
    /// returns whether it did.
    bool Click();

    static void Reflect(TypeBuilder<Button>& t) {
        ReflectSelectable(t);
        t.method("Click", &Button::ClickAction);
    }

private:
    void ClickAction() { Click(); }
};

}  // namespace sc

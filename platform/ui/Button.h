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

    /// Adds a call of `component.method` on `target` to onClick, checked now: a target
    /// without that component, or a component whose method table lacks the method, is
    /// logged (naming the button, the object and the method) and not bound. Returns
    /// whether it was bound. The component must be on the target before it is bound.
    bool Bind(const GameObject& target, std::string component, std::string method, Args fixedArgs = {});

    static void Reflect(TypeBuilder<Button>& t) {
        ReflectSelectable(t);
        t.method("Click", &Button::ClickAction);
    }

private:
    void ClickAction() { Click(); }
};

}  // namespace sc

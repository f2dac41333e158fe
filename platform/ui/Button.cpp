/*
 * Turns a press into the calls bound to the button. The press is gated on the control being
 * usable, while binding checks the names against the target first.
 */
#include "platform/ui/Button.h"

#include "platform/app/Runtime.h"
#include "platform/scene/Component.h"

namespace sc {

bool Button::Click() {
    if (!IsInteractable()) {
        runtime().log().Debug("button '" + gameObject().path() + "' is not interactable; click ignored");
        return false;
    }
    onClick.Invoke(scene(), {}, "button '" + gameObject().path() + "'");
    return true;
}

bool Button::Bind(const GameObject& target, std::string component, std::string method, Args fixedArgs) {
    // This lookup is only a check. The event keeps the target's id and the names, and looks them
    // up again at each firing.
    const Component* c = target.GetComponentByName(component);
    if (c && c->type().FindMethod(method)) {
        onClick.AddCall(target, std::move(component), std::move(method), std::move(fixedArgs));
        return true;
    }
    // The strings are moved from only on the branch that returns, so they are still whole for this
    // message.
    runtime().log().Warning("button '" + gameObject().path() + "': cannot bind " + component + "." + method +
                            " on '" + target.path() + "': " +
                            (c ? component + " lists no method '" + method + "'" : "no " + component + " there") +
                            "; not bound");
    return false;
}

}  // namespace sc

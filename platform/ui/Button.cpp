#include "platform/ui/Button.h"

#include "platform/app/Runtime.h"

namespace sc {

bool Button::Click() {
    if (!IsInteractable()) {
        runtime().log().Debug("button '" + gameObject().path() + "' is not interactable; click ignored");
        return false;
    }
    onClick.Invoke(scene(), {}, "button '" + gameObject().path() + "'");
    return true;
}

}  // namespace sc

#pragma once
#include "platform/scene/Component.h"

namespace sc {

/// Base of the controls a player can use (buttons, sliders, text fields).
class Selectable : public Component {
public:
    bool interactable = true;
    /// Usable now: interactable, active and enabled, and no canvas group above locks it.
    bool IsInteractable() const;

protected:
    template <class T> static void ReflectSelectable(TypeBuilder<T>& t) {
        t.field("interactable", &Selectable::interactable);
    }
};

}  // namespace sc

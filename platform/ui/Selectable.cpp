/*
 * Usable means its own switch, its active state and its canvas groups all agree.
 */
#include "platform/ui/Selectable.h"

#include "platform/ui/Canvas.h"

namespace sc {

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::InteractableOf(gameObject());
}

}  // namespace sc

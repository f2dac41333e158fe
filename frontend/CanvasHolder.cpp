/*
 * Shows one sight dot by number or hides all three; changing from one sight to another needs
 * DisableDot before EnableDot.
 */
#include "frontend/CanvasHolder.h"

namespace game {

void CanvasHolder::EnableDot(int i) {
    const sc::Handle<sc::GameObject>* dot = i == 1 ? &AcogDot : i == 2 ? &RDSDot : i == 3 ? &HoloDot : nullptr;
    if (dot)
        if (sc::GameObject* o = dot->get()) o->SetActive(true);
}

void CanvasHolder::DisableDot() {
    for (auto* dot : {&AcogDot, &RDSDot, &HoloDot})
        if (sc::GameObject* o = dot->get()) o->SetActive(false);
}

}  // namespace game

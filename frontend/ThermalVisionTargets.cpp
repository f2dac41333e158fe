/*
 * Keeps the scene's registry in step with the enabled state and switches the outline object, doing
 * nothing when none is set.
 */
#include "frontend/ThermalVisionTargets.h"

#include "platform/scene/Registry.h"

namespace game {

void ThermalVisionTargets::OnEnable() { sc::Registry<ThermalVisionTargets>::Of(scene()).Add(*this); }
void ThermalVisionTargets::OnDisable() { sc::Registry<ThermalVisionTargets>::Of(scene()).Remove(*this); }

void ThermalVisionTargets::Show(bool on) {
    if (sc::GameObject* o = Outline.get()) o->SetActive(on);
}

}  // namespace game

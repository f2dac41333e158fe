#include "frontend/ThermalVisionTargets.h"

#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"

namespace game {

void ThermalVisionTargets::OnEnable() { sc::Registry<ThermalVisionTargets>::Of(scene()).Add(*this); }
void ThermalVisionTargets::OnDisable() { sc::Registry<ThermalVisionTargets>::Of(scene()).Remove(*this); }

void ThermalVisionTargets::Show(bool on) {
    sc::GameObject* o = Outline.get();
    if (!o) return;
    // Heat shows through walls: the outline's renderers draw over whatever stands before them.
    for (sc::Renderer* r : o->GetComponentsInChildren<sc::Renderer>(true)) r->seeThrough = true;
    o->SetActive(on);
}

}  // namespace game

#pragma once
// An outline on an object, shown while the local player's thermal vision is on, drawn
// through walls (Renderer::seeThrough: after the scene, without the depth test, in the
// outline's own heat colour). Every enabled instance is listed in
// sc::Registry<ThermalVisionTargets>, which the player walks when it switches thermal
// vision on or off.
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace game {

class ThermalVisionTargets : public sc::Component {
    SC_COMPONENT(ThermalVisionTargets)
public:
    /// Configured: the outline object.
    sc::Handle<sc::GameObject> Outline;

    void OpenNV() { Show(true); }
    void CloseNV() { Show(false); }
    void Start() override { Show(false); }
    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(sc::TypeBuilder<ThermalVisionTargets>& t) {
        t.method("OpenNV", &ThermalVisionTargets::OpenNV)
            .method("CloseNV", &ThermalVisionTargets::CloseNV);
    }

private:
    void Show(bool on);
};

}  // namespace game

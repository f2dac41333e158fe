#pragma once
// One full-screen tint of the mission HUD, shown by the HUD's state machine: while a layer
// plays a state (fading out over the state's pass when `fade`), or while a bool parameter
// holds. The state machine says what the player suffers; this says how it looks.
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class Animator;
class GameObject;
class Image;
class Scene;
}  // namespace sc

namespace game::content {

class HudOverlay : public sc::Component {
    SC_COMPONENT(HudOverlay)
public:
    sc::Handle<sc::Animator> hud;
    sc::Handle<sc::Image> image;
    int layer = 0;
    std::string state;      // empty: the bool parameter decides
    std::string parameter;  // a bool of the machine
    bool fade = false;      // the tint fades over one pass of the state
    float alpha = 0.5f;     // the tint's opacity when fully shown

    void Update() override;

    static void Reflect(sc::TypeBuilder<HudOverlay>& t) {
        t.field("layer", &HudOverlay::layer, sc::Range{0, 99})
            .field("state", &HudOverlay::state)
            .field("parameter", &HudOverlay::parameter)
            .field("fade", &HudOverlay::fade)
            .field("alpha", &HudOverlay::alpha, sc::Range{0, 1});
    }
};

/// The player's part of the mission HUD under `hud` (a canvas): the health text (tagged
/// "canvas_hp"), the overlays' state machine (tagged "canvas_anim") with the downed
/// overlay, the flash blinding and lamp glare and thermal vision, the fight's feedback
/// (FeedbackHud: hit and kill markers, the damage vignette, where hits come from), and the
/// hidden slow-motion screen ("SlowmoScreen", a child of the machine's object).
void BuildPlayerHud(sc::Scene& scene, sc::GameObject& hud);

}  // namespace game::content

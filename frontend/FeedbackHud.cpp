/*
 * Turns hits given and taken into fading marks on the HUD. While the component is enabled it
 * stands in the scene's HitFeedback registry, and each event it is told of raises a timer or a
 * strength in its FeedbackState. Update lowers them by the frame's time and then writes the
 * resulting alphas to the graphics, so the event methods touch no image themselves.
 */
#include "frontend/FeedbackHud.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Graphic.h"

namespace game {

void FeedbackState::ShotLanded(bool killed) {
    marker = kMarkerTime;
    if (killed) {
        kill = kKillTime;
        confirm = kConfirmTime;
    }
}

void FeedbackState::DamageTaken(float damage) {
    if (!(damage > 0)) return;  // NaN included
    // Hits add up: 20 damage gives 20 / 50 = 0.4, and two more at once would pass 1 and are held
    // there.
    vignette = std::min(1.0f, vignette + damage / kFullDamage);
}

void FeedbackState::HitFrom(sc::Vec3 travel) {
    // Where it came from, on the ground plane of the view.
    const float x = -travel.x, z = -travel.z;
    const float flat = std::sqrt(x * x + z * z);
    if (!(flat > 1e-4f)) return;  // straight from above or below: no edge says more
    std::array<float, 4> toward{};
    toward[static_cast<size_t>(ScreenEdge::Left)] = std::max(0.0f, -x / flat);
    toward[static_cast<size_t>(ScreenEdge::Right)] = std::max(0.0f, x / flat);
    toward[static_cast<size_t>(ScreenEdge::Top)] = std::max(0.0f, z / flat);
    toward[static_cast<size_t>(ScreenEdge::Bottom)] = std::max(0.0f, -z / flat);
    const float most = *std::max_element(toward.begin(), toward.end());
    // Dividing by the largest share lights the nearest edge fully. Travel (-3, 0, -4) gives flat
    // 5, Right 0.6 and Top 0.8, which become 0.75 and 1. The max keeps an edge that an earlier hit
    // left brighter.
    for (size_t i = 0; i < edges.size(); ++i) edges[i] = std::max(edges[i], toward[i] / most);
}

void FeedbackState::Advance(float dt) {
    if (!(dt > 0)) return;
    marker = std::max(0.0f, marker - dt);
    kill = std::max(0.0f, kill - dt);
    confirm = std::max(0.0f, confirm - dt);
    vignette = std::max(0.0f, vignette - kVignetteFade * dt);
    for (float& e : edges) e = std::max(0.0f, e - dt / kIndicatorTime);
}

void FeedbackHud::Reflect(sc::TypeBuilder<FeedbackHud>& t) {
    t.field("bandAlpha", &FeedbackHud::bandAlpha, sc::Range{0, 1})
        .field("indicatorAlpha", &FeedbackHud::indicatorAlpha, sc::Range{0, 1});
}

void FeedbackHud::OnEnable() { sc::Registry<HitFeedback>::Of(scene()).Add(*this); }
void FeedbackHud::OnDisable() { sc::Registry<HitFeedback>::Of(scene()).Remove(*this); }

void FeedbackHud::HitFrom(sc::Vec3 travel) {
    // Converted once, at the hit: turning the view afterwards does not move the indicator.
    if (const sc::Camera* eye = sc::Camera::main(scene())) travel = eye->transform().InverseTransformDirection(travel);
    state.HitFrom(travel);
}

namespace {
// A clear element is switched off, so that the interface's list skips it: the HUD keeps
// some forty of them for moments of a fight.
void Show(sc::Graphic& g, float a) {
    g.color.a = std::clamp(a, 0.0f, 1.0f);
    if (g.gameObject().activeSelf() != (g.color.a > 0)) g.gameObject().SetActive(g.color.a > 0);
}
void SetAlpha(const sc::Handle<sc::Image>& h, float a) {
    if (sc::Image* im = h.get()) Show(*im, a);
}
}  // namespace

void FeedbackHud::Update() {
    state.Advance(runtime().time().deltaTime());
    // The kill ticks replace the plain ones for as long as the kill timer runs, also when another
    // hit lands meanwhile.
    for (const auto& tick : markerTicks) SetAlpha(tick, state.kill > 0 ? 0 : state.MarkerAlpha());
    for (const auto& tick : killTicks) SetAlpha(tick, state.KillAlpha());
    if (sc::Text* text = confirmation.get()) Show(*text, state.ConfirmAlpha());
    for (const auto& band : vignetteBands) SetAlpha(band, bandAlpha * state.vignette);
    for (size_t i = 0; i < indicators.size(); ++i) SetAlpha(indicators[i], indicatorAlpha * state.edges[i]);
}

}  // namespace game

#pragma once
// What the HUD shows of a fight: a hit marker at the centre for every shot that lands
// (another, red and larger, for a kill, with a short confirmation), a red vignette at the
// screen's edges whose strength follows the damage taken, and an indicator on the edge the
// last hit came from. FeedbackState is the timing alone; FeedbackHud shows it on the
// images the HUD builder gives it (content/HudOverlay.cpp).
#include <array>
#include <string>

#include "common/HitFeedback.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class Image;
class Text;
}  // namespace sc

namespace game {

enum class ScreenEdge { Left, Right, Top, Bottom };

struct FeedbackState {
    static constexpr float kMarkerTime = 0.25f;    // seconds a hit marker shows
    static constexpr float kKillTime = 0.6f;       // seconds the kill marker shows
    static constexpr float kConfirmTime = 1.2f;    // seconds the kill confirmation shows
    static constexpr float kIndicatorTime = 1.0f;  // seconds an edge indicator fades over
    static constexpr float kFullDamage = 50;       // health points that fill the vignette
    static constexpr float kVignetteFade = 0.8f;   // strength lost per second

    float marker = 0, kill = 0, confirm = 0;  // seconds left
    float vignette = 0;                       // 0..1
    std::array<float, 4> edges{};             // by ScreenEdge, 0..1

    void ShotLanded(bool killed);
    /// Adds damage / kFullDamage to the vignette, up to 1; nothing for no damage.
    void DamageTaken(float damage);
    /// `travel` in the view's own axes (x right, y up, z forward): a shot travelling to the
    /// right came from the left. Lights the edges facing its source, the nearest fully.
    void HitFrom(sc::Vec3 travel);
    void Advance(float dt);

    float MarkerAlpha() const { return marker / kMarkerTime; }
    float KillAlpha() const { return kill / kKillTime; }
    float ConfirmAlpha() const { return confirm > 0 ? std::min(1.0f, confirm / 0.3f) : 0.0f; }
    float Edge(ScreenEdge e) const { return edges[static_cast<size_t>(e)]; }
};

class FeedbackHud : public sc::Component, public HitFeedback {
    SC_COMPONENT(FeedbackHud)
public:
    // ---- configured ----
    std::array<sc::Handle<sc::Image>, 4> markerTicks, killTicks;
    sc::Handle<sc::Text> confirmation;
    std::vector<sc::Handle<sc::Image>> vignetteBands;  // all edges, each at `bandAlpha`
    std::array<sc::Handle<sc::Image>, 4> indicators;   // by ScreenEdge
    float bandAlpha = 0.15f;
    float indicatorAlpha = 0.8f;

    FeedbackState state;

    void ShotLanded(bool kill) override { state.ShotLanded(kill); }
    void DamageTaken(float damage) override { state.DamageTaken(damage); }
    /// Turns `travel` into the main camera's axes (the world's without one).
    void HitFrom(sc::Vec3 travel) override;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<FeedbackHud>& t);
};

}  // namespace game

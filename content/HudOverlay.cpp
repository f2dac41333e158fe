/*
 * Builds the player's overlays under the HUD canvas and sets the opacity of the full-screen tints
 * from an animator. BuildPlayerHud makes the animator first, then gives each tint a handle to it;
 * HudOverlay::Update later reads the animator's states and bools and writes the image's alpha. The
 * hit markers, edge indicators and damage vignette take another path: BuildFeedback creates their
 * images and hands them to a FeedbackHud component. Layer numbers and state names in the tint
 * table have to agree with those in HudController.
 */
#include "content/HudOverlay.h"

#include <algorithm>

#include "common/Tags.h"
#include "content/Widgets.h"
#include "frontend/FeedbackHud.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiBuild.h"

namespace game::content {

namespace {

// Interface pixels with the origin at the centre and y upwards, so the edges lie at x = -960 and
// 960, y = -540 and 540.
constexpr sc::Vec2 kFullScreen{1920, 1080};

// Layers: 0 flash, 1 hit marker, 2 damage flash, 3 downed overlay, 4 thermal vision.
std::shared_ptr<sc::AnimatorController> HudController() {
    auto c = std::make_shared<sc::AnimatorController>("HUD");
    c->AddParameter("Flashed", sc::AnimatorParameterType::Bool);
    c->AddParameter("FlashHalf", sc::AnimatorParameterType::Bool);
    // Adds a layer resting in a looping idle state and returns it so that the caller can append
    // the active state. The order of the calls below sets the layer numbers that the tint table
    // uses.
    auto layer = [&](const char* name, const char* idle) -> sc::AnimatorLayerDef& {
        auto& l = c->AddLayer(name);
        l.defaultState = idle;
        l.AddState({.name = idle, .length = 1.0f, .loop = true});
        return l;
    };
    // The flash, hit and damage states play once and name their idle state as the next. The last
    // two layers loop without a next state, so they hold until something moves them on.
    layer("Flash", "Idle").AddState({.name = "Flashed", .length = 0.5f, .next = "Idle"});
    layer("Hit", "HitIdle").AddState({.name = "Hitmarker", .length = 0.3f, .next = "HitIdle"});
    layer("Damage", "RedIdle").AddState({.name = "RedVignette", .length = 0.6f, .next = "RedIdle"});
    layer("Down", "DeathVignetteIdle").AddState({.name = "DeathVignette", .length = 1.0f, .loop = true});
    layer("Thermal", "IdleOrange").AddState({.name = "OrangeVignette", .length = 1.0f, .loop = true});
    return c;
}

// A row of the tint table. A row with a state is shown by that state on `layer`; a row with an
// empty state follows the bool `parameter`, and its layer is not read.
struct Tint {
    const char* name;
    sc::Color color;
    float alpha;
    int layer;
    const char* state;
    const char* parameter;
    bool fade;
    sc::Vec2 size = kFullScreen;
};

// Makes an image that starts invisible: the alpha of `c` is replaced by 0, and whoever holds the
// image raises it later. It takes no pointer input.
sc::Image& Plain(sc::Scene& scene, const char* name, sc::Transform& parent, sc::Vec2 at, sc::Vec2 size, sc::Color c) {
    sc::RectTransform& e = sc::CreateElement(scene, name, parent, at, size);
    auto& image = e.gameObject().AddComponent<sc::Image>();
    image.color = c;
    image.color.a = 0;
    image.raycastTarget = false;
    return image;
}

// The damage vignette (nested bands on every edge: darkest at the edge), the edge
// indicators of where a hit came from, and the hit and kill markers round the centre.
void BuildFeedback(sc::Scene& scene, sc::Transform& root) {
    sc::RectTransform& area = sc::CreateElement(scene, "Feedback", root, {0, 0}, kFullScreen);
    auto& fb = area.gameObject().AddComponent<FeedbackHud>();
    const sc::Vec2 half = kFullScreen / 2;
    const sc::Color vignette{0.35f, 0.0f, 0.0f};
    // Each depth is measured from the screen edge, so the bands overlap: the outer 30 pixels of a
    // side lie under all six, the strip from 180 to 230 under one. The left band of depth 30 is
    // centred at -960 + 15 = -945 and covers -960 to -930.
    for (float depth : {30.0f, 60.0f, 95.0f, 135.0f, 180.0f, 230.0f}) {
        fb.vignetteBands.push_back(&Plain(scene, "VignetteLeft", area.transform(), {-half.x + depth / 2, 0}, {depth, kFullScreen.y}, vignette));
        fb.vignetteBands.push_back(&Plain(scene, "VignetteRight", area.transform(), {half.x - depth / 2, 0}, {depth, kFullScreen.y}, vignette));
        fb.vignetteBands.push_back(&Plain(scene, "VignetteTop", area.transform(), {0, half.y - depth / 2}, {kFullScreen.x, depth}, vignette));
        fb.vignetteBands.push_back(&Plain(scene, "VignetteBottom", area.transform(), {0, -half.y + depth / 2}, {kFullScreen.x, depth}, vignette));
    }
    const sc::Color hit{0.5f, 0.0f, 0.0f};
    const float reach = 90, span = 520;  // indicator depth and length, interface pixels
    // Stored by ScreenEdge value, so the creation order does not matter. The left one is centred
    // at x = -960 + 45 = -915 and runs from y = -260 to 260.
    fb.indicators[size_t(ScreenEdge::Left)] = &Plain(scene, "HitLeft", area.transform(), {-half.x + reach / 2, 0}, {reach, span}, hit);
    fb.indicators[size_t(ScreenEdge::Right)] = &Plain(scene, "HitRight", area.transform(), {half.x - reach / 2, 0}, {reach, span}, hit);
    fb.indicators[size_t(ScreenEdge::Top)] = &Plain(scene, "HitFront", area.transform(), {0, half.y - reach / 2}, {span, reach}, hit);
    fb.indicators[size_t(ScreenEdge::Bottom)] = &Plain(scene, "HitBehind", area.transform(), {0, -half.y + reach / 2}, {span, reach}, hit);
    // Four ticks round the centre, clear of the crosshair dot.
    auto ticks = [&](std::array<sc::Handle<sc::Image>, 4>& out, const char* name, float gap, float len, float width, sc::Color c) {
        // Centre of a tick, measured from the middle of the screen. The hit marker gives 14 + 13 =
        // 27, so its ticks reach from 14 to 40; the kill marker's reach from 16 to 50.
        const float mid = gap + len / 2;
        const sc::Vec2 at[4] = {{0, mid}, {0, -mid}, {-mid, 0}, {mid, 0}};
        for (int i = 0; i < 4; ++i) {
            // The first two positions are above and below the centre and need upright ticks; the
            // other two lie flat.
            const sc::Vec2 size = i < 2 ? sc::Vec2{width, len} : sc::Vec2{len, width};
            out[size_t(i)] = &Plain(scene, name, area.transform(), at[i], size, c);
        }
    };
    ticks(fb.markerTicks, "HitMarker", 14, 26, 8, sc::Color::white());
    ticks(fb.killTicks, "KillMarker", 16, 34, 10, {1.0f, 0.15f, 0.1f});
    sc::Text& confirm = AddText(scene, "KillConfirm", area.transform(), {0, -90}, {400, 50}, "Guard down", 30);
    // Alpha 0 keeps the text unseen until the feedback raises it.
    confirm.color = {1.0f, 0.3f, 0.25f, 0};
    confirm.raycastTarget = false;
    fb.confirmation = &confirm;
}

}  // namespace

void BuildPlayerHud(sc::Scene& scene, sc::GameObject& hud) {
    sc::RectTransform& root = sc::CreateElement(scene, "PlayerOverlays", hud.transform(), {0, 0}, kFullScreen);
    root.gameObject().SetTag(tags::CanvasAnim);
    auto& machine = root.gameObject().AddComponent<sc::Animator>();
    machine.SetController(HudController());
    const Tint tints[] = {
        {"DeathVignette", {0.35f, 0.0f, 0.0f}, 0.6f, 3, "DeathVignette", "", false},
        {"OrangeVignette", {1.0f, 0.55f, 0.1f}, 0.3f, 4, "OrangeVignette", "", false},
        {"FlashHalf", sc::Color::white(), 0.5f, 0, "", "FlashHalf", false},
        {"Flashed", sc::Color::white(), 1.0f, 0, "", "Flashed", false},
    };
    for (const Tint& t : tints) {
        sc::RectTransform& e = sc::CreateElement(scene, t.name, root.transform(), {0, 0}, t.size);
        auto& image = e.gameObject().AddComponent<sc::Image>();
        image.color = t.color;
        image.color.a = 0;
        image.raycastTarget = false;  // the controls below stay usable
        auto& overlay = e.gameObject().AddComponent<HudOverlay>();
        overlay.hud = &machine;
        overlay.image = &image;
        overlay.layer = t.layer;
        overlay.state = t.state;
        overlay.parameter = t.parameter;
        overlay.fade = t.fade;
        overlay.alpha = t.alpha;
    }
    BuildFeedback(scene, root.transform());
    // Unlike the tints, this screen carries its visible opacity from the start and is hidden by
    // being inactive, so activating the object is enough to show it.
    sc::RectTransform& slowmo = sc::CreateElement(scene, "SlowmoScreen", root.transform(), {0, 0}, kFullScreen);
    auto& slowmoImage = slowmo.gameObject().AddComponent<sc::Image>();
    slowmoImage.color = sc::Color(0.25f, 0.45f, 0.9f, 0.25f);
    slowmoImage.raycastTarget = false;
    slowmo.gameObject().SetActive(false);

    // Hangs on the canvas itself, not on the overlays' object, and starts empty. Its box begins 30
    // pixels from the left edge and 40 above the bottom.
    sc::Text& health = AddText(scene, "HealthText", hud.transform(), {-780, -450}, {300, 100}, "", 64);
    health.gameObject().SetTag(tags::CanvasHp);
    health.raycastTarget = false;
}

// Without an image or an animator the tint is left as it was. A non-empty state takes precedence,
// so a parameter set beside it is not looked at. With `fade`, a quarter of the way through the
// state shows 1 - 0.25 = 0.75; the clamp stops a time beyond 1 from giving a negative opacity.
void HudOverlay::Update() {
    sc::Image* im = image.get();
    const sc::Animator* machine = hud.get();
    if (!im || !machine) return;
    float shown = 0;
    if (!state.empty()) {
        if (machine->IsInState(layer, state))
            shown = fade ? std::clamp(1.0f - machine->normalizedTime(layer), 0.0f, 1.0f) : 1.0f;
    } else if (!parameter.empty() && machine->GetBool(parameter)) {
        shown = 1;
    }
    // Written on every update that gets this far, zero included, so the tint goes as soon as its
    // state or bool ends. Other code that sets this alpha is overwritten; the colour itself is
    // left alone.
    im->color.a = alpha * shown;
}

}  // namespace game::content

// The HUD's fight feedback: the vignette's strength follows the damage taken and fades, the
// edge indicator points where a hit came from in the view's own axes, and the hit and kill
// markers show for their short times.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/HitFeedback.h"
#include "frontend/FeedbackHud.h"
#include "platform/app/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace game::test {
namespace {

using S = FeedbackState;

// Strength is proportional to damage: 10 gives 0.2 and 25 gives 0.5, one fiftieth per point, and
// 500 is held at 1. Zero, negative and NaN damage must leave the vignette at 0, so a bad value
// cannot lighten it or spread into later sums. The loop builds a new state per case because hits
// accumulate.
TEST(FeedbackState, TheVignetteFollowsTheDamageUpToFullAndFades) {
    struct Case { float damage; float strength; };
    const Case cases[] = {
        {10, 0.2f}, {25, 0.5f}, {S::kFullDamage, 1}, {500, 1},
        {0, 0}, {-20, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        S s;
        s.DamageTaken(c.damage);
        EXPECT_FLOAT_EQ(s.vignette, c.strength);
    }
    S s;
    s.DamageTaken(10);
    s.DamageTaken(10);
    EXPECT_FLOAT_EQ(s.vignette, 0.4f) << "hits add up";
    // The fade is linear, kVignetteFade of strength per second, so a quarter of a second takes off
    // a quarter of that constant.
    s.Advance(0.25f);
    EXPECT_NEAR(s.vignette, 0.4f - S::kVignetteFade * 0.25f, 1e-5f);
    // Five seconds is far past the end of the fade; the exact comparison with 0 shows that the
    // strength stops there instead of going negative.
    s.Advance(5);
    EXPECT_EQ(s.vignette, 0) << "and it clears, not a screen that stays red";
}

TEST(FeedbackState, TheEdgeFacingTheShotsSourceLightsUp) {
    using E = ScreenEdge;
    // `travel` is the way the shot flies in view axes, +x right and +z ahead, so the edge that
    // lights lies opposite to it. Strengths are scaled by the larger of x and z, not by the
    // length: {2, 0, -1} gives left 2/2 = 1 and top 1/2 = 0.5. Height is ignored, so a shot from
    // straight above has nothing to scale by and lights no edge.
    struct Case { const char* from; sc::Vec3 travel; float left, right, top, bottom; };
    const Case cases[] = {
        {"the left (flying right)", {1, 0, 0}, 1, 0, 0, 0},
        {"the right", {-1, 0, 0}, 0, 1, 0, 0},
        {"ahead (flying back at the eye)", {0, 0, -1}, 0, 0, 1, 0},
        {"behind", {0, 0, 1}, 0, 0, 0, 1},
        {"ahead and to the left, mostly left", {2, 0, -1}, 1, 0, 0.5f, 0},
        {"left and a little below", {1, 0.5f, 0}, 1, 0, 0, 0},
        {"straight above", {0, -1, 0}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        S s;
        s.HitFrom(c.travel);
        EXPECT_NEAR(s.Edge(E::Left), c.left, 1e-5f);
        EXPECT_NEAR(s.Edge(E::Right), c.right, 1e-5f);
        EXPECT_NEAR(s.Edge(E::Top), c.top, 1e-5f);
        EXPECT_NEAR(s.Edge(E::Bottom), c.bottom, 1e-5f);
    }
    S s;
    s.HitFrom({1, 0, 0});
    // Edges fade linearly over kIndicatorTime, which leaves 0.5 at half time.
    s.Advance(S::kIndicatorTime / 2);
    EXPECT_NEAR(s.Edge(E::Left), 0.5f, 1e-5f);
    s.HitFrom({-1, 0, 0});
    EXPECT_NEAR(s.Edge(E::Left), 0.5f, 1e-5f) << "a new hit leaves the other edge fading";
    EXPECT_EQ(s.Edge(E::Right), 1);
    s.Advance(S::kIndicatorTime);
    EXPECT_EQ(s.Edge(E::Left) + s.Edge(E::Right), 0);
}

TEST(FeedbackState, AHitShowsTheMarkerAKillTheKillMarkerAndItsConfirmation) {
    S hit;
    hit.ShotLanded(false);
    EXPECT_EQ(hit.MarkerAlpha(), 1);
    EXPECT_EQ(hit.KillAlpha(), 0);
    EXPECT_EQ(hit.ConfirmAlpha(), 0);
    hit.Advance(S::kMarkerTime);
    EXPECT_EQ(hit.MarkerAlpha(), 0) << "the marker is short";

    S kill;
    kill.ShotLanded(true);
    EXPECT_EQ(kill.KillAlpha(), 1);
    EXPECT_EQ(kill.ConfirmAlpha(), 1);
    // This needs kConfirmTime to be longer than kKillTime; the second Advance then runs well past
    // the end of both.
    kill.Advance(S::kKillTime);
    EXPECT_EQ(kill.KillAlpha(), 0);
    EXPECT_GT(kill.ConfirmAlpha(), 0) << "the confirmation outlasts the marker";
    kill.Advance(S::kConfirmTime);
    EXPECT_EQ(kill.ConfirmAlpha(), 0);
}

// The HUD turns a world direction into the main camera's axes: a shot flying south at a
// player looking east came from the player's left.
TEST(FeedbackHud, AHitsDirectionIsReadInTheMainCamerasAxesAndTheHudIsFoundInItsScene) {
    sc::Runtime rt;
    rt.log().SetMinLevel(sc::LogLevel::Error);
    sc::GameObject& eye = rt.scene().CreateObject("Eye");
    eye.SetTag("MainCamera");
    eye.AddComponent<sc::Camera>();
    // With this yaw the camera's right is world -z. The travel {0, 0, -1} below therefore becomes
    // +x in the view, flying right, which lights the left edge.
    eye.transform().localRotation = sc::Quat::Euler(0, 90, 0);  // looking along +x
    EXPECT_EQ(FeedbackOf(rt.scene()), nullptr);
    auto& hud = rt.scene().CreateObject("Hud").AddComponent<FeedbackHud>();
    ASSERT_EQ(FeedbackOf(rt.scene()), &hud);
    FeedbackOf(rt.scene())->HitFrom({0, 0, -1});  // flying south: it came from the north
    EXPECT_NEAR(hud.state.Edge(ScreenEdge::Left), 1, 1e-4f);
    EXPECT_NEAR(hud.state.Edge(ScreenEdge::Right), 0, 1e-4f);
    // Lookup passes over an inactive HUD, so callers of FeedbackOf have to expect null even when
    // the scene holds one.
    hud.gameObject().SetActive(false);
    EXPECT_EQ(FeedbackOf(rt.scene()), nullptr) << "a hidden HUD is not told";
}

}  // namespace
}  // namespace game::test

// A fight's feedback as a person sees it in a real window (Xvfb and Mesa's software
// renderer without a display): the shot fired with a real mouse button, and what shows
// checked in the pixels of the frames drawn. The lobby of the shipped mission scene, a
// shipped guard and a shipped guard's bullet.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/Messages.h"
#include "common/Layers.h"
#include "content/Builders.h"
#include "frontend/FeedbackHud.h"
#include "frontend/ThermalVisionTargets.h"
#include "frontend/StoredKeys.h"
#include "mission/Manager.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "player/Player.h"
#include "tests/client/GameWindow.h"

namespace strikecell {
namespace {

using namespace test;

class FeedbackWindow : public GameWindowTest<> {
protected:
    static constexpr int kW = 480, kH = 270;
    game::Player* player = nullptr;

    void SetUp() override {
        OpenDevice(kW, kH, false, GameDevice(), sc::LogLevel::Error);
        if (HasFatalFailure() || IsSkipped()) return;
        game::Set(rt->prefs(), game::keys::Offline, 1);
        game::Set(rt->prefs(), game::keys::Width, kW);
        game::Set(rt->prefs(), game::keys::Height, kH);
        game::Set(rt->prefs(), game::keys::GFXSetting, 2);
        rt->LoadScene(1);
        Frames(90);  // the lobby, and the gun drawn
        auto* m = rt->scene().FindObjectOfType<game::Manager>();
        ASSERT_TRUE(m && m->player);
        player = dynamic_cast<game::Player*>(m->player.component());
        ASSERT_TRUE(player && player->cam);
    }
    sc::Transform& Eye() const { return player->cam->transform(); }
    /// Mean brightness (0..765) of the window pixels in [x0, x1) x [y0, y1).
    double Light(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2, ++n) {
                const Rgb c = At(x, y);
                sum += c.r + c.g + c.b;
            }
        return n ? sum / n : 0;
    }
    double Frame() const { return Light(0, 0, w, h); }
    /// Pixels round the centre much brighter than in `before` (the hit and kill markers
    /// over the scene).
    int Brightened(const std::vector<uint8_t>& before) const {
        int n = 0;
        for (int y = h / 2 - 30; y < h / 2 + 30; ++y)
            for (int x = w / 2 - 30; x < w / 2 + 30; ++x) {
                const uint8_t* was = &before[(size_t(y) * size_t(w) + size_t(x)) * 4];
                const Rgb c = At(x, y);
                n += (c.r + c.g + c.b) - (was[0] + was[1] + was[2]) > 150;
            }
        return n;
    }
    void Fire() {
        const sc::Vec2 centre{float(kW) / 2, float(kH) / 2};
        PushMouseButton(*window, SDL_MOUSEBUTTONDOWN, centre);
        Frames(1);
        PushMouseButton(*window, SDL_MOUSEBUTTONUP, centre);
    }
};

TEST_F(FeedbackWindow, TheMuzzleFlashBrightensTheFrameForAFrameOrTwoAfterAShot) {
    if (!player) return;
    Frames(2);
    const double calm = Frame();
    Fire();  // drawn in the frame the button went down in
    const double flash = Frame();
    Frames(1);
    const double next = Frame();
    Frames(20);
    const double after = Frame();
    EXPECT_GT(flash, calm + 6) << "calm " << calm << ", the shot's frame " << flash << ", next " << next
                               << ", after " << after;
    EXPECT_GT(std::max(flash, next), calm + 6);
    EXPECT_LT(after, calm + 3) << "and it is gone a third of a second later";
}

TEST_F(FeedbackWindow, AHitOnAGuardShowsTheHitMarkerAtTheCentre) {
    if (!player) return;
    // A guard 4 m ahead, its chest level with the eye, squarely in the sights.
    const sc::Vec3 ahead = sc::Vec3(Eye().forward().x, 0, Eye().forward().z).normalized();
    sc::GameObject* guard = rt->scene().Instantiate("Spawnables/Enemy", Eye().position() + ahead * 4,
                                                    sc::Quat::LookRotation(-ahead));
    ASSERT_TRUE(guard);
    Frames(1);
    const sc::CapsuleCollider* body = nullptr;
    for (sc::CapsuleCollider* c : guard->GetComponentsInChildren<sc::CapsuleCollider>())
        if (c->gameObject().tag() == "EnemyCollider") body = c;
    ASSERT_TRUE(body);
    const float chest = body->transform().TransformPoint(body->center).y;
    guard->transform().localPosition = guard->transform().position() + sc::Vec3(0, Eye().position().y - chest, 0);
    Frames(1);
    sc::RaycastHit hit;
    ASSERT_TRUE(rt->scene().system<sc::PhysicsWorld>().Raycast(Eye().position(), Eye().forward(), hit, 10));
    ASSERT_NE(hit.collider->gameObject().tag().find("Enemy"), std::string::npos) << "the guard is in the sights";

    const std::vector<uint8_t> before = px;
    Fire();
    Frames(3);  // past the muzzle flash, within the marker's quarter second
    EXPECT_GT(Brightened(before), 30) << "the marker's ticks round the centre";
    Frames(30);
    const auto* hud = rt->scene().FindObjectOfType<game::FeedbackHud>();
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->state.MarkerAlpha() + hud->state.KillAlpha(), 0) << "and it goes";
}

TEST_F(FeedbackWindow, AHitFromTheLeftDarkensTheLeftEdgeMoreThanTheRightAndLeavesTheCentre) {
    if (!player) return;
    Frames(2);
    // The edges' middle thirds, where an indicator shows.
    const int strip = w / 24;
    const double left0 = Light(0, h / 3, strip, 2 * h / 3), right0 = Light(w - strip, h / 3, w, 2 * h / 3);
    const double centre0 = Light(w / 2 - 20, h / 2 - 20, w / 2 + 20, h / 2 + 20);
    // A guard's bullet fired from 1.5 m to the player's left, flying right into the body.
    const sc::Vec3 right = Eye().right();
    const sc::Vec3 at = player->body().transform().position() + sc::Vec3(0, 1.0f, 0) - right * 1.5f;
    ASSERT_TRUE(rt->scene().Instantiate(std::string(game::spawn::GuardBullet), at, sc::Quat::LookRotation(right)));
    const int health = player->health;
    for (int i = 0; i < 30 && player->health == health; ++i) Frames(1);
    ASSERT_LT(player->health, health) << "the bullet hit";
    Frames(2);
    const double left = Light(0, h / 3, strip, 2 * h / 3), right1 = Light(w - strip, h / 3, w, 2 * h / 3);
    const double centre = Light(w / 2 - 20, h / 2 - 20, w / 2 + 20, h / 2 + 20);
    EXPECT_LT(left / left0, right1 / right0 - 0.15) << "left " << left0 << " -> " << left << ", right " << right0
                                                    << " -> " << right1;
    EXPECT_LT(right1, right0) << "the vignette reaches every edge";
    EXPECT_NEAR(centre, centre0, centre0 * 0.05 + 3) << "no wash over the whole frame";
}

// Thermal vision shows a guard's heat through the wall in front of it, in its own colour.
TEST_F(FeedbackWindow, ThermalVisionShowsAGuardBehindAWall) {
    if (!player) return;
    const sc::Vec3 ahead = sc::Vec3(Eye().forward().x, 0, Eye().forward().z).normalized();
    game::content::SolidBox(rt->scene(), nullptr, "Wall", Eye().position() + ahead * 3, {4, 4, 0.3f}, {},
                            game::layers::Ground, "Wall", sc::Color(0.5f, 0.5f, 0.5f));
    sc::GameObject* guard = rt->scene().Instantiate("Spawnables/Enemy", Eye().position() + ahead * 6 - sc::Vec3(0, 1.2f, 0),
                                                    sc::Quat::LookRotation(-ahead));
    ASSERT_TRUE(guard);
    auto* heat = guard->GetComponent<game::ThermalVisionTargets>();
    ASSERT_TRUE(heat);
    Frames(2);
    auto hot = [&] {
        int n = 0;
        for (int y = h / 2 - 10; y < h / 2 + 60; ++y)
            for (int x = w / 2 - 20; x < w / 2 + 20; ++x) {
                const Rgb c = At(x, y);
                n += c.r > 180 && c.r > c.b + 100;
            }
        return n;
    };
    EXPECT_LT(hot(), 10) << "the wall hides the guard";
    heat->OpenNV();  // what the goggles call on every target
    Frames(2);
    EXPECT_GT(hot(), 200) << "its heat shows through the wall";
    heat->CloseNV();
    Frames(2);
    EXPECT_LT(hot(), 10);
}

}  // namespace
}  // namespace strikecell

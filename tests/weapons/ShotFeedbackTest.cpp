// What a shot of the local player's gun shows, in the shipped mission scene: a muzzle flash
// and a tracer for every shot; sparks, dust and a hole on a static wall; no hole on a prop
// that moves or on a guard, which bleeds instead; and the HUD's hit marker for a guard hit,
// its kill marker for the killing shot.
#include <gtest/gtest.h>

#include <string>

#include "common/Layers.h"
#include "content/Builders.h"
#include "content/Content.h"
#include "enemies/EnemyHealth.h"
#include "frontend/FeedbackHud.h"
#include "frontend/StoredKeys.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "player/Player.h"
#include "scenery/EffectPool.h"
#include "weapons/GunScript.h"

namespace game::test {
namespace {

// Fires real shots in the loaded mission scene and checks what they leave behind in the effect
// pool and in the HUD's state. SetUp loads the scene offline and runs it until the manager has a
// player with a gun. A test then puts a target on the line of sight with Ahead or Guard, runs a
// frame or more so that physics knows it, and calls Shoot. The looks are counted right after that,
// because the short ones soon hide again. The last test launches a bullet object instead of using
// the player's gun.
class ShotFeedback : public ::testing::Test {
protected:
    sc::Runtime rt;
    Player* player = nullptr;
    GunScript* gun = nullptr;
    FeedbackHud* hud = nullptr;

    void SetUp() override {
        rt.log().SetMinLevel(sc::LogLevel::Error);
        content::InstallServices(rt);
        content::RegisterGame(rt);
        // The offline setting has to be stored before the scene loads.
        Set(rt.prefs(), keys::Offline, 1);
        rt.LoadScene(1);
        // Two seconds of frames let the manager bring in the player and the gun be drawn.
        rt.Run(120);
        Manager* m = rt.scene().FindObjectOfType<Manager>();
        // A failed assertion here ends the setup, and the framework then skips the test body, so
        // the tests can use the three pointers without checking them.
        ASSERT_TRUE(m && m->player);
        player = dynamic_cast<Player*>(m->player.component());
        ASSERT_TRUE(player);
        gun = dynamic_cast<GunScript*>(player->currentGunScript.component());
        hud = rt.scene().FindObjectOfType<FeedbackHud>();
        ASSERT_TRUE(gun && hud);
        gun->hipfire_error = gun->move_error = 0;  // every ray through the centre
    }
    sc::Transform& Eye() const { return player->cam->transform(); }
    // Drops the vertical part of the view direction and scales the rest back to length 1, so the
    // point lies at eye height and at the full distance even if the view is tilted. It needs a
    // view that does not point straight up or down.
    sc::Vec3 Ahead(float metres) const {
        const sc::Vec3 f = Eye().forward();
        return Eye().position() + sc::Vec3(f.x, 0, f.z).normalized() * metres;
    }
    EffectPool& Fx() { return EffectPool::Of(rt.scene()); }
    // Holds the trigger for one frame and lets a second one pass. It does not wait for the fire
    // rate, so a test that shoots again must first run enough frames itself.
    void Shoot() {
        auto& input = sc::ScriptedInput::Of(sc::Input::Of(rt));
        input.PressButton("Fire1");
        rt.Run(1);
        input.ReleaseButton("Fire1");
        rt.Run(1);
    }
    /// A guard from the shipped template 4 m ahead, its chest level with the eye.
    sc::GameObject& Guard() {
        // Turned against the view, so the guard faces the player.
        sc::GameObject* g = rt.scene().Instantiate("Spawnables/Enemy", Ahead(4), sc::Quat::LookRotation(-Eye().forward()));
        EXPECT_TRUE(g);
        rt.Run(1);
        for (sc::CapsuleCollider* c : g->GetComponentsInChildren<sc::CapsuleCollider>())
            if (c->gameObject().tag() == "EnemyCollider") {
                const float chest = c->transform().TransformPoint(c->center).y;
                // Moves the guard by the height its chest lacks: with the eye at 1.6 and the chest
                // at 1.2 it rises by 0.4. The shot then meets the body collider.
                g->transform().localPosition = g->transform().position() + sc::Vec3(0, Eye().position().y - chest, 0);
            }
        // One more frame lets the colliders follow the move before a shot is fired.
        rt.Run(1);
        return *g;
    }
};

TEST_F(ShotFeedback, AStaticWallGetsSparksDustAndAHoleAndTheShotItsFlashAndTracer) {
    content::SolidBox(rt.scene(), nullptr, "Target wall", Ahead(4), {3, 3, 0.3f}, {}, layers::Ground, "Wall",
                      sc::Color::white());
    rt.Run(1);
    Shoot();
    EXPECT_EQ(Fx().Showing(EffectKind::MuzzleFlash), 1);
    EXPECT_EQ(Fx().Showing(EffectKind::Tracer), 1);
    EXPECT_EQ(Fx().Showing(EffectKind::Spark) + Fx().Showing(EffectKind::Dust), 2);
    EXPECT_EQ(Fx().Showing(EffectKind::Hole), 1);
    EXPECT_EQ(hud->state.MarkerAlpha(), 0) << "a wall is no hit that counts";
}

TEST_F(ShotFeedback, APropThatMovesGetsSparksButNoHole) {
    ASSERT_TRUE(rt.scene().Instantiate("Spawnables/Crate", Ahead(4) - sc::Vec3(0, 0.4f, 0)));
    // The stand is 2 m high with its centre 1.4 m below the eye, so its top is 0.4 m below, just
    // where the crate was placed. Without it the crate would fall out of the line of fire.
    content::SolidBox(rt.scene(), nullptr, "Stand", Ahead(4) - sc::Vec3(0, 1.4f, 0), {1.2f, 2, 1.2f}, {}, layers::Ground,
                      "Untagged", sc::Color::white());
    // Half a second for the crate to settle.
    rt.Run(30);
    Shoot();
    EXPECT_EQ(Fx().Showing(EffectKind::Spark), 1);
    EXPECT_EQ(Fx().Showing(EffectKind::Hole), 0);
}

TEST_F(ShotFeedback, AGuardBleedsWithoutAHoleAndTheHudMarksTheHitAndTheKill) {
    sc::GameObject& guard = Guard();
    auto* health = guard.GetComponent<EnemyHealth>();
    ASSERT_TRUE(health);
    Shoot();
    EXPECT_EQ(Fx().Showing(EffectKind::Blood), 1);
    EXPECT_EQ(Fx().Showing(EffectKind::Hole), 0) << "no decal on a guard";
    ASSERT_GT(health->Health, 0) << "the first shot only hurts";
    EXPECT_GT(hud->state.MarkerAlpha(), 0);
    EXPECT_EQ(hud->state.KillAlpha(), 0);

    // Nearly no health is left, so the next hit kills whatever the damage of the player's gun.
    health->Health = 1;
    // Waits out the fire rate in frames. The cast rounds down, and the 2 extra frames make up for
    // it: 0.1 s gives 6 + 2 = 8.
    rt.Run(static_cast<int>(gun->FireRate * 60) + 2);
    Shoot();
    EXPECT_LE(health->Health, 0);
    EXPECT_GT(hud->state.KillAlpha(), 0) << "the killing shot";
    EXPECT_GT(hud->state.ConfirmAlpha(), 0);

    // A second for the markers of the killing shot to fade, so that one seen later could only come
    // from the third shot.
    rt.Run(60);
    const float confirm = hud->state.confirm;
    rt.Run(static_cast<int>(gun->FireRate * 60) + 2);
    Shoot();
    EXPECT_EQ(hud->state.MarkerAlpha(), 0) << "a body already down marks nothing";
    // A newly counted kill would push the value up again; without one it can only stay or fall.
    EXPECT_LE(hud->state.confirm, confirm);
}

TEST_F(ShotFeedback, AGuardsBulletShowsItsMuzzleFlashAndTracerAndHolesAStaticWall) {
    // The wall stands 4 m to the side, so the bullet's path does not cross the player.
    const sc::Vec3 wall = Ahead(6) + Eye().right() * 4;
    content::SolidBox(rt.scene(), nullptr, "Target wall", wall, {3, 3, 0.3f}, {}, layers::Ground, "Wall",
                      sc::Color::white());
    rt.Run(1);
    // The bullet starts 3 m before the wall's centre and flies along z, so it meets the face after
    // 2.85 m.
    const sc::Vec3 from = wall - sc::Vec3(0, 0, 3);
    ASSERT_TRUE(rt.scene().Instantiate("Bullet", from, sc::Quat::LookRotation({0, 0, 1})));
    rt.Run(1);
    EXPECT_EQ(Fx().Showing(EffectKind::MuzzleFlash), 1);
    EXPECT_EQ(Fx().Showing(EffectKind::Tracer), 1);
    // A third of a second for the bullet to reach the wall.
    rt.Run(20);
    EXPECT_EQ(Fx().Showing(EffectKind::Hole), 1);
    EXPECT_EQ(hud->state.Edge(ScreenEdge::Left) + hud->state.Edge(ScreenEdge::Right), 0) << "nobody was hit";
}

}  // namespace
}  // namespace game::test

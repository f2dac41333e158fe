// The grappling hook and the rope, against real walls with physics on: firing and its
// refusals, the head's flight, attaching, climbing and paying out, kicking off, sideways
// steps along the wall, the vault onto a ledge, and letting go.
#include <cmath>
#include <functional>
#include <string>

#include "platform/physics/SpringJoint.h"
#include "platform/render/LineRenderer.h"
#include "tests/player/MovementFixture.h"

namespace game::test {
namespace {

using sc::Vec3;

class Rope : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        // Look sensitivity 3 on both axes: a "Mouse Y" of d/3 pitches the view by d degrees.
        Set(rt.prefs(), keys::SensX, 30.0f);
        Set(rt.prefs(), keys::SensY, 30.0f);
        Floor();
    }

    /// A wall `thickness` deep whose face towards the player (-z) stands at z = `face`.
    void Wall(float face, float height, float width = 40, float thickness = 1, float x = 0) {
        Box("Wall", {x, height, face + thickness / 2}, {width, height, thickness}, "Wall");
    }
    /// Spawns facing +z, casting against walls and floors as in a mission, and lets the
    /// body settle for a moment (or fall, when spawned in the air).
    void Stand(Vec3 at = {0, 1, 0}) {
        Spawn(at);
        player->WallsFloors = sc::LayerMask::Layer(layers::Ground);
        Run(0.25f);
    }
    void Pitch(float degreesUp) {
        script.SetAxis("Mouse Y", degreesUp / 3);
        rt.Frame(kDt);
        script.SetAxis("Mouse Y", 0);
    }
    void PressB() {
        script.PressKey(sc::KeyCode::B);
        rt.Frame(kDt);
    }
    /// Runs until `done` holds or `seconds` pass; whether it held.
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
            if (done()) return true;
            rt.Frame(kDt);
        }
        return done();
    }
    sc::GameObject& Head() { return *player->HookTemplate; }
    Vec3 Anchor() { return player->springObject->transform().position(); }
    sc::SpringJoint& Joint() { return *player->hookspring; }

    /// From the spawn point: fires at the wall ahead `pitch` degrees up, walks in once the
    /// gun is back, and holds the stick forward until the body hangs on the rope.
    void WalkOntoTheRope(float pitch) {
        Pitch(pitch);
        PressB();
        ASSERT_TRUE(player->IsRappelling) << "the hook found the wall";
        Run(0.8f);  // the look is frozen and the body held until the gun comes back
        script.SetAxis("Vertical", 1);
        ASSERT_TRUE(RunUntil([&] { return player->OnRappel; }, 4)) << "attached at the wall";
    }
};

TEST_F(Rope, FiringNeedsTheGroundTheGunDrawnTheLookFreeAndTheHookIn) {
    Wall(6, 60);
    struct Case {
        const char* name;
        Vec3 at;
        std::function<void()> prepare;
        bool fires;
    };
    const Case cases[] = {
        {"on the ground with the gun drawn", {0, 1, 0}, [] {}, true},
        {"in the air", {4, 30, 0}, [] {}, false},
        {"gun holstered", {8, 1, 0}, [&] { player->currentGun->SetActive(false); }, false},
        {"look frozen", {12, 1, 0}, [&] { fpc->canrotate = false; }, false},
        {"hook still retracting", {16, 1, 0}, [&] { player->t_hook = 0.5f; }, false},
        {"nothing within reach", {100, 1, 0}, [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stand(c.at);
        ASSERT_EQ(fpc->Grounded(), c.at.y < 2);
        c.prepare();
        PressB();
        EXPECT_EQ(player->IsRappelling, c.fires);
        EXPECT_EQ(player->IsAction, c.fires) << "the gun goes away for the throw only";
        if (c.fires) {
            EXPECT_FALSE(fpc->canrotate);
            EXPECT_NEAR(player->rappelhitpoint.z, 6, 1e-3f) << "the hit point is on the wall's face";
        }
        Run(0.4f);
        EXPECT_EQ(Head().activeSelf(), c.fires) << "the head leaves 0.33 s after the throw";
        scene().Destroy(*body);
        rt.Frame(kDt);
    }
}

TEST_F(Rope, TheHookFliesToTheWallAndThePlayerClimbsToTheShortestRopeThenPaysOutToTheGround) {
    Wall(6, 15);
    Stand();
    Pitch(30);
    PressB();
    ASSERT_TRUE(player->IsRappelling);
    const Vec3 hit = player->rappelhitpoint;
    EXPECT_GT(hit.y, 4) << "the ray runs from the centre of the view";
    EXPECT_FALSE(Head().activeSelf());

    Run(0.1f);
    PressB();
    EXPECT_TRUE(player->IsRappelling) << "B on the ground before the head is out does nothing";

    Run(0.35f);
    ASSERT_TRUE(Head().activeSelf());
    EXPECT_FLOAT_EQ(player->t_hook, 1);
    EXPECT_LT((Head().transform().position() - hit).magnitude(), 1e-4f);
    const sc::LineRenderer& line = *player->hookrend;
    EXPECT_TRUE(line.enabled());
    EXPECT_LT((line.positions().back() - hit).magnitude(), 1e-4f) << "the rope ends at the head";
    EXPECT_FALSE(player->OnRappel) << "not at the wall yet";

    Run(0.4f);
    script.SetAxis("Vertical", 1);
    ASSERT_TRUE(RunUntil([&] { return player->OnRappel; }, 4));
    EXPECT_LT((Anchor() - (hit + Vec3{0, 1, 0})).magnitude(), 1e-4f) << "the anchor hangs above the hook";
    const float startY = Position().y;

    // Holding the stick forward climbs until the rope is 0.5 m long, and no further.
    Run(4);
    EXPECT_FLOAT_EQ(Joint().maxDistance, 0.5f);
    EXPECT_GT(Position().y, startY + 2);
    EXPECT_FALSE(fpc->Grounded());
    const float topY = Position().y;
    Run(1);
    EXPECT_FLOAT_EQ(Joint().maxDistance, 0.5f);
    EXPECT_NEAR(Position().y, topY, 0.05f) << "the body hangs still at the top";
    EXPECT_LT(Vec3::Distance(Position(), Anchor()), 1.0f);

    // Pulling back pays the rope out until the feet are on the ground; there the rope ends.
    script.SetAxis("Vertical", -1);
    ASSERT_TRUE(RunUntil([&] { return !player->IsRappelling; }, 6));
    EXPECT_TRUE(fpc->Grounded());
    EXPECT_FALSE(player->OnRappel);
    EXPECT_FALSE(Head().activeSelf());
    script.SetAxis("Vertical", 0);
    Run(0.15f);
    EXPECT_EQ(player->t_hook, 0) << "retracted in 0.1 s";
    EXPECT_FALSE(player->hookrend->enabled());
    EXPECT_EQ(player->health, 100) << "no fall damage on the rope";
}

TEST_F(Rope, FiredFromAgainstTheWallTheRopeAttachesOnceTheHeadIsThere) {
    Wall(6, 15);
    Stand({0, 1, 5.55f});
    ASSERT_TRUE(player->Rappel_ForwardDetect->Obstruction);
    Pitch(60);
    PressB();
    ASSERT_TRUE(player->IsRappelling);
    const Vec3 hit = player->rappelhitpoint;
    Run(0.3f);
    EXPECT_FALSE(player->OnRappel) << "the head is still in the hand";
    Run(0.2f);
    ASSERT_TRUE(player->OnRappel);
    EXPECT_LT((Anchor() - (hit + Vec3{0, 1, 0})).magnitude(), 1e-4f) << "the anchor is above the hook, not the hand";
}

TEST_F(Rope, AKickOffInTheAirPushesAwayFromTheWallAndKeepsTheRope) {
    Wall(6, 15);
    Stand();
    WalkOntoTheRope(30);
    Run(1);  // climbing, off the ground
    script.SetAxis("Vertical", 0);
    ASSERT_FALSE(fpc->Grounded());
    ASSERT_TRUE(player->Rappel_ForwardDetect->Obstruction);

    PressB();
    EXPECT_NEAR(Body().velocity().z, -10, 1e-3f) << "straight back from the wall";
    EXPECT_TRUE(player->IsRappelling);
    EXPECT_TRUE(player->OnRappel);
    Run(0.2f);
    EXPECT_LT(Position().z, 5);
    Run(2);
    EXPECT_TRUE(player->OnRappel);
    EXPECT_TRUE(Head().activeSelf());
    EXPECT_GT(Position().z, 5) << "the rope swings the body back to the wall";
}

TEST_F(Rope, SidewaysStepsFollowTheLedgeAndStopWhereItEnds) {
    struct Case {
        const char* name;
        float width;
        float x;
        bool steps;
    };
    // The narrow wall ends 0.3 m either side of the hook: the probe half a metre out finds
    // nothing there.
    const Case cases[] = {{"a long ledge", 40, 0, true}, {"a ledge that ends at the hook", 0.6f, 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wall(6, 15, c.width, 1, c.x);
        Stand({c.x, 1, 0});
        WalkOntoTheRope(30);
        Run(0.5f);
        script.SetAxis("Vertical", 0);
        for (float stick : {1.0f, -1.0f}) {
            SCOPED_TRACE(stick > 0 ? "right" : "left");
            const Vec3 anchor = Anchor(), at = Position();
            script.SetAxis("Horizontal", stick);
            bool walked = false;
            for (int i = 0; i < 30; ++i) {
                rt.Frame(kDt);
                walked = walked || player->RappelWalking;
            }
            script.SetAxis("Horizontal", 0);
            const float moved = Anchor().x - anchor.x;
            if (c.steps) {
                EXPECT_NEAR(moved, stick * 1.5f, 0.2f) << "3 m/s along the wall, to the stick's side";
                EXPECT_NEAR(Position().x - at.x, moved, 0.1f) << "the body goes with the anchor";
                EXPECT_NEAR(Anchor().y, anchor.y, 1e-4f);
            } else {
                EXPECT_EQ(moved, 0);
                EXPECT_NEAR(Position().x, at.x, 0.05f);
            }
            EXPECT_EQ(walked, c.steps);
        }
        EXPECT_TRUE(player->Rappel_Direction_assigned);
        EXPECT_NEAR(std::fabs(player->Rappel_Horizontal_Direction.x), 1, 1e-3f) << "along the face";
        scene().Destroy(*body);
        rt.Frame(kDt);
    }
}

TEST_F(Rope, TheRopeEndsInTheFrameTheVaultOntoTheLedgeEnds) {
    // A parapet 1 m deep: the vault lands on its top with open space ahead.
    Wall(6, 4);
    Stand();
    WalkOntoTheRope(18);
    ASSERT_GT(player->rappelhitpoint.y, 3);
    ASSERT_TRUE(RunUntil([&] { return player->Vaulting; }, 5)) << "climbing up to the top vaults over it";
    int vaultFrames = 0;
    while (player->Vaulting && vaultFrames < 100) {
        EXPECT_TRUE(player->OnRappel) << "the rope holds through the vault";
        rt.Frame(kDt);
        ++vaultFrames;
    }
    EXPECT_FALSE(player->Vaulting);
    EXPECT_FALSE(player->IsRappelling) << "ended in the vault's last frame";
    EXPECT_FALSE(player->OnRappel);
    EXPECT_GT(Position().y, 4) << "on top of the ledge";
}

TEST_F(Rope, AHookBelowTheBodyNeverAttachesAndBOnTheGroundLetsGoOnceItIsOut) {
    Stand();
    Pitch(-60);  // at the floor a metre or so ahead
    PressB();
    ASSERT_TRUE(player->IsRappelling);
    ASSERT_LT(player->rappelhitpoint.y, Position().y);
    Run(1);
    script.SetAxis("Vertical", 1);
    Run(1);
    EXPECT_FALSE(player->OnRappel);
    EXPECT_TRUE(player->IsRappelling) << "the hook stays out";
    script.SetAxis("Vertical", 0);
    PressB();
    EXPECT_FALSE(player->IsRappelling);
    EXPECT_FALSE(Head().activeSelf());
}

TEST_F(Rope, GoingDownBeforeTheHeadLeavesLetsGoSoTheHookFiresAgainAfterARevive) {
    Wall(6, 60);
    Stand();
    PressB();
    ASSERT_TRUE(player->IsRappelling);
    player->TakeDamage(1000);  // down before the 0.33 s launch
    Run(0.5f);
    EXPECT_FALSE(player->IsRappelling);
    EXPECT_FALSE(Head().activeSelf());
    player->Revive();
    Run(1.5f);
    PressB();
    EXPECT_TRUE(player->IsRappelling) << "the hook is not left fired for good";
}

}  // namespace
}  // namespace game::test

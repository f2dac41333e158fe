// Health, the downed state and revive of the local player: damage and the HUD, going down,
// reviving a team-mate and being revived, falling out of the map, flashes and lamp glare,
// the two adrenaline shots and riot-shield hits.
#include <functional>
#include <string>

#include "common/Tags.h"
#include "content/Content.h"
#include "content/HudOverlay.h"
#include "platform/anim/Animator.h"
#include "platform/camshake/CameraShaker.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiBuild.h"
#include "player/PlayerGFX.h"
#include "player/ReviveCollider.h"
#include "tests/player/MovementFixture.h"
#include "tests/player/GadgetAccess.h"

namespace game::test {
namespace {

using sc::Vec3;

// A player on a floor under the mission HUD (health text, overlays' state machine).
class Health : public PlayerWorld {
protected:
    // Both pointers are looked up by tag in SetUp and point at components of the scene, which the
    // fixture does not own.
    sc::Animator* hud = nullptr;
    sc::Text* hpText = nullptr;

    // The HUD is built before Spawn, so it is already in the scene when the player arrives. The
    // closing assertion checks that the player drives the same animator the tests read; otherwise
    // the HUD expectations would be watching the wrong object.
    void SetUp() override {
        PlayerWorld::SetUp();
        Floor();
        sc::GameObject& canvas = sc::CreateCanvas(scene(), "HUD");
        content::BuildPlayerHud(scene(), canvas);
        hud = scene().FindWithTag(tags::CanvasAnim)->GetComponent<sc::Animator>();
        hpText = scene().FindWithTag(tags::CanvasHp)->GetComponent<sc::Text>();
        Spawn();
        Run(0.2f);
        ASSERT_EQ(player->canvasAnims.get(), hud);
    }

    bool Flashed() const { return hud->GetBool("Flashed"); }
    sc::GameObject& Gun() { return *player->currentGun; }
    // Each non-null entry adds 1, because the comparison yields a bool that is promoted to int.
    int Pulses() {
        int n = 0;
        for (auto* r : scene().FindObjectsOfType<ReviveCollider>()) n += r != nullptr;
        return n;
    }
    // One frame has already run when this returns, so the delays tested afterwards count from that
    // frame, not from the call.
    void PressKey(sc::KeyCode key) {
        script.PressKey(key);
        rt.Frame(kDt);
    }
};

// ---- damage and going down ----

TEST_F(Health, HealthOneStaysUpAndZeroGoesDownInTheSameFrame) {
    player->health = 1;
    rt.Frame(kDt);
    EXPECT_FALSE(player->Downed);
    EXPECT_EQ(hpText->text, "1");
    EXPECT_EQ(body->tag(), tags::Player);

    // 5 damage on 1 health would give -4 without the clamp. The hit lands between frames, and the
    // downed state is read after the next one.
    player->TakeDamage(5);
    EXPECT_EQ(player->health, 0) << "health stops at 0";
    rt.Frame(kDt);
    EXPECT_TRUE(player->Downed);
    EXPECT_EQ(hpText->text, "0");
    EXPECT_EQ(body->tag(), tags::DownedPlayer);
    EXPECT_TRUE(body->GetComponent<PlayerGFX>()->Downed) << "the presentation is told at once";
    EXPECT_TRUE(hud->IsInState(3, "DeathVignette"));
    EXPECT_TRUE(player->LeanCamera->IsInState(0, "Die"));
    EXPECT_TRUE(player->IsAction);
    EXPECT_TRUE(Gun().activeSelf()) << "put away 0.3 s later";
    // 0.35 s is just past the 0.3 s after which the gun is put away. The 3 s that follow leave
    // time for a wrongly scheduled draw to show up.
    Run(0.35f);
    EXPECT_FALSE(Gun().activeSelf());
    Run(3);
    EXPECT_FALSE(Gun().activeSelf()) << "no draw follows while down";
    player->TakeDamage(20);
    EXPECT_EQ(player->health, 0) << "a downed player's health stays at 0";
}

TEST_F(Health, ANothingHitStillFlashesStopsTheBodyAndLeavesADeviceView) {
    // The flag is set directly, without launching a drone, since only the way out of the view is
    // under test.
    Gadget<DroneLaunch>(*player).viewing = true;
    Body().SetVelocity({3, 0, 2});
    // Zero damage separates the side effects of a hit from the loss of health: the body stops, the
    // vignette plays and the view closes, yet health stays at 100.
    player->TakeDamage(0);
    EXPECT_EQ(Body().velocity(), Vec3{});
    EXPECT_TRUE(hud->IsInState(2, "RedVignette"));
    EXPECT_FALSE(Gadget<DroneLaunch>(*player).viewing);
    EXPECT_TRUE(player->GadgetsAnim->IsInState(0, "CloseTablet"));
    EXPECT_EQ(player->health, 100);
    Run(0.6f);
    EXPECT_TRUE(Gun().activeSelf()) << "drawn again after leaving the view";
    EXPECT_FALSE(player->IsAction);

    // A hit that downs the player leaves the view without drawing the gun.
    Gadget<MinicamThrow>(*player).viewing = true;
    // 150 is more than the 100 health left. No frame runs before the two checks, so TakeDamage
    // itself has to close the view, and IsAction staying false shows that no draw was begun.
    player->TakeDamage(150);
    EXPECT_FALSE(Gadget<MinicamThrow>(*player).viewing);
    EXPECT_FALSE(player->IsAction);
}

TEST_F(Health, GoingDownCancelsWhatWasPendingAndEndsARunningFlash) {
    Gadget<AdrenalineShot>(*player).slowmoKey = sc::KeyCode::Alpha2;
    PressKey(sc::KeyCode::Alpha2);
    // Slow motion sets in 2 s after the press, so 2.1 s is just past its start. The flash is then
    // added on top, so both effects are running when the player goes down.
    Run(2.1f);
    ASSERT_FLOAT_EQ(rt.time().timeScale, 0.3f);
    player->GetFlashedUnconditionally(3);
    ASSERT_TRUE(Flashed());
    player->TakeDamage(500);
    rt.Frame(kDt);
    EXPECT_FALSE(Flashed());
    EXPECT_FLOAT_EQ(rt.time().timeScale, 1) << "the device does not stay slowed";
    EXPECT_FLOAT_EQ(rt.time().fixedDeltaTime, 0.02f);

    // A flash reaching the downed player blinds it for its full time.
    player->GetFlashedUnconditionally(3);
    // 2.9 s and then 0.2 s bracket the end of the 3 s flash: still blind at 2.9 s, clear at 3.1 s.
    // This also shows that time runs at normal speed again.
    Run(2.9f);
    EXPECT_TRUE(Flashed());
    Run(0.2f);
    EXPECT_FALSE(Flashed());
}

TEST_F(Health, GoingDownWithTheLookFrozenFreesItSoThePlayerCrawlsAndARevivedPlayerDrawsAsUsual) {
    content::RegisterDeviceTemplates(rt);
    struct Case {
        const char* name;
        float x;  // each case on its own stretch of floor
        // Each function must leave fpc->canrotate false. It reads the player member when it is
        // called, not when the table is built, so it acts on the player spawned for its own case.
        std::function<void()> freeze;
    };
    const Case cases[] = {
        {"hook just fired", 0, [&] { script.PressKey(sc::KeyCode::B); rt.Frame(kDt); }},
        {"charge just pressed", 20,
         [&] {
             Gadget<BreachPlacing>(*player).key = sc::KeyCode::Alpha1;
             script.PressKey(sc::KeyCode::Alpha1);
             rt.Frame(kDt);
         }},
        {"drone view opening", 40,
         [&] {
             Gadget<DroneLaunch>(*player).key = sc::KeyCode::Alpha1;
             PressKey(sc::KeyCode::Alpha1);
             Run(1.2f);  // thrown, gun back
             PressKey(sc::KeyCode::Alpha1);
         }},
        {"drone view open", 60,
         [&] {
             Gadget<DroneLaunch>(*player).key = sc::KeyCode::Alpha1;
             PressKey(sc::KeyCode::Alpha1);
             Run(1.2f);
             PressKey(sc::KeyCode::Alpha1);
             Run(0.6f);
             // A failed ASSERT inside a lambda returns from the lambda only. The loop then carries
             // on with this case, and the assertions there still apply.
             ASSERT_TRUE(Gadget<DroneLaunch>(*player).viewing);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A wall 1.5 m ahead: in reach of a charge and of the hook.
        Box("Wall", {c.x, 6, 2}, {6, 6, 1}, "Wall");
        // A new player per case keeps gadget state and pending calls of the last case out of this
        // one. Walls of earlier cases stay standing, which is why the cases lie 20 m apart.
        scene().Destroy(*body);
        Spawn({c.x, 1, 0});
        // This belongs to the player object, so it has to be set again after each Spawn.
        player->WallsFloors = sc::LayerMask::Layer(layers::Ground);
        Run(0.3f);
        ASSERT_TRUE(player->Grounded());
        c.freeze();
        // Without this precondition the later check that the look is free would pass even if the
        // case had frozen nothing.
        ASSERT_FALSE(fpc->canrotate) << "the look is frozen";
        player->TakeDamage(500);
        rt.Frame(kDt);
        ASSERT_TRUE(player->Downed);
        EXPECT_TRUE(fpc->canrotate);
        EXPECT_FALSE(Body().isKinematic);
        // The start is measured after the downing, and the crawl goes backwards because the wall
        // stands ahead. A negative axis lowers z, hence the "less than" below.
        const float z = Position().z;
        script.SetAxis("Vertical", -1);
        Run(1);
        // The scripted input outlives the player, so an axis left at -1 would push the player of
        // the next case as well.
        script.SetAxis("Vertical", 0);
        EXPECT_LT(Position().z, z - 0.1f) << "the downed player crawls";
        Run(2);
        EXPECT_FALSE(Gun().activeSelf()) << "no draw while down";
        player->Revive();
        rt.Frame(kDt);
        EXPECT_TRUE(Gun().activeSelf());
        EXPECT_TRUE(fpc->canrotate);
        EXPECT_FALSE(player->IsAction);
    }
}

TEST_F(Health, WhatEndsByItselfWhileDownLeavesTheHandsEmpty) {
    struct Case {
        const char* name;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"riot shield up", [&] {
             Gadget<RiotShieldCarry>(*player).key = sc::KeyCode::Alpha1;
             PressKey(sc::KeyCode::Alpha1);
             // One second lets the shield come up before the hit, so the case starts from a shield
             // that is really in use.
             Run(1);
             ASSERT_TRUE(Gadget<RiotShieldCarry>(*player).on);
         }},
        {"thermal vision running out", [&] {
             Gadget<ThermalGoggles>(*player).key = sc::KeyCode::Alpha1;
             // With 1.5 s left, 0.6 s pass before the hit and 2 s after it. The total of 2.6 s is
             // past the limit, so the goggles run out while the player is down rather than before.
             Gadget<ThermalGoggles>(*player).secondsLeft = 1.5f;
             PressKey(sc::KeyCode::Alpha1);
             Run(0.6f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The goggles case must not inherit a shield or a downed state from the first case.
        scene().Destroy(*body);
        Spawn();
        Run(0.2f);
        c.start();
        player->TakeDamage(500);
        Run(2);
        ASSERT_TRUE(player->Downed);
        EXPECT_FALSE(Gadget<RiotShieldCarry>(*player).on);
        EXPECT_FALSE(Gadget<ThermalGoggles>(*player).on);
        EXPECT_FALSE(player->Gadgets->activeSelf()) << "no gadget rig in a downed player's view";
        EXPECT_FALSE(Gun().activeSelf());
        player->Revive();
        // No frame runs after Revive, so the call itself has to bring the gun back.
        EXPECT_TRUE(Gun().activeSelf());
    }
}

// ---- revive ----

TEST_F(Health, ARevivedPlayerHasThirtyWhateverItsClassAndIsUpAgain) {
    // Starting at 120 rather than 100 shows that the 30 given by a revive does not depend on the
    // health the player had before.
    player->health = 120;
    player->TakeDamage(200);
    Run(0.5f);
    ASSERT_TRUE(player->Downed);
    player->Revive();
    EXPECT_EQ(player->health, 30);
    EXPECT_FALSE(player->Downed);
    EXPECT_FALSE(player->IsAction);
    EXPECT_TRUE(Gun().activeSelf());
    EXPECT_EQ(body->tag(), tags::Player);
    EXPECT_FALSE(body->GetComponent<PlayerGFX>()->Downed);
    // Health, tag and flags are checked straight after Revive, while the animator states and the
    // HUD text are given 0.6 s to follow.
    Run(0.6f);
    EXPECT_TRUE(hud->IsInState(3, "DeathVignetteIdle"));
    EXPECT_TRUE(player->LeanCamera->IsInState(0, "Lean"));
    EXPECT_EQ(hpText->text, "30");
}

TEST_F(Health, UnderTwoSecondsInReachRevivesNothingAndSpendsNothing) {
    // The mate is a bare object with the downed tag, put into the sensor's list by hand. It has no
    // Player to revive, so this test looks only at the reviver: its timer, its stock of revives
    // and the pulse.
    sc::GameObject& mate = scene().CreateObject("DownedMate");
    mate.SetTag(tags::DownedPlayer);
    DetectObstruction& reach = *player->detectRevive;
    reach.AddObject(mate);
    rt.Frame(kDt);
    EXPECT_TRUE(player->Reviving);
    EXPECT_FALSE(Gun().activeSelf()) << "hidden at once";
    EXPECT_TRUE(player->GadgetsAnim->IsInState(0, "Revive"));
    // Together with the frame above this stays under the 2 s a revive takes, so taking the mate
    // out of reach counts as an abort.
    Run(1.8f);
    reach.RemoveObject(mate);
    rt.Frame(kDt);
    EXPECT_FALSE(player->Reviving);
    // The timer has to fall back to 0, or the next attempt would need only the remaining fraction
    // of a second.
    EXPECT_EQ(player->reviveTimer, 0);
    EXPECT_EQ(player->Revives, 1);
    EXPECT_TRUE(Gun().activeSelf()) << "an abort draws the gun at once";
    EXPECT_EQ(Pulses(), 0);

    // A second attempt runs its full length: after 2.1 s the one revive is spent and a single
    // pulse exists.
    reach.AddObject(mate);
    Run(2.1f);
    EXPECT_EQ(player->Revives, 0);
    EXPECT_FALSE(player->Reviving);
    ASSERT_EQ(Pulses(), 1);
    ReviveCollider* pulse = scene().FindObjectOfType<ReviveCollider>();
    const Vec3 ahead = Position() + body->transform().forward();
    EXPECT_NEAR((pulse->transform().position() - ahead).magnitude(), 0, 0.05f) << "one metre ahead";
    // This is 3.3 s after the start. The pulse appeared at about 2 s and lives 1 s, so both its
    // end and the drawing of the gun at 3 s have passed.
    Run(1.2f);
    EXPECT_EQ(Pulses(), 0) << "the pulse lives 1 s";
    EXPECT_TRUE(Gun().activeSelf()) << "drawn 3 s after the start";

    // No revives left: standing by a downed team-mate does nothing.
    Run(1);
    EXPECT_FALSE(player->Reviving);
    EXPECT_FALSE(player->IsAction);
    EXPECT_EQ(Pulses(), 0);
}

TEST_F(Health, AReviverWhoGoesDownMidReviveRevivesNoOne) {
    sc::GameObject& mate = scene().CreateObject("DownedMate");
    mate.SetTag(tags::DownedPlayer);
    player->detectRevive->AddObject(mate);
    Run(1);
    ASSERT_TRUE(player->Reviving);
    player->TakeDamage(500);
    // With the 1 s before the hit this makes 3 s, and the mate is still listed. A revive that went
    // on through the downing would have spent its charge and sent its pulse by now.
    Run(2);
    EXPECT_TRUE(player->Downed);
    EXPECT_FALSE(player->Reviving);
    EXPECT_EQ(player->Revives, 1);
    EXPECT_EQ(Pulses(), 0);
}

TEST_F(Health, AChargeWhoseDetonationTheDowningCutOffIsSetOffAfterTheRevive) {
    content::RegisterGadgetTemplates(rt);
    Box("Wall", {0, 4, 2}, {4, 4, 1}, "Wall");
    player->WallsFloors = sc::LayerMask::Layer(layers::Ground);
    Gadget<BreachPlacing>(*player).key = sc::KeyCode::Alpha1;
    // A single charge makes the bookkeeping visible: the amount is still 1 after placing and drops
    // to 0 only once the charge is set off.
    Gadget<BreachPlacing>(*player).amount = 1;
    PressKey(sc::KeyCode::Alpha1);
    Run(1.5f);
    sc::GameObject* charge = scene().Find("BreachCharge");
    ASSERT_NE(charge, nullptr);
    ASSERT_TRUE(Gadget<BreachPlacing>(*player).ChargePlaced());
    PressKey(sc::KeyCode::Alpha1);  // set off 0.3 s later ...
    player->TakeDamage(500);        // ... but the player goes down first
    // One second is well past the 0.3 s delay, so a detonation that was still pending would have
    // removed the charge by now.
    Run(1);
    EXPECT_NE(scene().Find("BreachCharge"), nullptr) << "still on the wall";
    EXPECT_EQ(Gadget<BreachPlacing>(*player).amount, 1);
    EXPECT_TRUE(Gadget<BreachPlacing>(*player).ChargePlaced()) << "still the player's to set off";

    player->Revive();
    Run(0.2f);
    // The same key sets off the charge placed before the downing, because ChargePlaced still
    // holds. 0.5 s then covers the 0.3 s delay.
    PressKey(sc::KeyCode::Alpha1);
    Run(0.5f);
    EXPECT_EQ(scene().Find("BreachCharge"), nullptr) << "set off";
    EXPECT_EQ(Gadget<BreachPlacing>(*player).amount, 0);
    EXPECT_FALSE(Gadget<BreachPlacing>(*player).ChargePlaced());
}

TEST_F(Health, AReviverPulseRevivesTheDownedBodyItLists) {
    // Another body of this device goes down away from the reviver, then is brought in front
    // of it: a body is listed when it enters the sensor already down.
    Player& reviver = *player;
    // Spawn points player at the new body, so the reference to the reviver has to be taken before
    // this call and the one to the downed player after it.
    Spawn({10, 1, 0});
    Player& downed = *player;
    Run(0.2f);
    downed.TakeDamage(500);
    Run(0.2f);
    ASSERT_TRUE(downed.Downed);
    downed.PlaceBody({0, 1, 1.6f}, sc::Quat::identity());
    // The sensor needs a few physics steps to notice the body. Nothing is added to its list by
    // hand here, unlike in the tests with a bare mate.
    Run(0.1f);
    ASSERT_TRUE(reviver.detectRevive->Obstruction);
    // The revive is paid for when the pulse is sent at about 2 s, but the downed player is up only
    // once the pulse reaches it, hence the further 0.3 s before the last checks.
    Run(2.1f);
    EXPECT_EQ(reviver.Revives, 0);
    Run(0.3f);
    EXPECT_FALSE(downed.Downed);
    EXPECT_EQ(downed.health, 30);
}

// ---- out of bounds ----

TEST_F(Health, OutOfBoundsDownsThePlayerAtItsLastGroundedPositionAtRest) {
    // The player has to stand for a moment so that a grounded position is recorded; it should lie
    // near the spawn height of 1.
    Run(0.3f);
    const Vec3 stood = player->lastGroundedPos;
    ASSERT_NEAR(stood.y, 1, 0.1f);
    Body().Teleport({40, -50, 3}, sc::Quat::identity());
    // A falling speed is given on purpose, so that the check for zero velocity proves the body was
    // stopped and not merely moved. Position and velocity are read before a frame runs, the downed
    // state after one.
    Body().SetVelocity({0, -20, 0});
    player->DieOutOfBounds();
    EXPECT_EQ(Position(), stood);
    EXPECT_EQ(Body().velocity(), Vec3{});
    rt.Frame(kDt);
    EXPECT_TRUE(player->Downed);
}

// This uses the base fixture, without the floor that Health::SetUp lays. The player starts 30 m up
// and gets a single frame, so no grounded position is ever recorded.
TEST_F(PlayerWorld, OutOfBoundsBeforeEverStandingPutsTheBodyAtTheOrigin) {
    Spawn({5, 30, 5});
    rt.Frame(kDt);
    player->DieOutOfBounds();
    EXPECT_EQ(Position(), Vec3{});
}

// ---- flashes and glare ----

TEST_F(Health, EachFlashEndsOnItsOwnScheduleAndOnlyASeenFlashBangBlinds) {
    player->GetFlashed(3);
    EXPECT_FALSE(Flashed()) << "the flash sensor does not see it";
    // The same call is repeated with only the sensor changed, so the sensor alone decides whether
    // the flash blinds.
    SetSensor(*player->flash_detect, true);
    player->GetFlashed(3);
    EXPECT_TRUE(Flashed());
    EXPECT_TRUE(hud->IsInState(0, "Flashed"));
    Run(2);
    // The second flash comes at 2 s. The end is checked between 2.9 s and 3.1 s, on the schedule
    // of the first; if the second restarted the time, the player would stay blind until 5 s.
    player->GetFlashed(3);
    Run(0.9f);
    EXPECT_TRUE(Flashed());
    Run(0.2f);
    EXPECT_FALSE(Flashed()) << "3 s after the first, not after the second";
}

TEST_F(Health, LampGlareNeedsALampInTheSensorAndAClearLineFromTheCamera) {
    player->WallsFloors = sc::LayerMask::Layer(layers::Ground);
    sc::GameObject& lamp = scene().CreateObject("Lamp");
    lamp.SetTag(tags::LampTrap);
    lamp.transform().localPosition = {0, 1.6f, 5};
    player->flash_lamp_detect->AddObject(lamp);
    rt.Frame(kDt);
    EXPECT_TRUE(hud->GetBool("FlashHalf"));

    // The wall stands at z = 3, between the camera and the lamp at z = 5. The lamp is still in the
    // sensor's list, so only the blocked line can end the glare.
    Box("Wall", {0, 3, 3}, {4, 3, 0.3f});
    Run(0.1f);
    EXPECT_FALSE(hud->GetBool("FlashHalf"));

    // The lamp leaves the list and the wall goes before the next frame runs. The line is clear
    // again, so only the empty sensor can keep the glare off.
    player->flash_lamp_detect->RemoveObject(lamp);
    scene().Destroy(*scene().Find("Wall"));
    Run(0.1f);
    EXPECT_FALSE(hud->GetBool("FlashHalf"));
}

// ---- adrenaline ----

struct HealthShotCase {
    // Health at the press, and health once the shot has taken effect.
    int before, after;
};

TEST_F(Health, TheHealthShotGivesSeventyUpToFiftyAndThirtyAboveAndASpeedBoost) {
    Gadget<AdrenalineShot>(*player).key = sc::KeyCode::Alpha1;
    // The two values sit on either side of the limit: 50 + 70 = 120, while 51 + 30 = 81. The first
    // result also shows that a shot may lift health above 100.
    for (const HealthShotCase c : {HealthShotCase{50, 120}, {51, 81}}) {
        SCOPED_TRACE(c.before);
        player->health = c.before;
        const int shots = Gadget<AdrenalineShot>(*player).amount;
        PressKey(sc::KeyCode::Alpha1);
        EXPECT_EQ(Gadget<AdrenalineShot>(*player).amount, shots - 1);
        EXPECT_TRUE(Gadget<AdrenalineShot>(*player).speedBoost);
        EXPECT_TRUE(player->GadgetsAnim->IsInState(0, "Adrenaline"));
        // The boost and the spent shot show at once, but the health comes later, within the 0.55 s
        // run next.
        EXPECT_EQ(player->health, c.before);
        Run(0.55f);
        EXPECT_EQ(player->health, c.after);
        Run(Gadget<AdrenalineShot>(*player).duration);
        EXPECT_FALSE(Gadget<AdrenalineShot>(*player).speedBoost);
        // A pause before the next press, so the shots do not overlap.
        Run(0.5f);
    }
    PressKey(sc::KeyCode::Alpha1);
    EXPECT_FALSE(Gadget<AdrenalineShot>(*player).speedBoost) << "no shots left";
}

TEST_F(Health, AHealthShotCutShortByGoingDownEndsItsBoostAndWorksAgainAfterARevive) {
    struct Case {
        const char* name;
        // The two values lie on either side of the moment the health is given: 0.3 s is before it,
        // 2 s is after it but still within the boost.
        float downAfter;  // seconds after the press
    };
    const Case cases[] = {
        {"down before the shot takes", 0.3f},
        {"down during the boost", 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene().Destroy(*body);
        Spawn();
        Run(0.2f);
        Gadget<AdrenalineShot>(*player).key = sc::KeyCode::Alpha1;
        // One shot is cut short and the other is taken after the revive, so an amount of 0 at the
        // end proves that both were used.
        Gadget<AdrenalineShot>(*player).amount = 2;
        PressKey(sc::KeyCode::Alpha1);
        Run(c.downAfter);
        ASSERT_TRUE(Gadget<AdrenalineShot>(*player).speedBoost);
        player->TakeDamage(1000);
        rt.Frame(kDt);
        ASSERT_TRUE(player->Downed);
        EXPECT_FALSE(Gadget<AdrenalineShot>(*player).speedBoost) << "the boost ends with the downing";
        player->Revive();
        // This outlasts the whole duration of the first shot, so anything it left scheduled would
        // have fired before the speed is compared.
        Run(Gadget<AdrenalineShot>(*player).duration + 1);
        EXPECT_FLOAT_EQ(player->currentSpeed, player->default_speed) << "no boost left over";

        PressKey(sc::KeyCode::Alpha1);
        EXPECT_EQ(Gadget<AdrenalineShot>(*player).amount, 0) << "the second shot is taken";
        EXPECT_TRUE(Gadget<AdrenalineShot>(*player).speedBoost);
        Run(0.55f);
        // The revive leaves 30, which is in the range up to 50, so the shot gives 70: 30 + 70 =
        // 100.
        EXPECT_EQ(player->health, 100) << "30 from the revive, 70 from the shot";
        EXPECT_FLOAT_EQ(player->currentSpeed, player->default_speed * 1.3f);
        Run(Gadget<AdrenalineShot>(*player).duration);
        EXPECT_FALSE(Gadget<AdrenalineShot>(*player).speedBoost) << "and ends on time";
    }
}

TEST_F(Health, SlowMotionStretchesScheduledCallsByOneOverPointThreeOnThisDeviceOnly) {
    // A second device with its own player plays on at normal speed.
    sc::Runtime other;
    content::RegisterPlayerTemplate(other);
    // The second runtime shares nothing set up by the fixture, so it needs its own template,
    // layers and scene before a player can be placed in it.
    other.RegisterScene(0, "Other", [](sc::Scene& s) { layers::Setup(s); });
    other.LoadScene(0);
    other.scene().Instantiate(content::kPlayerTemplate, {0, 1, 0}, sc::Quat::identity());

    Gadget<AdrenalineShot>(*player).slowmoKey = sc::KeyCode::Alpha2;
    sc::GameObject* screen = Gadget<AdrenalineShot>(*player).slowmoScreen.get();
    ASSERT_TRUE(screen);
    PressKey(sc::KeyCode::Alpha2);
    EXPECT_EQ(Gadget<AdrenalineShot>(*player).slowmoAmount, 1);
    EXPECT_TRUE(Gadget<AdrenalineShot>(*player).slowmo);
    // This adds up the frame time passed in, which is real time. It keeps its pace while game time
    // is slowed.
    double real = 0;
    // The limit of 5 s ends the loop if slow motion never starts, so the test fails at the check
    // below instead of hanging.
    while (rt.time().timeScale == 1 && real < 5) {
        rt.Frame(kDt);
        other.Frame(kDt);
        real += kDt;
    }
    EXPECT_NEAR(real, 2, 0.05);
    // The physics step shrinks with the time scale: 0.02 * 0.3 = 0.006. The number of physics
    // steps per real second therefore stays the same.
    EXPECT_FLOAT_EQ(rt.time().fixedDeltaTime, 0.006f);
    EXPECT_TRUE(screen->activeSelf());
    const double started = real;
    while (Gadget<AdrenalineShot>(*player).slowmo && real < 20) {
        rt.Frame(kDt);
        other.Frame(kDt);
        real += kDt;
        EXPECT_FLOAT_EQ(other.time().timeScale, 1);
    }
    // 1.2 s of game time at a scale of 0.3 take 1.2 / 0.3 = 4 s of real time.
    EXPECT_NEAR(real - started, 1.2 / 0.3, 0.05) << "1.2 s of game time";
    EXPECT_FLOAT_EQ(rt.time().timeScale, 1);
    EXPECT_FLOAT_EQ(rt.time().fixedDeltaTime, 0.02f);
    EXPECT_FALSE(screen->activeSelf());
}

// ---- riot shield ----

TEST_F(Health, AShieldHitShakesTheViewAndCostsOneShieldPoint) {
    Gadget<RiotShieldCarry>(*player).hp = 100;
    Gadget<RiotShieldCarry>(*player).Hit();
    EXPECT_FLOAT_EQ(Gadget<RiotShieldCarry>(*player).hp, 99);
    // This has to be an ASSERT, because the lines below index the first element, which would be
    // out of range if no shake had started.
    ASSERT_EQ(player->camshake->shakeInstances().size(), 1u);
    EXPECT_FLOAT_EQ(player->camshake->shakeInstances()[0].magnitude, 1);
    EXPECT_FLOAT_EQ(player->camshake->shakeInstances()[0].roughness, 3);
}

}  // namespace
}  // namespace game::test

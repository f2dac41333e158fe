// Movement and traversal of the local player: drive forces, the speed rule, fall damage,
// the vault and its capsule, leaning and footsteps.
#include <cmath>
#include <string>
#include <vector>

#include "frontend/SoundManager.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/camshake/CameraShaker.h"
#include "tests/player/MovementFixture.h"
#include "tests/player/GadgetAccess.h"

namespace game::test {
namespace {

using sc::Vec3;

// ---- drive forces ----

class Drive : public PlayerWorld {
protected:
    /// Mean body-local velocity while the stick is held, once it has settled. Forces are
    /// added per frame and applied per physics step, so the velocity ripples with the
    /// beat of the two; the mean is taken over whole beats (six frames, five steps).
    Vec3 MeanVelocity(float horizontal, float vertical) {
        // Moves 15 m along x before each spawn, so the first run stands at -285 and none starts
        // where an earlier one stood. The floor reaches from -500 to 500.
        Spawn({nextX_ += 15, 1, 0});
        Run(0.25f);  // settle on the floor
        script.SetAxis("Horizontal", horizontal);
        script.SetAxis("Vertical", vertical);
        // Lets the body reach its steady speed. The next 0.6 s are the ones measured: 36 frames,
        // which is six whole beats.
        Run(0.6f);
        const Vec3 from = Position();
        Run(0.6f);
        // Distance over time gives the mean. Turning it into body axes makes x the sideways and z
        // the forward speed.
        const Vec3 v = body->transform().InverseTransformDirection(Position() - from) / 0.6f;
        // Centres the stick, so that the next run settles on the floor without being driven.
        script.ReleaseAll();
        scene().Destroy(*body);
        rt.Frame(kDt);
        return v;
    }
    void SetUp() override {
        // Must come first: it loads the scene in which the floor is created.
        PlayerWorld::SetUp();
        Floor();
    }

private:
    float nextX_ = -300;
};

TEST_F(Drive, TheStickIsNormalisedAndEachAxisDrivesAtItsOwnRate) {
    // Full forward speed serves as the unit, so the cases check ratios and hold whatever the
    // absolute speed is.
    const float forward = MeanVelocity(0, 1).z;
    // At a speed of 0 the expected values and tolerances below would shrink to 0 as well, and a
    // body that never moves would pass.
    ASSERT_GT(forward, 1.0f);
    // The stick (1, 1) has length 1.414 and is cut to (0.707, 0.707). Sideways at half rate then
    // gives about 0.354 of the forward speed.
    const float d = 1 / std::sqrt(2.0f);
    struct Case { const char* name; float h, v; float right, ahead; };  // in units of `forward`
    const Case cases[] = {
        {"full diagonal: length 1, sideways at half the forward rate", 1, 1, 0.5f * d, d},
        {"back and left: the backward rate is half the forward one", -1, -1, -0.5f * d, -0.5f * d},
        {"sideways alone", 1, 0, 0.5f, 0},
        {"half deflection is not scaled up", 0, 0.5f, 0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 v = MeanVelocity(c.h, c.v);
        EXPECT_NEAR(v.x, c.right * forward, 0.02f * forward);
        EXPECT_NEAR(v.z, c.ahead * forward, 0.02f * forward);
    }
}

TEST_F(Drive, ADeflectionOfATenthOrLessDrivesNothingOnThatAxis) {
    struct Case { float h, v; bool movesRight, movesAhead; };
    // The limit itself counts as idle: 0.1 drives nothing, 0.11 does. In the fifth case full
    // forward does not carry the sideways tenth over the limit, so the axes are judged separately.
    const Case cases[] = {
        {0.1f, 0, false, false}, {-0.1f, 0, false, false}, {0, 0.1f, false, false},
        {0, -0.1f, false, false}, {0.1f, 1, false, true},  {0.11f, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stick " + std::to_string(c.h) + ", " + std::to_string(c.v));
        const Vec3 v = MeanVelocity(c.h, c.v);
        EXPECT_EQ(std::fabs(v.x) > 0.01f, c.movesRight) << v.x;
        EXPECT_EQ(std::fabs(v.z) > 0.01f, c.movesAhead) << v.z;
    }
}

TEST_F(Drive, NothingDrivesTheBodyInTheAirOrOnTheRope) {
    struct Case { const char* name; bool onFloor; bool onRope; };
    // The rope case reports ground, so it is the rope and not a lack of footing that must stop the
    // drive.
    const Case cases[] = {{"airborne", false, false}, {"on the rope", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spawn({0, 500, 0});
        player->OnRappel = c.onRope;
        SetGrounded(c.onFloor);
        // The body's own gravity and the player's extra force are both switched off, leaving the
        // stick as the thing under test.
        Body().useGravity = false;
        player->gravityForce = 0;
        script.SetAxis("Vertical", 1);
        Run(0.5f);
        EXPECT_NEAR(LocalVelocity().z, 0, 1e-4f);
        script.ReleaseAll();
        scene().Destroy(*body);
        rt.Frame(kDt);
    }
}

// ---- speed rule ----

TEST_F(PlayerWorld, EachSpeedRuleOverridesTheOnesBeforeIt) {
    Spawn();
    rt.Frame(kDt);
    // The unboosted speed, from which the expected value of each case is worked out.
    const float base = player->default_speed;
    ASSERT_GT(base, 0);
    struct Case { const char* name; bool adrenaline, aiming, gunEnabled, slowed, downed; float share; };
    // A later rule replaces the share instead of multiplying it: aiming under adrenaline is 1/3,
    // not 1.3/3, and wire while aiming is 1/4, not 1/12.
    const Case cases[] = {
        {"nothing", false, false, true, false, false, 1},
        {"adrenaline", true, false, true, false, false, 1.3f},
        {"aiming under adrenaline", true, true, true, false, false, 1.0f / 3},
        {"an aiming gun that is switched off", false, true, false, false, false, 1},
        {"barbed wire while aiming", false, true, true, true, false, 0.25f},
        {"downed, whatever else holds", true, true, true, true, true, 1.0f / 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One player serves all cases, so every flag is written each time and none is left over
        // from the case before.
        Gadget<AdrenalineShot>(*player).speedBoost = c.adrenaline;
        gun->Aiming = c.aiming;
        gun->SetEnabled(c.gunEnabled);
        player->Slowed = c.slowed;
        player->Downed = c.downed;
        rt.Frame(kDt);
        EXPECT_FLOAT_EQ(player->currentSpeed, base * c.share);
        // The base must stay untouched. If a rule wrote into it, shares would pile up from frame
        // to frame.
        EXPECT_FLOAT_EQ(player->default_speed, base);
    }
}

// ---- fall damage and the last grounded position ----

TEST_F(PlayerWorld, FallDamageIsSeventyPerSecondOfAirTimeBeyondEightTenths) {
    // Frame times that add up exactly; the landing frame counts as air time too.
    struct Case { float dt; int airFrames; int damage; };
    // The damage counts the whole air time once it passes 0.8 s, not just the excess: 1.0 s costs
    // 70 * 1.0 = 70, and 1.5 s costs 105. Exactly 0.8 s is still free.
    const Case cases[] = {
        {0.4f, 1, 0},     // 0.8 s: nothing
        {0.25f, 2, 0},    // 0.75 s
        {0.25f, 3, 70},   // 1.0 s
        {0.25f, 5, 105},  // 1.5 s
        {0.75f, 1, 105},  // 1.5 s in two frames
    };
    Spawn({0, 500, 0});
    Body().useGravity = false;
    player->gravityForce = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.airFrames + 1) + " frames of " + std::to_string(c.dt) + " s");
        // High enough that no case reaches zero, where the clamp would hide part of the damage.
        player->health = 1000;
        // A grounded frame first, so the timer starts from zero whatever the last case left.
        SetGrounded(true);
        rt.Frame(c.dt);
        SetGrounded(false);
        for (int i = 0; i < c.airFrames; ++i) rt.Frame(c.dt);
        EXPECT_EQ(player->health, 1000) << "no damage before the landing";
        SetGrounded(true);
        rt.Frame(c.dt);
        EXPECT_EQ(player->health, 1000 - c.damage);
        rt.Frame(c.dt);
        EXPECT_EQ(player->health, 1000 - c.damage) << "the timer starts again on the ground";
    }
}

TEST_F(PlayerWorld, TheRopeAndTheVaultHoldTheFallTimerAtZero) {
    Spawn({0, 500, 0});
    Body().useGravity = false;
    SetGrounded(false);
    player->IsRappelling = true;
    // Two seconds is far beyond the 0.8 s limit, so a running timer could not go unnoticed.
    Run(2);
    EXPECT_EQ(player->fallDamageTimer, 0);
    player->IsRappelling = false;
    Run(0.5f);
    // Off the rope the same airborne body is timed again: 0.5 s of frames, with a little slack.
    EXPECT_GT(player->fallDamageTimer, 0.4f);
}

TEST_F(PlayerWorld, HealthStopsAtZero) {
    Spawn();
    player->health = 30;
    // Plain subtraction would give -470.
    player->TakeDamage(500);
    EXPECT_EQ(player->health, 0);
}

TEST_F(PlayerWorld, TheLastGroundedPositionIsSampledInTheFirstGroundedFrameThenEveryTwoSeconds) {
    Spawn({3, 500, 4});
    Body().useGravity = false;
    player->gravityForce = 0;
    rt.Frame(kDt);
    EXPECT_EQ(player->lastGroundedPos, Vec3::zero()) << "the origin until the body has stood";
    SetGrounded(true);
    rt.Frame(kDt);
    const Vec3 first = Position();
    EXPECT_EQ(player->lastGroundedPos, first);
    // Moved right after the first sample, so a sample taken too early would show the new place.
    body->transform().SetPosition({10, 500, 10});
    Run(1.9f);
    EXPECT_EQ(player->lastGroundedPos, first);
    // Brings the time since the first sample to about 2.1 s, just past the interval. The body
    // hangs still, so its position now is the one sampled.
    Run(0.2f);
    EXPECT_EQ(player->lastGroundedPos, Position());
}

TEST_F(PlayerWorld, ALongFallOntoTheFloorHurtsAndAShortOneDoesNot) {
    Floor();
    struct Case { float dropHeight; int minDamage, maxDamage; };
    // At 70 per second, 70 to 210 stands for an air time of 1 to 3 s. A range is used because the
    // real fall decides the exact time.
    const Case cases[] = {{0, 0, 0}, {2, 0, 0}, {25, 70, 210}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("drop of " + std::to_string(c.dropHeight) + " m");
        // The origin stands 1 m above the floor, so the drop height is added to 1.
        Spawn({x += 20, 1 + c.dropHeight, 0});
        player->health = 1000;
        Run(4);
        EXPECT_TRUE(fpc->Grounded());
        EXPECT_GE(1000 - player->health, c.minDamage);
        EXPECT_LE(1000 - player->health, c.maxDamage);
        EXPECT_NEAR(player->lastGroundedPos.y, 1, 0.1f) << "sampled where it stands";
        scene().Destroy(*body);
        rt.Frame(kDt);
    }
}

// ---- vault ----

TEST_F(PlayerWorld, WalkingIntoALowObstacleVaultsOntoItAndATallOneStopsTheBody) {
    Floor();
    struct Case { float height; bool vaults; };
    const Case cases[] = {{1.0f, true}, {2.5f, false}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("obstacle of " + std::to_string(c.height) + " m");
        x += 20;
        // Its face 1.5 m ahead of the body, 2 m deep.
        sc::GameObject& box = Box("Obstacle", {x, c.height, 2.5f}, {3, c.height, 2}, "Wall");
        Spawn({x, 1, 0});
        Run(0.25f);
        script.SetAxis("Vertical", 1);
        bool vaulted = false;
        // One second of walking, enough to reach the face 1.5 m ahead.
        for (int i = 0; i < 60; ++i) {
            rt.Frame(kDt);
            if (player->Vaulting && vaulted) {  // from the vault's second frame on
                EXPECT_TRUE(Body().isKinematic);
                EXPECT_EQ(player->cc->height, 0.5f);
            }
            // Updated after the check above, so the frame that starts the vault is skipped there.
            // It also remembers a vault that has ended by the time the loop does.
            vaulted = vaulted || player->Vaulting;
        }
        EXPECT_EQ(vaulted, c.vaults);
        if (c.vaults) {
            EXPECT_GT(Position().z, 1.5f);
            // The origin sits 1 m above whatever the body stands on, here the top of the obstacle.
            EXPECT_NEAR(Position().y, c.height + 1, 0.1f) << "standing on top";
        } else {
            EXPECT_LT(Position().z, 1.5f);
        }
        script.ReleaseAll();
        scene().Destroy(*body);
        scene().Destroy(box);
        rt.Frame(kDt);
    }
}

TEST_F(PlayerWorld, AVaultMovesTheBodyStraightToTheLandingPointInVaultTime) {
    Spawn({0, 500, 0});
    // The obstacle sensor is set by hand, so the vault starts without any real obstacle or
    // contact.
    SetSensor(*player->vault_obs, true);
    script.SetAxis("Vertical", 1);
    rt.Frame(kDt);
    ASSERT_TRUE(player->Vaulting);
    const Vec3 from = player->playerpos, to = player->currentposref;
    // The landing point lies 1.1 m up and 1.3 m ahead, about 1.70 m away in a straight line.
    EXPECT_NEAR((to - from).magnitude(), (Vec3{0, 1.1f, 1.3f}).magnitude(), 1e-4f);
    // The stick stays forward, so a sensor still reporting could start another vault after this
    // one.
    SetSensor(*player->vault_obs, false);
    // The frame that started the vault already counts. The bound of 100 ends the loop should the
    // vault never finish.
    int frames = 1;
    while (player->Vaulting && frames < 100) {
        rt.Frame(kDt);
        ++frames;
        // Asked again after the frame, because the last one resets t_vault to 0 and the formula
        // would then expect the starting point.
        if (player->Vaulting) {
            const float t = player->t_vault;
            const Vec3 expected = from + (to - from) * t;
            EXPECT_NEAR((Position() - expected).magnitude(), 0, 1e-4f);
        }
    }
    EXPECT_NEAR(frames * kDt, player->vault_time, 2 * kDt);
    EXPECT_NEAR((Position() - to).magnitude(), 0, 1e-4f) << "a step past the end clamps at the landing point";
    EXPECT_EQ(player->t_vault, 0);
}

TEST_F(PlayerWorld, AVaultTimeThatIsNotPositiveLandsInTheFirstFrameInsteadOfNeverEnding) {
    for (float t : {0.0f, -1.0f}) {
        SCOPED_TRACE(t);
        Spawn({0, 500, 0});
        player->vault_time = t;
        SetSensor(*player->vault_obs, true);
        script.SetAxis("Vertical", 1);
        rt.Frame(kDt);
        EXPECT_FALSE(player->Vaulting);
        // Vaulting is false both after a finished vault and without one. Standing at the landing
        // point shows that the vault did take place.
        EXPECT_NEAR((Position() - player->currentposref).magnitude(), 0, 1e-4f);
        script.ReleaseAll();
        scene().Destroy(*body);
        rt.Frame(kDt);
    }
}

TEST_F(PlayerWorld, AfterAVaultTheCapsuleNeedsThreeTenthsToRegrowBeforeAGroundVaultButNotARopeVault) {
    struct Case { const char* name; bool onRope; int minGap, maxGap; };
    // 0.5 m to 2 m at 5 m/s is 18 frames of 1/60 s (one more for rounding).
    const Case cases[] = {{"ground", false, 18, 19}, {"rope", true, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spawn({0, 500, 0});
        Body().useGravity = false;
        player->gravityForce = 0;
        player->OnRappel = c.onRope;
        // Sensor and stick stay on throughout, so the next vault starts as soon as the player's
        // own conditions allow it.
        SetSensor(*player->vault_obs, true);
        script.SetAxis("Vertical", 1);
        int frame = 0, ended = -1, again = -1;
        bool was = false;
        // Compares each frame with the one before: `ended` is the first frame without the vault,
        // `again` the frame in which the next one begins. A gap of 1 means the very next frame.
        for (; frame < 200 && again < 0; ++frame) {
            rt.Frame(kDt);
            if (was && !player->Vaulting && ended < 0) ended = frame;
            if (!was && player->Vaulting && ended >= 0) again = frame;
            was = player->Vaulting;
        }
        // Stays at -1 if no second vault came within the 200 frames, and the gap would then mean
        // nothing.
        ASSERT_GE(again, 0);
        EXPECT_GE(again - ended, c.minGap);
        EXPECT_LE(again - ended, c.maxGap);
        script.ReleaseAll();
        scene().Destroy(*body);
        rt.Frame(kDt);
    }
}

TEST_F(PlayerWorld, AVaultNeedsTheStickForwardADrawnGunAndRoomAhead) {
    struct Case { const char* name; float stick; bool gunShown; bool blockedAhead; bool vaults; };
    // The first case meets every condition and each later one breaks a single condition. The stick
    // must be beyond a half: 0.6 passes, 0.5 does not.
    const Case cases[] = {
        {"all met", 0.6f, true, false, true},
        {"stick at half", 0.5f, true, false, false},
        {"gun put away", 1, false, false, false},
        {"obstacle too high", 1, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spawn({0, 500, 0});
        player->currentGun->SetActive(c.gunShown);
        SetSensor(*player->vault_obs, true);
        SetSensor(*player->forward_obs, c.blockedAhead);
        script.SetAxis("Vertical", c.stick);
        rt.Frame(kDt);
        EXPECT_EQ(player->Vaulting, c.vaults);
        script.ReleaseAll();
        scene().Destroy(*body);
        rt.Frame(kDt);
    }
}

// ---- lean ----

TEST_F(PlayerWorld, ELeansRightAndQLeftEachTogglingAndSwitchingStraightFromTheOtherSide) {
    struct Case { std::vector<sc::KeyCode> keys; bool left, right; };
    using K = sc::KeyCode;
    // The last key decides the side, as in Q then E giving right. The same key twice ends upright.
    const Case cases[] = {
        {{K::E}, false, true},       {{K::Q}, true, false},       {{K::Q, K::E}, false, true},
        {{K::E, K::Q}, true, false}, {{K::E, K::E}, false, false}, {{K::Q, K::Q}, false, false},
    };
    Spawn();
    for (const Case& c : cases) {
        // The player is kept between cases, so both flags are cleared to start each sequence
        // upright.
        player->lean_left = player->lean_right = false;
        std::string name;
        for (K k : c.keys) {
            name += sc::ToString(k);
            // Counted just before the press, since shakes from earlier presses may still be
            // running.
            const size_t shakes = player->camshake->shakeInstances().size();
            script.PressKey(k);
            rt.Frame(kDt);
            EXPECT_EQ(player->camshake->shakeInstances().size(), shakes + 1) << "each press shakes the camera";
            // A further frame keeps successive presses apart.
            rt.Frame(kDt);
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(player->lean_left, c.left);
        EXPECT_EQ(player->lean_right, c.right);
    }
}

TEST_F(PlayerWorld, TheLeanParameterFollowsTheFlagsTheWeaponRigFasterThanTheCamera) {
    Spawn();
    script.PressKey(sc::KeyCode::Q);
    Run(0.1f);
    // Read early, while both are still on their way: left is negative, so the faster weapon rig
    // shows the lower value.
    const float cam = player->LeanCamera->GetFloat("Lean"), weapon = player->LeanWeapon->GetFloat("Lean");
    EXPECT_LT(cam, 0);
    EXPECT_LT(weapon, cam);
    Run(1.5f);
    // Given time, both settle near the same end value, so they differ in speed and not in how far
    // they lean.
    EXPECT_NEAR(player->LeanCamera->GetFloat("Lean"), -1, 0.02f);
    EXPECT_NEAR(player->LeanWeapon->GetFloat("Lean"), -1, 0.02f);
    // A second press of the same key ends the lean, and the parameter must return to upright.
    script.PressKey(sc::KeyCode::Q);
    Run(1.5f);
    EXPECT_NEAR(player->LeanCamera->GetFloat("Lean"), 0, 0.02f);
}

// ---- footsteps ----

int Plays(const sc::AudioSource& source) {
    int n = 0;
    // The history holds other kinds of event too, so just the starts of playback are counted. It
    // covers the source's past as well, which is why callers compare a count before and after.
    for (const sc::AudioEvent& e : source.history()) n += e.kind == sc::AudioEvent::Kind::Play;
    return n;
}

TEST_F(PlayerWorld, FootstepsSoundEveryHalfSecondWalkingAndEverySecondAiming) {
    Floor();
    struct Case { const char* name; float stick; bool aiming; int steps; };
    // 2.2 s of walking: steps at about 0.5, 1.0, 1.5, 2.0 s (1.0, 2.0 s aiming).
    const Case cases[] = {{"walking", 1, false, 4}, {"aiming", 1, true, 2}, {"standing", 0, false, 0}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spawn({x += 20, 1, 0});
        Run(0.25f);
        gun->Aiming = c.aiming;
        const sc::AudioSource& source = *player->footstepAudio->aud;
        // Taken after settling, so sounds from the landing do not count as steps.
        const int before = Plays(source);
        script.SetAxis("Vertical", c.stick);
        // Ends 0.2 s after the last expected step and at least 0.3 s before the next, at 2.5 s
        // walking or 3.0 s aiming, so small timing shifts do not change the count.
        Run(2.2f);
        EXPECT_EQ(Plays(source) - before, c.steps);
        script.ReleaseAll();
        scene().Destroy(*body);
        rt.Frame(kDt);
    }
}

TEST_F(PlayerWorld, ADownedPlayerMakesNoFootsteps) {
    Floor();
    Spawn();
    Run(0.25f);
    player->Downed = true;
    const sc::AudioSource& source = *player->footstepAudio->aud;
    const int before = Plays(source);
    script.SetAxis("Vertical", 1);
    // Long enough for several steps at either walking or aiming pace.
    Run(3);
    // Shows that the silence is not merely that of a body standing still.
    EXPECT_GT(LocalVelocity().z, 0.5f) << "the downed player still crawls";
    EXPECT_EQ(Plays(source), before);
}

// ---- position samples ----

TEST_F(PlayerWorld, PositionSamplesGiveTheBodyLocalDisplacementOverAtwentiethOfASecond) {
    // Turned by 90 degrees, so the body's right is not world x and a displacement left in world
    // axes would fail the checks.
    Spawn({0, 500, 0}, 90);
    fpc->canrotate = false;  // kinematic: the body goes only where the test puts it
    const Vec3 step = body->transform().right() * (2 * kDt);  // 2 m/s to the body's right
    // Half a second, about ten sampling intervals, so the value read at the end is not the first
    // sample.
    for (int i = 0; i < 30; ++i) {
        body->transform().SetPosition(Position() + step);
        rt.Frame(kDt);
    }
    // 2 m/s over 0.05 s is 0.1 m, or three frames. The tolerance allows for a sample spanning one
    // frame more or less, which is 0.033 m.
    EXPECT_NEAR(fpc->relativeTransform.x, 0.1f, 0.035f);
    EXPECT_NEAR(fpc->relativeTransform.y, 0, 1e-4f);
    EXPECT_NEAR(fpc->relativeTransform.z, 0, 1e-4f);
}

}  // namespace
}  // namespace game::test

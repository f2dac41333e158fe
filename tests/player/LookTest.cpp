// The look: yaw of the body, pitch of the camera pivot, the clamp, the frozen look and
// its re-synchronisation, sensitivities from the store, camera-only look.
#include <cmath>
#include <string>

#include "tests/player/MovementFixture.h"

namespace game::test {
namespace {

using sc::Quat;
using sc::Vec3;

// Drives the first-person look through the scripted mouse axes and checks the yaw that lands on
// the body and the pitch that lands on the camera pivot. A test spawns the player in free space,
// feeds mouse input for a number of frames and reads the angles back from the transforms. Stored
// sensitivity is divided by ten, so the usual 30 gives 3 degrees per mouse unit. The body must be
// spawned before the angles are read, as the helpers go through pointers that the spawn fills in.
class Look : public PlayerWorld {
protected:
    /// Spawns in free space with gravity off, with sensitivity 3 on both axes (stored 30).
    void SpawnLooking(float stored = 30) {
        // Stored before the spawn, so that the controller finds the values from its first frame
        // on.
        Set(rt.prefs(), keys::SensX, stored);
        Set(rt.prefs(), keys::SensY, stored);
        Spawn({0, 500, 0});
        Body().useGravity = false;
        player->gravityForce = 0;
        rt.Frame(kDt);
    }
    sc::Transform& Pivot() { return *fpc->cam; }
    // Read from the transform, not from the controller, so the tests see the rotation that was
    // really applied.
    float Yaw() { return body->transform().eulerAngles().y; }
    /// Pitch of the pivot in (-180, 180]; negative looks up.
    float Pitch() { return sc::Mathf::DeltaAngle(0, Pivot().localEulerAngles().x); }
    // Holds the axes for the given frames, then centres them, so later frames turn nothing.
    // Mouse(2, 0, 5) at 3 degrees per unit turns 2 * 3 * 5 = 30 degrees.
    void Mouse(float x, float y, int frames = 1) {
        script.SetAxis("Mouse X", x);
        script.SetAxis("Mouse Y", y);
        for (int i = 0; i < frames; ++i) rt.Frame(kDt);
        script.SetAxis("Mouse X", 0);
        script.SetAxis("Mouse Y", 0);
    }
};

TEST_F(Look, AFrozenLookKeepsItsViewAndTakesUpFromThePoseSetMeanwhileWithoutAJump) {
    SpawnLooking();
    Mouse(2, 0, 5);  // 6 degrees a frame
    EXPECT_NEAR(Yaw(), 30, 1e-3f);

    fpc->canrotate = false;
    // Without the freeze this would turn 60 degrees on both axes.
    Mouse(2, 2, 10);
    EXPECT_NEAR(Yaw(), 30, 1e-3f) << "no turning while frozen";
    EXPECT_NEAR(Pitch(), 0, 1e-3f);
    EXPECT_TRUE(Body().isKinematic) << "the frozen body is held still";

    // Something else turns the body and tilts the view while the look is frozen (a seat).
    body->transform().SetRotation(Quat::Euler(0, 90, 0));
    Pivot().localRotation = Quat::Euler(20, 0, 0);
    // The new pose is in place for one frozen frame before the look is released.
    rt.Frame(kDt);

    fpc->canrotate = true;
    Mouse(1, 0);  // 3 degrees
    // 90 from the pose set meanwhile plus 3 from the mouse. A look resuming from its own old
    // heading would give 33.
    EXPECT_NEAR(Yaw(), 93, 1e-3f);
    EXPECT_NEAR(Pitch(), 20, 1e-3f);
    EXPECT_FALSE(Body().isKinematic);
}

TEST_F(Look, PitchStopsAtStraightUpOrDownAndTurnsBackFromThereAtOnce) {
    struct Case { const char* name; float mouseY; float limit; };
    const Case cases[] = {{"up", 10, -90}, {"down", -10, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpawnLooking();
        Mouse(0, c.mouseY, 10);  // 300 degrees asked for
        EXPECT_NEAR(Pitch(), c.limit, 1e-2f);
        const Vec3 forward = Pivot().forward();
        EXPECT_NEAR(forward.magnitude(), 1, 1e-5f) << "the pivot holds a unit rotation";
        EXPECT_NEAR(forward.y, c.limit < 0 ? 1 : -1, 1e-4f);
        // Had the 300 degrees been stored, 15 back would still leave the pitch at the clamp.
        // Stored clamped, 90 - 15 gives 75.
        Mouse(0, -c.mouseY / 2, 1);  // 15 degrees back
        EXPECT_NEAR(Pitch(), c.limit * (75.0f / 90), 1e-2f) << "no overshoot stored beyond the limit";
        // Cases share one runtime, so the old body is removed and a frame run before the next
        // spawn.
        scene().Destroy(*body);
        rt.Frame(kDt);
    }
}

TEST_F(Look, AGroundedTurnTakesTheVelocityAlongAndAnAirborneOneOnlyWithAirControl) {
    struct Case { const char* name; bool grounded, airControl, follows; };
    const Case cases[] = {
        {"grounded", true, false, true},
        {"airborne", false, false, false},
        {"airborne with air control", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpawnLooking();
        // Must follow the spawn, since it works on the new controller's ground sensor.
        SetGrounded(c.grounded);
        fpc->advancedSettings.airControl = c.airControl;
        Body().SetVelocity({0, 0, 5});
        Mouse(30, 0);  // a quarter turn in one frame
        EXPECT_NEAR(Yaw(), 90, 1e-3f);
        const Vec3 v = Body().velocity();
        if (c.follows) {
            // After the turn, forward is world +x, so a velocity that follows moves from z to x.
            // The bound of 3 instead of 5 leaves room for slowing within the frame.
            EXPECT_GT(v.x, 3);
            EXPECT_NEAR(v.z, 0, 1e-3f);
        } else {
            EXPECT_NEAR(v.x, 0, 1e-3f);
            EXPECT_GT(v.z, 3);
        }
        scene().Destroy(*body);
        rt.Frame(kDt);
    }
}

TEST_F(Look, SensitivityIsTheStoredValueOverTenHalvedWhileAimingAndNothingTurnsWhenPaused) {
    struct Case { const char* name; float stored; bool aiming; bool paused; float degreesPerUnit; };
    const Case cases[] = {
        {"stored 20", 20, false, false, 2},
        {"stored 20, aiming", 20, true, false, 1},
        {"nothing stored", 0, false, false, 0},
        {"paused", 20, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prefs outlive a case. Without this, "nothing stored" would find the 20 of the case
        // before.
        rt.prefs().DeleteAll();
        if (c.stored > 0) {
            Set(rt.prefs(), keys::SensX, c.stored);
            Set(rt.prefs(), keys::SensY, c.stored);
        }
        Spawn({0, 500, 0});
        Body().useGravity = false;
        rt.Frame(kDt);
        gun->Aiming = c.aiming;
        if (c.paused) rt.time().timeScale = 0;
        Mouse(1, 1);
        EXPECT_NEAR(Yaw(), c.degreesPerUnit, 1e-3f);
        // Pushing the mouse up is positive, while looking up is negative pitch, hence the sign.
        EXPECT_NEAR(Pitch(), -c.degreesPerUnit, 1e-3f);
        // The time scale belongs to the shared runtime, so it is restored before the next case.
        rt.time().timeScale = 1;
        scene().Destroy(*body);
        rt.Frame(kDt);
    }
}

TEST_F(Look, CameraOnlyLookPitchesTheCameraAndNeverTurnsTheBody) {
    SpawnLooking();
    // With normal turning off, whatever pitch appears comes from the camera-only path.
    fpc->canrotate = false;
    fpc->rotatecamonly = true;
    Mouse(5, 5);  // 15 degrees each way
    EXPECT_NEAR(Yaw(), 0, 1e-3f);
    EXPECT_NEAR(Pitch(), -15, 1e-2f);
    EXPECT_NEAR(Pivot().forward().magnitude(), 1, 1e-5f);
    EXPECT_NEAR(Pivot().localEulerAngles().y, 0, 1e-3f) << "the camera keeps the body's heading";
}

TEST(LookSettings, TheControllersNestedSettingsReadBackAndRefuseTextsOutOfRangeOrOfTheWrongForm) {
    struct Case { const char* field; const char* text; bool accepted; const char* shown; };
    const Case cases[] = {
        {"movementSettings.ForwardSpeed", "12.5", true, "12.5"},
        {"movementSettings.ForwardSpeed", "-1", false, "8"},
        {"movementSettings.ForwardSpeed", "12x", false, "8"},
        {"mouseLook.MinimumX", "-100", false, "-90"},
        {"mouseLook.MaximumX", "45", true, "45"},
        {"mouseLook.XSensitivity", "101", false, "2"},
        {"advancedSettings.airControl", "true", true, "true"},
        {"advancedSettings.airControl", "yes", false, "false"},
    };
    const sc::TypeInfo& type = FirstPersonController::StaticType();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.text);
        // The dotted name reaches a field inside one of the nested settings.
        const sc::FieldInfo* f = type.FindField(c.field);
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(f->NeedsRange());
        // A fresh controller per case, so a refused text must leave the default showing, such as 8
        // for ForwardSpeed.
        FirstPersonController fpc;
        EXPECT_EQ(f->set(fpc, c.text), c.accepted);
        EXPECT_EQ(f->get(fpc), c.shown);
    }
}

}  // namespace
}  // namespace game::test

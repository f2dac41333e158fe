/*
 * Steps single bodies and compares their velocity and pose with values worked out by hand. Forces
 * are queued by AddForce and take effect in the next step, whereas SetVelocity and constraints can
 * be read back at once. Most numbers rest on the fixture's frame of exactly one step of 0.02 s,
 * and gravity is switched off where it would blur the result.
 */
#include <cmath>

#include "PhysicsFixture.h"

namespace sc::test {
namespace {

using RigidbodyTest = PhysicsFixture;

// Velocity is updated before position, so step k moves the body by k·g·dt². After 50 steps the sum
// is 50·51/2 = 1275, a fall of 9.81 · 0.0004 · 1275, about 5.003. Moving first would give 1225 and
// fail the tolerance.
TEST_F(RigidbodyTest, FreeFallMatchesSemiImplicitEulerAfterNSteps) {
    Rigidbody& rb = Ball("ball", {0, 100, 0});
    const int n = 50;
    Step(n);
    // v_n = n·g·dt; y_n = y0 + g·dt²·n(n+1)/2
    const float g = -9.81f;
    EXPECT_NEAR(rb.velocity().y, n * g * kStep, 1e-4f);
    EXPECT_NEAR(rb.position().y, 100 + g * kStep * kStep * n * (n + 1) / 2, 1e-3f);
    EXPECT_FLOAT_EQ(rb.position().x, 0);
    EXPECT_EQ(world().stepCount(), uint64_t(n));
}

TEST_F(RigidbodyTest, GravityOffAndCustomGravity) {
    Rigidbody& still = Ball("still", {0, 10, 0}, 0.5f, false);
    Step(10);
    EXPECT_EQ(still.position(), Vec3(0, 10, 0));
    // Changed after the world has already stepped, so gravity has to be read anew rather than kept
    // from the start.
    world().settings().gravity = {0, 0, 5};
    Rigidbody& pushed = Ball("pushed", {5, 10, 0});
    Step(1);
    EXPECT_NEAR(pushed.velocity().z, 5 * kStep, 1e-6f);
    EXPECT_EQ(still.velocity(), Vec3::zero());
}

struct ForceCase {
    const char* name;
    ForceMode mode;
    float mass;
    float expectedVx;  // after one step, from rest, for a push of 4 along x
};

TEST_F(RigidbodyTest, ForceModesChangeVelocityAsDocumented) {
    // For a push of 4 on mass 2, Force gives 4 / 2 · 0.02 = 0.04, Acceleration 0.08, Impulse 2 and
    // VelocityChange 4. The rows with mass 50 show that the last and Acceleration ignore mass.
    const ForceCase cases[] = {
        {"Force", ForceMode::Force, 2, 4.0f / 2 * kStep},
        {"Acceleration", ForceMode::Acceleration, 2, 4.0f * kStep},
        {"Impulse", ForceMode::Impulse, 2, 4.0f / 2},
        {"VelocityChange mass 2", ForceMode::VelocityChange, 2, 4.0f},
        {"VelocityChange mass 50", ForceMode::VelocityChange, 50, 4.0f},
        {"Acceleration mass 50", ForceMode::Acceleration, 50, 4.0f * kStep},
    };
    float x = 0;
    for (const ForceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Balls from earlier cases stay in the scene and keep drifting, so each new one starts 10
        // further along x to avoid contact.
        Rigidbody& rb = Ball(c.name, {x += 10, 0, 0}, 0.5f, false);
        rb.mass = c.mass;
        rb.AddForce({4, 0, 0}, c.mode);
        Step();
        EXPECT_NEAR(rb.velocity().x, c.expectedVx, 1e-5f);
        // Consumed by the step: the next one adds nothing.
        Step();
        EXPECT_NEAR(rb.velocity().x, c.expectedVx, 1e-5f);
    }
}

TEST_F(RigidbodyTest, ForcesAddedInOneFrameAccumulateUntilTheStep) {
    Rigidbody& rb = Ball("ball", {}, 0.5f, false);
    rb.AddForce({1, 0, 0}, ForceMode::VelocityChange);
    rb.AddForce({2, 0, 0}, ForceMode::VelocityChange);
    rb.AddForce({0, 0, 10}, ForceMode::Impulse);  // mass 1
    EXPECT_EQ(rb.velocity(), Vec3::zero()) << "forces wait for the step";
    Step();
    EXPECT_NEAR(rb.velocity().x, 3, 1e-5f);
    EXPECT_NEAR(rb.velocity().z, 10, 1e-5f);
}

TEST_F(RigidbodyTest, RelativeForceUsesTheBodysAxes) {
    Rigidbody& rb = Ball("ball", {}, 0.5f, false);
    rb.transform().SetRotation(Quat::Euler(0, 90, 0));  // local forward = world +x
    rb.AddRelativeForce({0, 0, 2}, ForceMode::VelocityChange);
    Step();
    EXPECT_NEAR(rb.velocity().x, 2, 1e-5f);
    EXPECT_NEAR(rb.velocity().z, 0, 1e-5f);
}

TEST_F(RigidbodyTest, TorqueModesSpinTheBody) {
    Rigidbody& rb = Ball("ball", {}, 0.5f, false);
    // Drag would take a little off the spin within the step and spoil the exact value of 3.
    rb.angularDrag = 0;
    rb.AddTorque({0, 3, 0}, ForceMode::VelocityChange);
    Step();
    EXPECT_NEAR(rb.angularVelocity().y, 3, 1e-4f);
    // One step at 3 rad/s turns the body 0.06 rad, about 3.4 degrees, so the limit of 1 is a loose
    // check that it turned at all.
    EXPECT_GT(Quat::Angle(rb.rotation(), Quat::identity()), 1.0f);
}

TEST_F(RigidbodyTest, LinearDragDividesVelocityEachStep) {
    Rigidbody& rb = Ball("ball", {}, 0.5f, false);
    rb.drag = 2;
    rb.SetVelocity({10, 0, 0});
    const int n = 10;
    Step(n);
    // Each step divides by 1 + drag · dt = 1.04, so ten steps leave 10 / 1.04^10, about 6.76. An
    // exponential decay would give about 6.70 and fail.
    EXPECT_NEAR(rb.velocity().x, 10 / std::pow(1 + 2 * kStep, n), 1e-4f);
}

TEST_F(RigidbodyTest, KinematicBodyIgnoresForcesAndGravityButFollowsItsTransform) {
    Rigidbody& rb = Ball("ball", {0, 5, 0});
    rb.isKinematic = true;
    rb.AddForce({100, 0, 0}, ForceMode::VelocityChange);
    Step(10);
    EXPECT_EQ(rb.position(), Vec3(0, 5, 0));
    rb.transform().SetPosition({3, 5, 0});
    Step(2);
    EXPECT_EQ(rb.position(), Vec3(3, 5, 0));

    // Dynamic again: it falls from where code left it.
    rb.isKinematic = false;
    Step(5);
    EXPECT_LT(rb.position().y, 5);
    // Also shows that the push along x made while kinematic was dropped, not saved for later.
    EXPECT_FLOAT_EQ(rb.position().x, 3);
}

TEST_F(RigidbodyTest, TurningKinematicDiscardsPendingForces) {
    Rigidbody& rb = Ball("ball", {}, 0.5f, false);
    rb.AddForce({5, 0, 0}, ForceMode::VelocityChange);
    rb.isKinematic = true;
    // One step as kinematic, then one as dynamic: a force merely held back would show up in the
    // second.
    Step();
    rb.isKinematic = false;
    Step();
    EXPECT_EQ(rb.velocity(), Vec3::zero());
}

TEST_F(RigidbodyTest, MovingTheTransformTeleportsTheBodyAndKeepsItsVelocity) {
    Rigidbody& rb = Ball("ball", {}, 0.5f, false);
    rb.SetVelocity({1, 0, 0});
    Step();
    rb.transform().SetPosition({0, 20, 0});
    Step();
    EXPECT_NEAR(rb.position().y, 20, 1e-5f);
    // The teleport put x back to 0, so only the second step's motion counts; without that reset it
    // would be 0.04.
    EXPECT_NEAR(rb.position().x, 1 * kStep, 1e-5f);
    EXPECT_NEAR(rb.velocity().x, 1, 1e-5f);
}

TEST_F(RigidbodyTest, FrozenAxesStayPut) {
    Rigidbody& rb = Ball("ball", {0, 10, 0});
    rb.constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
    rb.SetVelocity({1, 5, 0});
    EXPECT_EQ(rb.velocity(), Vec3(1, 0, 0)) << "setting velocity zeroes frozen axes";
    rb.AddTorque({0, 10, 0}, ForceMode::VelocityChange);
    Step(10);
    // Gravity is on for this ball, so y holds only because the constraint works against it in
    // every step.
    EXPECT_FLOAT_EQ(rb.position().y, 10);
    EXPECT_NEAR(rb.position().x, 10 * kStep, 1e-5f);
    EXPECT_EQ(rb.rotation(), Quat::identity());
    EXPECT_TRUE(rb.freezeRotation());
}

TEST_F(RigidbodyTest, StepFollowsTheRuntimesPhysicsStep) {
    Rigidbody& rb = Ball("ball", {}, 0.5f, false);
    rb.SetVelocity({1, 0, 0});
    runtime.time().fixedDeltaTime = 0.006f;
    // Frame and step have the same length, so exactly one step runs; a fixed step of 0.02 would
    // move the body 0.02 instead.
    runtime.Run(1, 0.006f);
    EXPECT_NEAR(rb.position().x, 0.006f, 1e-6f);
}

TEST_F(RigidbodyTest, BodyOnAChildObjectWritesItsWorldPoseBack) {
    GameObject& parent = Object("parent", {10, 0, 0});
    parent.transform().SetRotation(Quat::Euler(0, 90, 0));
    GameObject& child = Object("child", {}, &parent.transform());
    // The child starts at world (10, 5, 0). Its local x is 0, so mixing up local and world pose on
    // the way back would show in the x check below.
    child.transform().localPosition = {0, 5, 0};
    child.AddComponent<SphereCollider>();
    Rigidbody& rb = child.AddComponent<Rigidbody>();
    Step(10);
    EXPECT_NEAR(rb.position().x, 10, 1e-4f);
    EXPECT_LT(rb.position().y, 5);
    EXPECT_EQ(&child.transform().parent()->gameObject(), &parent);
}

}  // namespace
}  // namespace sc::test

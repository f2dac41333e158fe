#include <algorithm>
#include <cmath>
#include <limits>

#include "PhysicsFixture.h"

namespace sc::test {
namespace {

using TeleportTest = PhysicsFixture;

// A player's body (capsule, upright) resting on the floor, as at a seat.
Rigidbody& Capsule(GameObject& o, bool kinematic) {
    o.AddComponent<CapsuleCollider>();
    auto& rb = o.AddComponent<Rigidbody>();
    rb.constraints = RigidbodyConstraints::FreezeRotation;
    rb.isKinematic = kinematic;
    return rb;
}

float Speed(const Rigidbody& rb) { return rb.velocity().magnitude(); }

// Two players drawn to the same seat: the other player's copy (kinematic, moved by the
// network) arrives 62 m at once onto the seated one. A move of its Transform is motion:
// 62 m in a 0.02 s step is 3,100 m/s, and the seated body is thrown with it. Teleport
// is a placement and pushes nothing.
TEST_F(TeleportTest, AKinematicBodyPlacedOntoAnotherPushesNothing) {
    struct Case {
        const char* name;
        bool teleport;
        bool kinematicCopy;
        float minSpeed, maxSpeed;  // of the fastest body after the arrival
    };
    const Case cases[] = {
        {"moved by its Transform", false, true, 1000, INFINITY},
        {"teleported", true, true, 0, 2},  // a walk is 4-6 m/s
        {"a dynamic body teleported", true, false, 0, 2},  // two local placements at one seat
    };
    float z = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 seat{0, 1, z};
        StaticBox(std::string("floor ") + c.name, {0, -0.5f, z}, {200, 1, 10});
        GameObject& seatedObject = Object(std::string("seated ") + c.name, seat);
        Rigidbody& seated = Capsule(seatedObject, false);
        GameObject& copyObject = Object(std::string("copy ") + c.name, seat + Vec3(62, 0, 0));
        Rigidbody& copy = Capsule(copyObject, c.kinematicCopy);
        Step(30);
        ASSERT_LT(Speed(seated), 0.1f) << "at rest in the seat";

        if (c.teleport)
            copy.Teleport(seat, Quat::identity());
        else
            copy.transform().SetPosition(seat);
        float fastest = 0;
        for (int i = 0; i < 25; ++i) {
            Step();
            fastest = std::max({fastest, Speed(seated), c.kinematicCopy ? 0.0f : Speed(copy)});
        }
        EXPECT_GE(fastest, c.minSpeed);
        EXPECT_LE(fastest, c.maxSpeed);
        if (c.kinematicCopy) {
            EXPECT_LT(Speed(copy), 1e-4f) << "the copy itself stays at rest";
        }
        z += 500;  // far from the body the first case throws
    }
}

TEST_F(TeleportTest, ADynamicBodyIsPlacedAtRestAndSeenThereAtOnce) {
    StaticBox("floor", {0, -0.5f, 0}, {200, 1, 200});
    Rigidbody& rb = Ball("ball", {0, 5, 0});
    GameObject& feet = Object("feet", {}, &rb.transform());
    feet.transform().localPosition = {0, -0.5f, 0};
    Box(feet, {0.3f, 0.3f, 0.3f}, true);
    GameObject& pad = TriggerBox("pad", {40, 0.5f, 0}, {2, 1, 2});
    Step(5);
    rb.SetVelocity({6, 0, 3});
    rb.SetAngularVelocity({0, 4, 0});
    rb.AddForce({0, 0, 50}, ForceMode::VelocityChange);  // from before the placement: dropped

    rb.Teleport({40, 1, 0}, Quat::Euler(0, 90, 0));
    EXPECT_EQ(rb.velocity(), Vec3::zero());
    EXPECT_EQ(rb.angularVelocity(), Vec3::zero());
    EXPECT_EQ(rb.position(), Vec3(40, 1, 0));
    RaycastHit hit;
    ASSERT_TRUE(world().Raycast({40, 10, 0}, {0, -1, 0}, hit)) << "queries see it before any step";
    EXPECT_EQ(hit.rigidbody, &rb);
    EXPECT_FALSE(world().Raycast({0, 10, 0}, {0, -1, 0}, 9.0f)) << "and no longer where it was";

    Step();
    EXPECT_NEAR(rb.position().x, 40, 1e-4f);
    EXPECT_NEAR(rb.position().z, 0, 1e-4f);
    EXPECT_NEAR(rb.velocity().y, -9.81f * kStep, 1e-3f) << "only the step's gravity";
    EXPECT_NEAR(rb.velocity().x, 0, 1e-4f);
    EXPECT_EQ(pad.GetComponent<Recorder>()->Count("enter feet"), 1) << "its sensor came along";
}

TEST_F(TeleportTest, AKinematicBodyStillPushesWhenMovedByCodeAfterATeleport) {
    StaticBox("floor", {0, -0.5f, 0}, {40, 1, 40});
    Rigidbody& ball = Ball("ball", {0, 0.5f, 0});
    GameObject& pusher = Object("pusher", {-30, 0.5f, 10});
    Box(pusher);
    Rigidbody& k = pusher.AddComponent<Rigidbody>();
    k.isKinematic = true;
    Step(20);
    k.Teleport({-3, 0.5f, 0}, Quat::identity());
    Step();
    EXPECT_LT(ball.position().x, 0.01f) << "the placement itself pushed nothing";
    for (int i = 1; i < 60; ++i) {
        pusher.transform().SetPosition({-3 + i * 0.05f, 0.5f, 0});
        Step();
    }
    EXPECT_GT(ball.position().x, 0.3f) << "ordinary motion pushes as before";
}

TEST_F(TeleportTest, ANonFinitePoseIsRefused) {
    runtime.log().SetSink([](LogLevel, std::string_view) {});
    runtime.log().StartCapture();
    Rigidbody& rb = Ball("ball", {1, 2, 3}, 0.5f, false);
    rb.SetVelocity({1, 0, 0});
    Step();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    rb.Teleport({nan, 0, 0}, Quat::identity());
    rb.Teleport({0, 0, 0}, Quat(0, 0, 0, 0));
    EXPECT_TRUE(runtime.log().Contains("Teleport", LogLevel::Warning));
    EXPECT_NEAR(rb.position().x, 1 + kStep, 1e-5f) << "nothing changed";
    EXPECT_EQ(rb.velocity(), Vec3(1, 0, 0));
}

}  // namespace
}  // namespace sc::test

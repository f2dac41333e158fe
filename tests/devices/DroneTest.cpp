// Driving the drone from the touch controls: the dead zones, the diagonal rule, the yaw and
// the hop over a low obstacle.
#include <gtest/gtest.h>

#include <cmath>

#include "gadgets/Drone.h"
#include "platform/physics/Rigidbody.h"
#include "tests/devices/DeviceStage.h"

namespace game::test {
namespace {

class DroneDriving : public DeviceStage {
protected:
    Drone* drone = nullptr;
    sc::Rigidbody* body = nullptr;

    // Yawed, so that a push along the world's axes instead of its own shows.
    void Place(bool floating) {
        sc::GameObject& o = Spawn("Gadgets/Drone", {0, 0, 0}, sc::Quat::Euler(0, 30, 0));
        drone = o.GetComponent<Drone>();
        body = drone->rb.get();
        ASSERT_NE(body, nullptr);
        if (floating) {  // nothing but the drive moves it
            body->useGravity = false;
            body->drag = 0;
        }
        drone->SetViewActive(true);
    }
    /// One frame of input, then enough frames without it for every pushed step to pass.
    sc::Vec3 VelocityAfterOneFrameOf(float h, float v) {
        input().SetAxis("Horizontal", h);
        input().SetAxis("Vertical", v);
        Frames(1);
        input().ReleaseAll();
        Frames(3);
        return body->velocity();
    }
};

TEST_F(DroneDriving, MovementInputPushesAlongTheDronesOwnAxesPastTheDeadZonesNoFasterOnADiagonal) {
    struct Case {
        float h, v;
        float forward, right;  // expected, in units of a full straight push
    };
    const float d = 1 / std::sqrt(2.0f);
    const Case cases[] = {
        {0, 1, 1, 0},       {0, -1, -1, 0},       {1, 0, 0, 1},         {-1, 0, 0, -1},
        {1, 1, d, d},       {-1, -1, -d, -d},     // full deflection on a diagonal: 0.71 each
        {0, 0.2f, 0, 0},    {0, -0.2f, 0, 0},     // inside the forward and back dead zone
        {0.4f, 0, 0, 0},    {-0.4f, 0, 0, 0},     // inside the wider side dead zone
        {0.4f, 0.6f, 0.6f, 0},                    // a side input that forward would pass
        {0.6f, 0.25f, 0, 0.6f},                   // and a forward one that the sides would
    };
    float full = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "h " << c.h << " v " << c.v);
        Fresh();
        Place(true);
        Frames(1);
        const sc::Vec3 vel = VelocityAfterOneFrameOf(c.h, c.v);
        const float f = sc::Vec3::Dot(vel, drone->transform().forward());
        const float r = sc::Vec3::Dot(vel, drone->transform().right());
        EXPECT_NEAR(vel.y, 0, 1e-5f);
        if (full == 0) {
            // frame time × drone_speed × 0.5, applied over one physics step, on its mass
            full = kFrame * drone->drone_speed * 0.5f * rt->time().fixedDeltaTime / body->mass;
            ASSERT_GT(full, 0);
            EXPECT_NEAR(f, full, full * 1e-3f) << "a full straight push";
        }
        EXPECT_NEAR(f / full, c.forward, 1e-3f);
        EXPECT_NEAR(r / full, c.right, 1e-3f);
    }
}

TEST_F(DroneDriving, OnlyTheHorizontalLookYawsItAndOnlyWhileItsViewIsOn) {
    Place(true);
    Frames(1);
    input().SetAxis("Mouse Y", 1);
    Frames(2);
    EXPECT_EQ(body->angularVelocity(), sc::Vec3()) << "the vertical look turns nothing";

    input().SetAxis("Mouse X", 1);
    Frames(2);
    EXPECT_GT(body->angularVelocity().y, 0) << "look right, turn right";
    EXPECT_NEAR(body->angularVelocity().x, 0, 1e-6f);
    EXPECT_NEAR(body->angularVelocity().z, 0, 1e-6f);

    drone->SetViewActive(false);
    Frames(2);  // what was pushed before goes by
    body->SetAngularVelocity({});
    body->SetVelocity({});
    input().SetAxis("Vertical", 1);
    Frames(3);
    EXPECT_EQ(body->angularVelocity(), sc::Vec3());
    EXPECT_EQ(body->velocity(), sc::Vec3()) << "not viewed, it takes no input";
}

TEST_F(DroneDriving, DrivenForwardAtALowObstacleItHopsForwardAndUpAt2MetresPerSecond) {
    struct Case {
        const char* what;
        float obstacleHeight;  // 0: none
        float v;
        bool hops;
    };
    const Case cases[] = {
        {"a low step ahead", 0.15f, 1, true},
        {"a wall too high to hop", 1.0f, 1, false},
        {"nothing ahead", 0, 1, false},
        {"a low step, backing away", 0.15f, -1, false},
        {"a low step, forward input in the dead zone", 0.15f, 0.2f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        Place(true);
        const sc::Quat yaw = drone->transform().rotation();
        if (c.obstacleHeight > 0)
            StaticBox(scene(), yaw * sc::Vec3(0, c.obstacleHeight / 2, 0.35f), {1, c.obstacleHeight, 0.2f},
                      tags::Wall, yaw);
        Frames(3);  // the sensors take their first look
        input().SetAxis("Vertical", c.v);
        Frames(1);
        const sc::Vec3 hop = drone->transform().forward() * 2 + drone->transform().up() * 2;
        if (c.hops) {
            EXPECT_NEAR((body->velocity() - hop).magnitude(), 0, 1e-4f);
        } else {
            EXPECT_LT(body->velocity().magnitude(), 0.5f);
        }
    }
}

}  // namespace
}  // namespace game::test

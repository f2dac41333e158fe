// The mini-camera on its own: sticking to walls facing out of them, and looking around.
#include <gtest/gtest.h>

#include "gadgets/MiniCam.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "tests/devices/DeviceStage.h"

namespace game::test {
namespace {

// Throws a mini-camera at a box and checks how it comes to rest, then gives look input to a
// floating one and checks what turns. Throw() spawns the camera and sets its velocity before
// another frame runs; the tests then step frames and read the body, the hit point and the view
// camera's transform.
class MiniCamStage : public DeviceStage {
protected:
    MiniCam* Throw(sc::Vec3 from, sc::Vec3 velocity) {
        MiniCam* cam = Spawn("Gadgets/Minicam", from).GetComponent<MiniCam>();
        cam->rb->SetVelocity(velocity);
        return cam;
    }
};

TEST_F(MiniCamStage, ThrownAtAWallItSticksWhereItHitFacingOutOfTheWall) {
    struct Case {
        const char* what;
        sc::Quat wallRotation;
        sc::Vec3 wallCenter, from, velocity;
        const char* tag;
        sc::Vec3 outward;  // the wall's face towards the thrower; zero: it must not stick
    };
    const Case cases[] = {
        {"a wall ahead", sc::Quat::identity(), {0, 1, 3}, {0, 1, 0}, {0, 0, 20}, tags::Wall, {0, 0, -1}},
        {"a wall to the right, thrown upward", sc::Quat::Euler(0, 90, 0), {3, 1, 0}, {0, 1, 0}, {20, 3, 0}, tags::Wall,
         {-1, 0, 0}},
        {"a slanted wall", sc::Quat::Euler(0, 45, 0), {2, 1, 2}, {0, 1, 0}, {14, 0, 14}, tags::Wall,
         sc::Vec3(-1, 0, -1).normalized()},
        {"an untagged box", sc::Quat::identity(), {0, 1, 3}, {0, 1, 0}, {0, 0, 20}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        // The box is thin along its own z axis, so the rotation has to lay that axis along
        // `outward`: 90 degrees about y turns it onto x for the wall to the right.
        StaticBox(scene(), c.wallCenter, {4, 4, 0.3f}, c.tag, c.wallRotation);
        MiniCam* cam = Throw(c.from, c.velocity);
        // At 20 m/s the 2.85 m to the wall ahead takes about 0.14 s, some 9 frames at 60 a second,
        // so the rest is time to settle.
        Frames(30);
        ASSERT_TRUE(cam->rb.get());
        sc::Rigidbody& body = *cam->rb;
        if (c.outward == sc::Vec3()) {
            EXPECT_FALSE(body.isKinematic) << "it bounces off and falls as a loose body";
            continue;
        }
        ASSERT_TRUE(body.isKinematic) << "stuck";
        EXPECT_NEAR(sc::Vec3::Angle(cam->transform().forward(), c.outward), 0, 1) << "faces out of the wall";
        // The hit point lies on the wall's face; the camera 0.1 m out of it.
        const sc::Vec3 face = c.wallCenter + c.outward * 0.15f;
        // Half of the 0.3 m thickness puts the face of the wall ahead at z = 2.85 and the resting
        // camera at z = 2.75. The dot product measures along the normal alone, so the hit may lie
        // anywhere across the face.
        EXPECT_NEAR(sc::Vec3::Dot(cam->hitpoint - face, c.outward), 0, 0.02f);
        EXPECT_NEAR((cam->transform().position() - (cam->hitpoint + c.outward * 0.1f)).magnitude(), 0, 1e-3f);
        const sc::Vec3 at = cam->transform().position();
        Frames(30);
        EXPECT_EQ(cam->transform().position(), at) << "and stays there";
    }
}

TEST_F(MiniCamStage, LookInputTurnsOnlyItsCameraAndOnlyWhileItsViewIsOn) {
    MiniCam* cam = Throw({0, 0, 0}, {});
    // Without this the camera would fall, and the exact position check below would fail.
    cam->rb->useGravity = false;
    sc::Transform& view = cam->cam->transform();
    const sc::Quat body = cam->transform().rotation();
    input().SetAxis("Mouse X", 1);
    input().SetAxis("Horizontal", 1);
    input().SetAxis("Vertical", 1);
    Frames(2);
    EXPECT_EQ(view.rotation(), body) << "not viewed: it ignores the input";

    // The axes set above are still held, so the very next frame is the first to turn the view.
    cam->SetViewActive(true);
    Frames(1);
    // 2 degrees a frame at full deflection, a third of the way there at 60 frames a second.
    EXPECT_NEAR(sc::Quat::Angle(view.rotation(), body), 2.0f / 3.0f, 0.01f);
    EXPECT_GT(view.forward().x, 0) << "look right, turn right";
    EXPECT_EQ(cam->transform().rotation(), body) << "the body does not turn";
    EXPECT_EQ(cam->transform().position(), sc::Vec3()) << "the movement axes do nothing";

    input().SetAxis("Mouse X", 0);
    input().SetAxis("Mouse Y", 1);
    // Height is compared because a turn about the vertical axis, such as yaw still easing in,
    // leaves it unchanged.
    const float pitchBefore = view.forward().y;
    Frames(1);
    EXPECT_GT(view.forward().y, pitchBefore) << "look up, turn up";
}

}  // namespace
}  // namespace game::test

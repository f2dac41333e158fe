// The view on the rope, on the shipped player template against a real wall with physics
// on: whatever the look input, it stays facing the wall within its bands of yaw and pitch,
// with no roll and no jumps, and a view caught outside the band comes back smoothly.
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/render/Camera.h"
#include "player/PlayerRope.h"
#include "tests/player/MovementFixture.h"

namespace game::test {
namespace {

using sc::Vec3;

struct View {
    float yaw;    // degrees from facing the wall (+z), right positive
    float pitch;  // degrees below the horizon
    float roll;   // the camera's right axis out of the horizontal, degrees
};

class RopeView : public PlayerWorld {
protected:
    const RopeViewBounds bounds{};

    void SetUp() override {
        PlayerWorld::SetUp();
        // Look sensitivity 3 on both axes: a look axis of d/3 turns the view by d degrees.
        Set(rt.prefs(), keys::SensX, 30.0f);
        Set(rt.prefs(), keys::SensY, 30.0f);
        Floor();
        // A wall whose face stands at z = 6, facing the spawn point.
        Box("Wall", {0, 15, 6.5f}, {40, 15, 1}, "Wall");
    }

    View Seen() {
        const sc::Transform& cam = player->cam->transform();
        const Vec3 f = cam.forward();
        return {sc::Mathf::DeltaAngle(0, std::atan2(f.x, f.z) * sc::Mathf::Rad2Deg),
                std::asin(std::clamp(-f.y, -1.0f, 1.0f)) * sc::Mathf::Rad2Deg,
                std::asin(std::clamp(cam.right().y, -1.0f, 1.0f)) * sc::Mathf::Rad2Deg};
    }

    void Look(float yawPerFrame, float upPerFrame) {
        script.SetAxis("Mouse X", yawPerFrame / 3);
        script.SetAxis("Mouse Y", upPerFrame / 3);
    }

    // Fires at the wall 30 degrees up, walks in once the gun is back, climbs on and up
    // clear of the floor.
    void OnTheRope() {
        Spawn({0, 1, 0});
        player->WallsFloors = sc::LayerMask::Layer(layers::Ground);
        Run(0.25f);
        Look(0, 30);
        rt.Frame(kDt);
        Look(0, 0);
        script.PressKey(sc::KeyCode::B);
        rt.Frame(kDt);
        ASSERT_TRUE(player->IsRappelling);
        Run(0.8f);
        script.SetAxis("Vertical", 1);
        for (int i = 0; i < 240 && !player->OnRappel; ++i) rt.Frame(kDt);
        ASSERT_TRUE(player->OnRappel);
        Run(1.0f);
        ASSERT_TRUE(player->OnRappel);
        ASSERT_GT(Position().y, 2.5f);
    }

    // Runs `seconds`; the largest change of the view from one frame to the next.
    float Watch(float seconds, const std::function<void(const View&)>& each) {
        View last = Seen();
        float jump = 0;
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            rt.Frame(kDt);
            const View v = Seen();
            jump = std::max({jump, std::fabs(sc::Mathf::DeltaAngle(last.yaw, v.yaw)), std::fabs(v.pitch - last.pitch)});
            each(v);
            last = v;
        }
        return jump;
    }
};

TEST_F(RopeView, WhateverTheLookInputTheViewStaysFacingTheWallLevelAndSteady) {
    struct Case {
        const char* what;
        float yaw, up;  // look input, degrees per frame
        float vertical;  // the stick: climbing or paying out meanwhile
    };
    const Case cases[] = {
        {"turning right hard", 6, 0, 1},
        {"turning left hard", -6, 0, 0},
        {"looking up", 0, 4, 1},
        {"looking down while paying out", 0, -4, -0.5f},
        {"round and round, up and down", 12, -7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnTheRope();
        script.SetAxis("Vertical", c.vertical);
        Look(c.yaw, c.up);
        View extreme{0, 0, 0};
        const float jump = Watch(1.5f, [&](const View& v) {
            if (!player->OnRappel) return;
            EXPECT_LE(std::fabs(v.yaw), bounds.yaw + 0.5f);
            EXPECT_GE(v.pitch, -bounds.up - 0.5f);
            EXPECT_LE(v.pitch, bounds.down + 0.5f);
            EXPECT_NEAR(v.roll, 0, 0.5f);
            if (std::fabs(v.yaw) > std::fabs(extreme.yaw)) extreme.yaw = v.yaw;
            if (std::fabs(v.pitch) > std::fabs(extreme.pitch)) extreme.pitch = v.pitch;
        });
        EXPECT_LE(jump, std::max(std::fabs(c.yaw), std::fabs(c.up)) + 0.5f) << "never faster than the look input";
        // Each push reached its edge: the view moves, up to the band.
        if (c.yaw != 0) {
            EXPECT_NEAR(std::fabs(extreme.yaw), bounds.yaw, 1.0f);
        }
        if (c.up != 0) {
            EXPECT_NEAR(extreme.pitch, c.up > 0 ? -bounds.up : bounds.down, 1.0f);
        }
        EXPECT_TRUE(player->Rappel_ForwardDetect->Obstruction) << "still facing the wall it climbs";
        Look(0, 0);
        script.SetAxis("Vertical", 0);
        scene().Destroy(*body);
        rt.Frame(kDt);
    }
}

TEST_F(RopeView, AViewCaughtOutsideTheBandComesBackSmoothlyEvenAgainstTheInput) {
    OnTheRope();
    script.SetAxis("Vertical", 0);
    // As if the rope caught the body turned away and looking up at the hook (or the wall
    // had turned a corner): far outside both bands.
    MouseLook& look = fpc->mouseLook;
    look.m_CharTargetRot = sc::Quat::Euler(0, 150, 0);
    const float steep = -85 * 0.5f * sc::Mathf::Deg2Rad;
    look.m_CameraTargetRot = {std::tan(steep), 0, 0, 1};
    rt.Frame(kDt);
    const View start = Seen();
    EXPECT_GT(std::fabs(start.yaw), bounds.yaw + 60);
    Look(2, 1);  // still pushing away from the wall and upwards
    float lastOut = 1e9f;
    const float jump = Watch(1.5f, [&](const View& v) {
        const float out = std::max(0.0f, std::fabs(v.yaw) - bounds.yaw) + std::max(0.0f, -v.pitch - bounds.up);
        EXPECT_LE(out, lastOut + 1e-3f) << "never further out";
        lastOut = out;
        EXPECT_NEAR(v.roll, 0, 0.5f);
    });
    EXPECT_LT(jump, 20) << "no snap back";
    EXPECT_LT(lastOut, 0.5f) << "back in the band within a second and a half";
}

TEST_F(RopeView, OffTheRopeTheViewIsFreeAgain) {
    OnTheRope();
    player->StopHook();
    script.SetAxis("Vertical", 0);
    Look(6, 4);
    float widest = 0, highest = 0;
    Watch(1.0f, [&](const View& v) {
        widest = std::max(widest, std::fabs(v.yaw));
        highest = std::max(highest, -v.pitch);
    });
    EXPECT_GT(widest, bounds.yaw + 30);
    EXPECT_GT(highest, bounds.up + 10);
}

}  // namespace
}  // namespace game::test

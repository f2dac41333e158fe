// Entering and leaving a device's view: its camera draws over the player's own while the
// view is on, and is hidden otherwise.
#include <gtest/gtest.h>

#include "gadgets/Drone.h"
#include "gadgets/MiniCam.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "tests/devices/DeviceStage.h"

namespace game::test {
namespace {

// Puts a player's camera and a remote device in one scene and builds the draw list before, during
// and after the device's view. The camera that list names as the view camera must change with
// SetViewActive(), and the device's camera object must be active just while the view is on.
class DeviceView : public DeviceStage {
protected:
    sc::Camera* eye = nullptr;
    void SetUp() override {
        DeviceStage::SetUp();
        sc::GameObject& o = scene().CreateObject("Main Camera");
        o.SetTag("MainCamera");
        o.transform().localPosition = {0, 1.6f, -5};
        eye = &o.AddComponent<sc::Camera>();  // the player's, at depth 0
    }
    sc::DrawList Drawn() {
        sc::DrawList list;
        sc::BuildSceneDrawList(scene(), list);
        return list;
    }
};

TEST_F(DeviceView, TheViewOnShowsTheDevicesCameraOverThePlayersAndTheViewOffHidesIt) {
    for (const char* path : {"Gadgets/Drone", "Gadgets/Minicam"}) {
        SCOPED_TRACE(path);
        // The framework has already run this once before the test body; each call here makes
        // another player's camera and points `eye` at it.
        SetUp();  // a new device for each
        // Well away from the player's camera at (0, 1.6, -5), so that position alone tells which
        // camera the list chose.
        sc::GameObject& o = Spawn(path, {3, 0.2f, 2});
        o.GetComponent<sc::Rigidbody>()->useGravity = false;
        RemoteDevice& device = *o.GetComponent<RemoteDevice>();
        // The camera's object is inactive until the view is on, so the search has to include
        // inactive children.
        sc::Camera* cam = o.GetComponentInChildren<sc::Camera>(true);
        ASSERT_NE(cam, nullptr);
        Frames(1);
        EXPECT_FALSE(cam->gameObject().activeSelf()) << "thrown, not viewed";
        ASSERT_NE(Drawn().viewCamera(), nullptr);
        EXPECT_EQ(Drawn().viewCamera()->position, eye->transform().position());

        device.SetViewActive(true);
        Frames(1);
        EXPECT_TRUE(cam->gameObject().activeSelf());
        // Depth 2 is above the player's 0 and so draws over it; the -1 expected after leaving is
        // below it.
        EXPECT_FLOAT_EQ(cam->depth, 2);
        sc::DrawList on = Drawn();
        ASSERT_EQ(on.cameras.size(), 2u) << "the player's camera still draws, beneath";
        EXPECT_EQ(on.viewCamera()->position, cam->transform().position()) << "the screen shows the device's view";

        device.SetViewActive(false);
        Frames(1);
        EXPECT_FALSE(cam->gameObject().activeSelf());
        EXPECT_FLOAT_EQ(cam->depth, -1);
        EXPECT_EQ(Drawn().viewCamera()->position, eye->transform().position()) << "back to the player's view";
    }
}

}  // namespace
}  // namespace game::test

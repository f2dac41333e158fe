// Entering and leaving a device's view: its camera draws over the player's own while the
// view is on, and is hidden otherwise.
#include <gtest/gtest.h>

#include "content/MissionScene.h"
#include "gadgets/Drone.h"
#include "gadgets/MiniCam.h"
#include "mission/Manager.h"
#include "player/GadgetActions.h"
#include "player/GadgetBelt.h"
#include "player/Player.h"
#include "platform/ui/Graphic.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "tests/devices/DeviceStage.h"

namespace game::test {
namespace {

// Builds a bare scene with a player's camera, spawns a remote device in it and switches the
// device's view on and off, checking after each switch what would be drawn and what the HUD shows.
// SetUp must run before each device, because it replaces the runtime and points eye at the new
// scene's camera. Changes made through SetViewActive are read back only after frames have been
// stepped.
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
    // Builds the list afresh on each call, so a result kept in a variable does not follow later
    // changes to the scene.
    sc::DrawList Drawn() {
        sc::DrawList list;
        sc::BuildSceneDrawList(scene(), list);
        return list;
    }
};

TEST_F(DeviceView, TheViewOnShowsTheDevicesCameraOverThePlayersAndTheViewOffHidesIt) {
    for (const char* path : {"Gadgets/Drone", "Gadgets/Minicam"}) {
        SCOPED_TRACE(path);
        // Fresh alone would not do: it replaces the runtime, leaving no main camera and eye
        // pointing into the destroyed scene.
        SetUp();  // a new device for each
        sc::GameObject& o = Spawn(path, {3, 0.2f, 2});
        // The stage has no floor, so with gravity on the device would fall while the frames run.
        o.GetComponent<sc::Rigidbody>()->useGravity = false;
        RemoteDevice& device = *o.GetComponent<RemoteDevice>();
        sc::Camera* cam = o.GetComponentInChildren<sc::Camera>(true);
        ASSERT_NE(cam, nullptr);
        Frames(1);
        EXPECT_FALSE(cam->gameObject().activeSelf()) << "thrown, not viewed";
        ASSERT_NE(Drawn().viewCamera(), nullptr);
        // The two cameras stand well apart, the device near (3, 0.2, 2) and the eye at (0, 1.6,
        // -5), so position alone tells whose view is drawn.
        EXPECT_EQ(Drawn().viewCamera()->position, eye->transform().position());

        device.SetViewActive(true);
        Frames(1);
        EXPECT_TRUE(cam->gameObject().activeSelf());
        // Depth 2 puts it above the player's camera at 0; the -1 expected after leaving puts it
        // below.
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

TEST_F(DeviceView, WhileADeviceIsLookedThroughTheHudShowsItsFrameAndTheWayOutInsteadOfTheGun) {
    struct Case { const char* path; const char* gadget; sc::KeyCode key; const char* hint; };
    const Case cases[] = {
        {"Gadgets/Drone", "Drone_Amount", sc::KeyCode::Alpha1, "Drone view - press 1 or ability button 1 to leave"},
        {"Gadgets/Minicam", "Minicam_Amount", sc::KeyCode::Alpha2, "Camera view - press 2 or ability button 2 to leave"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SetUp();
        Manager& m = content::BuildController(scene());
        sc::GameObject& local = scene().CreateObject("LocalPlayer");
        local.SetActive(false);
        Player& player = local.AddComponent<Player>();
        m.player = &player;
        GadgetBelt& belt = local.AddComponent<GadgetBelt>();
        RegisterGadgetActions(rt->templates().components());
        belt.Equip(Gadgets(*rt), rt->templates().components());
        // The index is looked up by the gadget's name, and the key set here is the one the hint
        // must name: Alpha1 gives "press 1".
        belt.SetGadgetKey(Gadgets(*rt)->IndexOf(c.gadget), c.key);
        sc::GameObject& o = Spawn(c.path, {3, 0.2f, 2});
        o.GetComponent<sc::Rigidbody>()->useGravity = false;
        RemoteDevice& device = *o.GetComponent<RemoteDevice>();
        // With two frames, the check does not depend on whether the device or the HUD updates
        // first within a frame.
        Frames(2);
        EXPECT_TRUE(m.GunHud->activeSelf());
        EXPECT_FALSE(m.DeviceFrame->activeSelf());

        device.SetViewActive(true);
        Frames(2);
        EXPECT_FALSE(m.GunHud->activeSelf()) << "no gun figures or crosshair over the device's picture";
        EXPECT_TRUE(m.DeviceFrame->activeSelf());
        EXPECT_EQ(m.DeviceHint->text, c.hint);

        device.SetViewActive(false);
        Frames(2);
        EXPECT_TRUE(m.GunHud->activeSelf());
        EXPECT_FALSE(m.DeviceFrame->activeSelf());
    }
}

}  // namespace
}  // namespace game::test

// The remote cameras across peers: only the owner's copy flies, the others follow it; a
// pick-up or a shot removes the device on every peer and tells its owner once; a destroy
// asked on another peer's copy changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/Targets.h"
#include "frontend/StoredKeys.h"
#include "gadgets/Drone.h"
#include "gadgets/MiniCam.h"
#include "mission/Manager.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetHub.h"
#include "platform/net/NetView.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "player/Player.h"
#include "tests/devices/DeviceStage.h"
#include "tests/mission/MissionFixture.h"

namespace game::test {
namespace {

class DevicePeers : public Peers {
protected:
    /// A host and a client with the device templates, each with a recording owner.
    Room Ready() {
        Room room = HostAndClient();
        for (Device* d : {&room.host, &room.client}) {
            content::RegisterDeviceTemplates(*d->rt);
            d->scene().CreateObject("Owner").AddComponent<RecordingOwner>();
        }
        return room;
    }
    static RecordingOwner& OwnerOn(Device& d) { return *d.scene().FindObjectOfType<RecordingOwner>(); }
    /// The copy of a networked object on `d`, or nullptr once it is gone there.
    static sc::GameObject* CopyOn(Device& d, uint32_t viewId) {
        sc::NetView* v = d.net->FindView(viewId);
        return v && !v->gameObject().destroyed() ? &v->gameObject() : nullptr;
    }
};

TEST_F(DevicePeers, APickedUpOrShotDeviceIsGoneOnEveryPeerAndItsOwnerIsToldOnce) {
    struct Case {
        const char* path;
        RemoteDevice::Kind kind;
        const char* how;
        std::function<void(RemoteDevice&)> destroy;
    };
    const Case cases[] = {
        {"Gadgets/Drone", RemoteDevice::Kind::Drone, "picked up",
         [](RemoteDevice& d) { dynamic_cast<Drone&>(d).DestroyDrone(); }},
        {"Gadgets/Minicam", RemoteDevice::Kind::Minicam, "picked up",
         [](RemoteDevice& d) { d.DestroyDevice(); }},
        {"Gadgets/Minicam", RemoteDevice::Kind::Minicam, "shot",  // as the gun reaches it
         [](RemoteDevice& d) { dynamic_cast<MinicamTarget&>(d).DestroyMinicam(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.how);
        devices.clear();
        Room room = Ready();
        Device& owner = room.client;  // not the host: the owner decides, not the host
        Device& other = room.host;
        sc::GameObject* spawned = owner.net->NetSpawn(c.path, {0, 1, 5}, sc::Quat::identity());
        ASSERT_NE(spawned, nullptr);
        const uint32_t id = spawned->GetComponent<sc::NetView>()->viewId();
        Step(5);
        ASSERT_NE(CopyOn(other, id), nullptr) << "the other peer holds a copy";
        RemoteDevice* device = spawned->GetComponent<RemoteDevice>();
        RemoteDevice* copy = CopyOn(other, id)->GetComponent<RemoteDevice>();
        ASSERT_TRUE(device && copy);
        EXPECT_EQ(device->DeviceKind(), c.kind);

        c.destroy(*copy);
        Step(5);
        EXPECT_NE(CopyOn(owner, id), nullptr) << "another peer's destroy is ignored";
        EXPECT_NE(CopyOn(other, id), nullptr);
        EXPECT_TRUE(OwnerOn(other).told.empty());
        EXPECT_TRUE(OwnerOn(owner).told.empty());

        device->SetViewActive(true);
        Step(1);
        c.destroy(*device);
        c.destroy(*device);  // a pick-up and a shot in the same frame
        Step(5);
        EXPECT_EQ(CopyOn(owner, id), nullptr);
        EXPECT_EQ(CopyOn(other, id), nullptr) << "gone on every peer";
        EXPECT_EQ(OwnerOn(owner).told, std::vector<RemoteDevice::Kind>{c.kind}) << "told once";
        EXPECT_TRUE(OwnerOn(other).told.empty()) << "the other peer's player threw nothing";
    }
}

TEST_F(DevicePeers, AMiniCameraSticksOnItsOwnersPeerAndTheOtherPeersShowItThere) {
    Room room = Ready();
    for (Device* d : {&room.host, &room.client}) StaticBox(d->scene(), {0, 1, 4}, {4, 4, 0.3f}, tags::Wall);
    sc::GameObject* spawned = room.client.net->NetSpawn("Gadgets/Minicam", {0, 1, 0}, sc::Quat::identity());
    ASSERT_NE(spawned, nullptr);
    MiniCam& mine = *spawned->GetComponent<MiniCam>();
    mine.rb->SetVelocity({0, 0, 20});
    Step(3);
    sc::GameObject* held = CopyOn(room.host, mine.pv->viewId());
    ASSERT_NE(held, nullptr);
    MiniCam& copy = *held->GetComponent<MiniCam>();
    EXPECT_TRUE(copy.rb->isKinematic);
    EXPECT_FALSE(copy.rb->useGravity);
    EXPECT_FALSE(mine.rb->isKinematic) << "the owner's copy flies";
    Step(60);
    ASSERT_TRUE(mine.rb->isKinematic) << "stuck on the owner's peer";
    EXPECT_LT(sc::Vec3::Distance(copy.transform().position(), mine.transform().position()), 0.01f);
    EXPECT_LT(sc::Vec3::Angle(copy.transform().forward(), {0, 0, -1}), 1);
}

// The whole road of a shot in the shipped game: the player's own gun hits its mini-camera.
TEST(DeviceShot, ThePlayersGunRemovesAMiniCameraItHitsAndItsOwnerIsTold) {
    sc::Runtime rt;
    rt.log().SetMinLevel(sc::LogLevel::Error);
    sc::NetHub hub{sc::NetHubSettings::Accepting({})};
    content::InstallServices(rt, &hub);
    content::RegisterGame(rt);
    Set(rt.prefs(), keys::Offline, 1);
    rt.LoadScene(1);
    rt.Run(120);
    Manager* m = rt.scene().FindObjectOfType<Manager>();
    ASSERT_TRUE(m && m->player);
    auto* player = dynamic_cast<Player*>(m->player.component());
    ASSERT_NE(player, nullptr);
    auto& owner = rt.scene().CreateObject("Owner").AddComponent<RecordingOwner>();

    sc::Transform& eye = player->cam->transform();
    const sc::Vec3 ahead = eye.position() + eye.forward() * 3;
    auto* net = rt.GetService<sc::NetClient>();
    sc::GameObject* spawned = net->NetSpawn("Gadgets/Minicam", ahead, sc::Quat::identity());
    ASSERT_NE(spawned, nullptr);
    MiniCam& cam = *spawned->GetComponent<MiniCam>();
    cam.rb->isKinematic = true;                                  // as if stuck there
    spawned->GetComponent<sc::SphereCollider>()->radius = 0.6f;  // hip-fire spread cannot miss
    sc::Handle<sc::GameObject> alive = spawned;
    rt.Run(2);
    ASSERT_TRUE(alive.get());

    sc::ScriptedInput::Of(sc::Input::Of(rt)).PressButton("Fire1");
    rt.Run(3);
    EXPECT_FALSE(alive.get()) << "the shot removed it";
    EXPECT_EQ(owner.told, std::vector<RemoteDevice::Kind>{RemoteDevice::Kind::Minicam});
}

}  // namespace
}  // namespace game::test

#pragma once
// Devices joined by an in-process hub, each with a small mission scene: the controller
// with its boards and finish screen, nine empty maps, start positions, a start zone and a
// local player. Stepped together at a fixed frame time and seed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/Layers.h"
#include "content/Sensors.h"
#include "mission/ConnectionStatus.h"
#include "mission/LevelHolder.h"
#include "mission/Manager.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetHub.h"
#include "platform/net/NetView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "common/DetectObstruction.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"

namespace game::test {

struct Device {
    std::unique_ptr<sc::Runtime> rt;
    sc::NetClient* net = nullptr;
    Manager* manager = nullptr;
    Player* player = nullptr;
    sc::Scene& scene() { return rt->scene(); }
    sc::Prefs& prefs() { return rt->prefs(); }
};

inline void BuildMiniMission(sc::Scene& s, Device& d) {
    layers::Setup(s);
    auto batch = s.BeginBatch();
    sc::GameObject& mo = s.CreateObject("Manager");
    mo.AddComponent<sc::NetView>();
    Manager& m = mo.AddComponent<Manager>();
    auto board = [&](const char* name) { return &s.CreateObject(name).AddComponent<sc::TextMesh>(); };
    auto text = [&](const char* name) { return &s.CreateObject(name).AddComponent<sc::Text>(); };
    m.playersReadytext = board("ReadyBoard");
    m.mapText = board("MapBoard");
    m.roomcodeText = board("CodeBoard");
    m.serverText = board("ServerBoard");
    m.modeText = board("ModeBoard");
    m.serverText->text = "Server : ?";
    m.LevelName = text("LevelName");
    m.LevelFinishText = text("LevelFinishText");
    m.MoneyEarned = text("MoneyEarned");
    m.Kills = text("Kills");
    m.Intel_Collected = text("Intel_Collected");
    m.Mission_Complete = text("Mission_Complete");
    m.ProgressBar = text("ProgressBar");
    m.Ability1 = &s.CreateObject("Ability1").AddComponent<sc::Image>();
    m.Ability2 = &s.CreateObject("Ability2").AddComponent<sc::Image>();
    m.AdMoney = &s.CreateObject("AdMoney");
    m.LevelFinishScreen = &s.CreateObject("LevelFinishScreen");
    m.LevelFinishScreen->SetActive(false);
    m.TruckGO = &s.CreateObject("Truck");
    m.Truck = &m.TruckGO->AddComponent<sc::Animator>();
    m.HelicopterGO = &s.CreateObject("Helicopter");
    m.SunsetMaterial = std::make_shared<sc::Material>("Sunset");
    m.NightMaterial = std::make_shared<sc::Material>("Night");
    for (int i = 0; i < 9; ++i)
        m.levels.push_back(&s.CreateObject("Map" + std::to_string(i)).AddComponent<LevelHolder>());
    for (int i = 0; i < 2; ++i) {
        sc::GameObject& seat = s.CreateObject("Seat" + std::to_string(i));
        seat.transform().localPosition = {100.0f + 3 * i, 1, 0};
        m.NewSpawns.push_back(&seat);
    }
    m.playersLobby = &content::BoxSensor(s, "StartZone", nullptr, {0, 1, -4}, {4, 2, 2}, "Player");
    m.classes = {
        ClassObject{.Name = "Grenadier", .GunIndex = 2, .Health = 120, .Grenade_Amount = 2},
        ClassObject{.Name = "Tech", .GunIndex = 4, .Health = 90, .EMP_Amount = 3},
        ClassObject{.Name = "Bulwark", .GunIndex = 6, .Drone_Amount = 1, .RiotShieldHP = 100},
        ClassObject{.Name = "Enforcer", .GunIndex = 9, .Grenade_Amount = 1, .Flashbang_Amount = 1,
                    .BreachCharge_Amount = 1},
    };
    m.ssc = &s.CreateObject("ConnectionStatus").AddComponent<ConnectionStatus>();
    d.manager = &m;
    // The player's own start-up (registering, choosing the map) is left to each test.
    sc::GameObject& local = s.CreateObject("LocalPlayer");
    local.SetActive(false);
    d.player = &local.AddComponent<Player>();
    m.player = d.player;
}

/// A player body as the start zone sees it: tagged "Player", solid, kinematic.
inline sc::GameObject& Body(sc::Scene& s, sc::Vec3 at) {
    auto batch = s.BeginBatch();
    sc::GameObject& b = s.CreateObject("Body");
    b.SetTag("Player");
    b.layer = layers::Player;
    b.transform().localPosition = at;
    b.AddComponent<sc::Rigidbody>().isKinematic = true;
    b.AddComponent<sc::BoxCollider>().size = {0.6f, 1.8f, 0.6f};
    b.AddComponent<PlayerGFX>();
    return b;
}

class Peers : public ::testing::Test {
protected:
    sc::NetHub hub{sc::NetHubSettings::Accepting({"app"})};
    std::vector<std::unique_ptr<Device>> devices;

    void TearDown() override {
        for (auto& d : devices) d->rt.reset();  // clients go before the hub
    }

    /// A device with the mini mission loaded, not yet connected.
    Device& AddDevice(uint64_t seed = 7) {
        auto d = std::make_unique<Device>();
        sc::RuntimeSettings settings;
        settings.seed = seed;
        settings.name = "peer" + std::to_string(devices.size());
        d->rt = std::make_unique<sc::Runtime>(settings);
        d->rt->log().SetMinLevel(sc::LogLevel::Error);
        d->net = &d->rt->AddService<sc::NetClient>(*d->rt, hub);
        Device* raw = d.get();
        d->rt->RegisterScene(1, "MissionScene", [raw](sc::Scene& s) { BuildMiniMission(s, *raw); });
        d->rt->LoadScene(1);
        devices.push_back(std::move(d));
        return *raw;
    }

    /// Connects with `version` and joins a room of that partition, or creates one.
    void Join(Device& d, const std::string& version = "1.1test") {
        sc::ConnectionSettings settings;
        settings.applicationId = "app";
        settings.region = "eu";
        ASSERT_TRUE(d.net->ConnectWithVersion(settings, version));
        Step(3);
        ASSERT_TRUE(d.net->IsConnected());
        d.net->JoinRandomRoom();
        Step(3);
        if (!d.net->InRoom()) {
            d.net->CreateRoom(4);
            Step(3);
        }
        ASSERT_TRUE(d.net->InRoom());
    }

    /// A host and a client in one room, both with their map set.
    struct Room { Device& host; Device& client; };
    Room HostAndClient() {
        Device& host = AddDevice(1);
        Device& client = AddDevice(2);
        Join(host);
        Join(client);
        host.manager->SetMap();
        client.manager->SetMap();
        return {host, client};
    }

    void GoOffline(Device& d) {
        d.net->SetOfflineMode(true);
        d.net->JoinRandomRoom();
        Step(2);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            for (auto& d : devices) d->rt->Frame(1.0f / 60.0f);
    }
};

}  // namespace game::test

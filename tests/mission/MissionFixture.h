#pragma once
// Devices joined by an in-process hub, each with a small mission scene built from the
// shipped scene's pieces: the controller with its HUD and finish screen, the lobby with its
// boards and start zone, a vehicle, nine empty maps and a local player. Stepped together
// at a fixed frame time and seed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/Layers.h"
#include "content/MissionScene.h"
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
#include "player/GadgetActions.h"
#include "player/GadgetBelt.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"

namespace game::test {

/// A class carrying gadgets given by their amount keys in the device's gadget records.
inline ClassObject Carrying(sc::Runtime& rt, ClassObject c, std::initializer_list<std::pair<const char*, int>> amounts) {
    const GadgetTable& table = *Gadgets(rt);
    c.gadgets.assign(table.size(), 0);
    for (auto [key, amount] : amounts) {
        const int g = table.IndexOf(key);
        EXPECT_GE(g, 0) << key;
        if (g >= 0) c.gadgets[static_cast<size_t>(g)] = amount;
    }
    return c;
}

struct Device {
    std::unique_ptr<sc::Runtime> rt;
    sc::NetClient* net = nullptr;
    Manager* manager = nullptr;
    Player* player = nullptr;
    sc::Scene& scene() { return rt->scene(); }
    sc::Prefs& prefs() { return rt->prefs(); }
};

/// The mission scene's own pieces, with the lobby at the origin, a two-seat vehicle far
/// off, nine empty maps and a class table of the tests' own.
inline void BuildMiniMission(sc::Scene& s, Device& d) {
    layers::Setup(s);
    auto batch = s.BeginBatch();
    Manager& m = content::BuildController(s);
    content::BuildLobby(s, m, {.origin = {0, 0, 0}, .startZoneCenter = {0, 1, -4}, .startZoneSize = {4, 2, 2}});
    content::BuildVehicles(s, m, {.origin = {100, 0, 0}, .seats = {{0, 1, 0}, {3, 1, 0}}});
    std::vector<content::MapData> maps(9);
    for (size_t i = 0; i < maps.size(); ++i) {
        maps[i].name = "Map" + std::to_string(i);
        maps[i].source = "test map " + std::to_string(i);
    }
    content::BuildMissionMaps(s, m, maps);
    m.serverText->text = "Server: ?";
    sc::Runtime& rt = s.runtime();
    m.classes = {
        Carrying(rt, {.Name = "Grenadier", .GunIndex = 2, .Health = 120}, {{"Grenade_Amount", 2}}),
        Carrying(rt, {.Name = "Tech", .GunIndex = 4, .Health = 90}, {{"EMP_Amount", 3}}),
        Carrying(rt, {.Name = "Bulwark", .GunIndex = 6}, {{"Drone_Amount", 1}, {"RiotShieldHP", 100}}),
        Carrying(rt, {.Name = "Enforcer", .GunIndex = 9},
                 {{"Grenade_Amount", 1}, {"Flashbang_Amount", 1}, {"BreachCharge_Amount", 2}}),
    };
    // The connection piece would join rooms and spawn bodies on its own; the tests do both.
    m.ssc = &s.CreateObject("ConnectionStatus").AddComponent<ConnectionStatus>();
    d.manager = &m;
    // The player's own start-up (registering, choosing the map) is left to each test.
    sc::GameObject& local = s.CreateObject("LocalPlayer");
    local.SetActive(false);
    d.player = &local.AddComponent<Player>();
    // The shipped gadgets, as the player template equips them.
    RegisterGadgetActions(rt.templates().components());
    local.AddComponent<GadgetBelt>().Equip(Gadgets(rt), rt.templates().components());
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

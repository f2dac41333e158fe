/*
 * Runs several game runtimes in one process, in step with one another, so that tests can watch
 * them connect, meet in rooms and leave. AddDevice builds a runtime on the shared hub and writes
 * the player's choice into its prefs; loading MissionScene then starts the connection from those
 * prefs. Join does both and steps all devices until the new one is in a room. The static helpers
 * look into one device, and Partitions looks at the service's side.
 */
#pragma once
// A few devices joined by one in-process room service, each with MenuScene (the stand-in
// menu) and a MissionScene that holds only the connection objects and three spawn points.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "mission/ConnectionStatus.h"
#include "mission/RoomConnector.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetHub.h"
#include "platform/net/NetView.h"
#include "platform/scene/Scene.h"

namespace game::testing {

// The hub is built to accept these four ids; a device configured with another one is refused.
inline constexpr const char* kFirst = "00000000-0000-4000-8000-000000000001";
inline constexpr const char* kSecond = "00000000-0000-4000-8000-000000000002";
inline constexpr const char* kThird = "00000000-0000-4000-8000-000000000003";
inline constexpr const char* kConfigured = "00000000-0000-4000-8000-00000000000c";

// The argument fills the "fallback" entry, which is also the default application, so a test can
// pass an id the hub does not know and provoke a refusal.
inline std::string AppConfig(const std::string& configured = kConfigured) {
    return std::string(R"({"net": {"applications": {"first": ")") + kFirst + R"(", "second": ")" + kSecond +
           R"(", "third": ")" + kThird + R"(", "fallback": ")" + configured +
           R"("}, "defaultApplication": "fallback", "defaultRegion": "us"}})";
}

// Used both to build the mission and to check where bodies appear, so the two cannot drift apart.
inline const std::vector<sc::Vec3>& SpawnPoints() {
    static const std::vector<sc::Vec3> points = {{-4, 0, 10}, {0, 0, 12}, {4, 0, 14}};
    return points;
}

// Written to the prefs by AddDevice. {"12345", 2, 1} means code 12345, server 2, offline play.
struct StoredChoice {
    std::string code;
    int server = 2;
    int offline = 0;
};

class ConnectionFixture : public ::testing::Test {
public:
    // Declared before devices, so it is destroyed after the runtimes whose clients were given it.
    sc::NetHub hub{sc::NetHubSettings::Accepting({kFirst, kSecond, kThird, kConfigured})};
    std::vector<std::unique_ptr<sc::Runtime>> devices;

    /// A device with the choice stored, its scenes registered, not loaded yet.
    sc::Runtime& AddDevice(const StoredChoice& choice, const std::string& config = AppConfig()) {
        sc::RuntimeSettings s;
        // Taken before the device is added: the first gets seed 7 and the name peer1, the second
        // seed 8 and peer2.
        s.seed = devices.size() + 7;
        s.name = "peer" + std::to_string(devices.size() + 1);
        // The vector holds pointers, so references returned earlier stay valid when it grows.
        auto& rt = *devices.emplace_back(std::make_unique<sc::Runtime>(s));
        rt.config().LoadText(config, rt.log());
        rt.AddService<sc::NetClient>(rt, hub);
        // Bodies finds players by this object name, so the two must stay the same.
        rt.templates().Register(content::kPlayerTemplate,
                                [](sc::Scene& scene) -> sc::GameObject& { return scene.CreateObject("Player"); });
        rt.RegisterScene(0, "MenuScene", content::BuildMenuScene);
        rt.RegisterScene(1, "MissionScene", [](sc::Scene& scene) {
            std::vector<sc::GameObject*> points;
            for (size_t i = 0; i < SpawnPoints().size(); ++i) {
                auto& p = scene.CreateObject("Spawn " + std::to_string(i));
                p.transform().SetPosition(SpawnPoints()[i]);
                points.push_back(&p);
            }
            content::BuildConnection(scene, points);
        });
        // Stored before any scene loads. Leaving the load to the caller gives a test room to
        // change prefs, replace a scene or start log capture first.
        Set(rt.prefs(), keys::Code, choice.code);
        Set(rt.prefs(), keys::Server, choice.server);
        Set(rt.prefs(), keys::Offline, choice.offline);
        return rt;
    }

    /// A device that loads MissionScene and runs until it is in a room (at most 2 s).
    sc::Runtime& Join(const StoredChoice& choice) {
        sc::Runtime& rt = AddDevice(choice);
        rt.LoadScene(1);
        for (int i = 0; i < 120 && !net(rt).InRoom(); ++i) Step();
        // A fatal ASSERT needs a function returning void, so a failed join is recorded here and
        // the calling test carries on.
        EXPECT_TRUE(net(rt).InRoom()) << rt.settings().name << " never got into a room";
        return rt;
    }

    /// One frame on every device, in the order added.
    void Step(int frames = 1) {
        for (int f = 0; f < frames; ++f)
            for (auto& d : devices) d->Frame(1.0f / 60.0f);
    }

    static sc::NetClient& net(sc::Runtime& rt) { return *rt.GetService<sc::NetClient>(); }
    // This and connector dereference the lookup, so call them while the loaded scene holds the
    // component.
    static ConnectionStatus& status(sc::Runtime& rt) { return *rt.scene().FindObjectOfType<ConnectionStatus>(); }
    static RoomConnector& connector(sc::Runtime& rt) { return *rt.scene().FindObjectOfType<RoomConnector>(); }
    static std::vector<sc::GameObject*> Bodies(sc::Runtime& rt) {
        std::vector<sc::GameObject*> out;
        for (auto* v : rt.scene().FindObjectsOfType<sc::NetView>())
            if (v->gameObject().name == "Player") out.push_back(&v->gameObject());
        return out;
    }
    /// The matchmaking partition of every room the service holds, in creation order.
    std::vector<std::string> Partitions() const {
        std::vector<std::string> out;
        for (auto& r : hub.server().rooms()) out.push_back(r.partition);
        return out;
    }
};

}  // namespace game::testing

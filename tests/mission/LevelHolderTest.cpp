// Random placement: a fixed seed, a few boxes of level geometry, and a stand-in template
// under "Spawnables/" that records where each copy went. Draws are checked against a copy
// of the device's generator, so an extra or missing draw (a ray cast more or less, a
// yaw skipped) shows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/Layers.h"
#include "frontend/AudioManager.h"
#include "mission/LevelHolder.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetHub.h"
#include "platform/net/NetView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"

namespace game {
namespace {

constexpr const char* kProbe = "Probe";

struct Peer {
    std::unique_ptr<sc::Runtime> rt;
    sc::NetClient* net = nullptr;
    sc::Scene& scene() { return rt->scene(); }
};

class Placement : public ::testing::Test {
protected:
    sc::NetHub hub{sc::NetHubSettings::Accepting({"app"})};
    std::vector<std::unique_ptr<Peer>> peers;

    void TearDown() override {
        for (auto& p : peers) p->rt.reset();  // clients go before the hub
    }

    Peer& AddPeer(uint64_t seed) {
        auto p = std::make_unique<Peer>();
        sc::RuntimeSettings settings;
        settings.seed = seed;
        p->rt = std::make_unique<sc::Runtime>(settings);
        p->rt->log().SetMinLevel(sc::LogLevel::Error);
        p->net = &p->rt->AddService<sc::NetClient>(*p->rt, hub);
        p->rt->templates().Register(std::string("Spawnables/") + kProbe, [](sc::Scene& s) -> sc::GameObject& {
            sc::GameObject& o = s.CreateObject(kProbe);
            o.AddComponent<sc::NetView>();
            return o;
        });
        layers::Setup(p->scene());
        peers.push_back(std::move(p));
        return *peers.back();
    }

    /// A peer alone in a local room: the host.
    Peer& Host(uint64_t seed = 11) {
        Peer& p = AddPeer(seed);
        p.net->SetOfflineMode(true);
        p.net->JoinRandomRoom();
        Step(2);
        EXPECT_TRUE(p.net->IsHost());
        return p;
    }

    void Join(Peer& p) {
        sc::ConnectionSettings settings;
        settings.applicationId = "app";
        ASSERT_TRUE(p.net->ConnectWithVersion(settings, "1.1level"));
        Step(3);
        p.net->JoinRandomRoom();
        Step(3);
        if (!p.net->InRoom()) {
            p.net->CreateRoom(4);
            Step(3);
        }
        ASSERT_TRUE(p.net->InRoom());
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            for (auto& p : peers) p->rt->Frame(1.0f / 60.0f);
    }

    static void Solid(sc::Scene& s, sc::Vec3 center, sc::Vec3 size, int layer = layers::Ground) {
        sc::GameObject& o = s.CreateObject("Surface");
        o.layer = layer;
        o.transform().localPosition = center;
        o.AddComponent<sc::BoxCollider>().size = size;
    }

    /// A closed 6 × 3 × 6 m room whose floor top is at y = 0 and ceiling at y = 3.
    static void ClosedRoom(sc::Scene& s) {
        Solid(s, {0, -0.1f, 0}, {6.4f, 0.2f, 6.4f});
        Solid(s, {0, 3.1f, 0}, {6.4f, 0.2f, 6.4f});
        Solid(s, {3.1f, 1.5f, 0}, {0.2f, 3, 6});
        Solid(s, {-3.1f, 1.5f, 0}, {0.2f, 3, 6});
        Solid(s, {0, 1.5f, 3.1f}, {6, 3, 0.2f});
        Solid(s, {0, 1.5f, -3.1f}, {6, 3, 0.2f});
    }

    static LevelHolder& Holder(sc::Scene& s, std::vector<sc::Vec3> anchors, std::vector<LevelObject> rules) {
        sc::GameObject& o = s.CreateObject("Map");
        auto& h = o.AddComponent<LevelHolder>();
        h.FloorWallLayer = sc::LayerMask::Layer(layers::Ground);
        for (sc::Vec3 a : anchors) {
            sc::GameObject& room = s.CreateObject("Room", &o.transform());
            room.transform().localPosition = a;
            h.Rooms.push_back(&room);
        }
        h.Traps = std::move(rules);
        return h;
    }

    static std::vector<sc::GameObject*> Probes(sc::Scene& s) {
        std::vector<sc::GameObject*> out;
        for (sc::NetView* v : s.FindObjectsOfType<sc::NetView>())
            if (v->gameObject().name == kProbe) out.push_back(&v->gameObject());
        return out;
    }
};

/// Replays the draws of `passes` placement passes of kind `dir` with one room.
void ReplayPasses(sc::Random& r, int dir, int passes) {
    for (int i = 0; i < passes; ++i) {
        r.Range(0, 1);
        if (dir < 0 || dir > 2) continue;
        r.Range(-1.0f, 1.0f);
        if (dir == 0) r.Range(-1.0f, 0.0f);
        if (dir == 1) r.Range(0.0f, 1.0f);
        if (dir == 2) r.Range(-0.2f, 0.0f);
        r.Range(-1.0f, 1.0f);
        if (dir != 2) r.Range(0.0f, 360.0f);
    }
}

TEST_F(Placement, RulesWithNoCopiesToPlaceDrawNothingAndCastNothing) {
    Peer& host = Host();
    ClosedRoom(host.scene());
    LevelHolder& h = Holder(host.scene(), {{0, 1.5f, 0}}, {{kProbe, 0, 0}, {kProbe, -4, 2}, {kProbe, 0, 7}});
    sc::Random before = host.rt->random();
    h.SpawnObjects();
    EXPECT_EQ(host.rt->random().NextU32(), before.NextU32());
    EXPECT_TRUE(Probes(host.scene()).empty());
}

TEST_F(Placement, ARuleThatFindsNoSurfaceGivesUpAfter500Passes) {
    // Nothing to hit: floor and ceiling rays are rejected by angle; wall rays are accepted
    // with the miss's point (0, 0, 0), which must still count as no surface. A dir outside
    // 0..2 only draws its room.
    struct Case { int dir; const char* what; };
    for (Case c : {Case{0, "floor"}, Case{1, "ceiling"}, Case{2, "wall"}, Case{5, "unknown kind"}}) {
        SCOPED_TRACE(c.what);
        Peer& host = Host(static_cast<uint64_t>(20 + c.dir));
        LevelHolder& h = Holder(host.scene(), {{0, 5, 0}}, {{kProbe, 3, c.dir}});
        sc::Random expected = host.rt->random();
        ReplayPasses(expected, c.dir, LevelHolder::kMaxAttempts);
        h.SpawnObjects();
        EXPECT_EQ(host.rt->random().NextU32(), expected.NextU32()) << "not exactly 500 passes in the draw order";
        EXPECT_TRUE(Probes(host.scene()).empty());
    }
}

TEST_F(Placement, FloorAndCeilingRulesKeepDrawingUntilEveryCopyIsPlaced) {
    // From the middle of a closed room most rays hit walls, which floor and ceiling rules
    // reject; they go on until every copy has its surface, and stop there.
    struct Case { int dir; float surfaceY; };
    for (Case c : {Case{0, 0.0f}, Case{1, 3.0f}}) {
        SCOPED_TRACE(c.dir);
        Peer& host = Host(static_cast<uint64_t>(30 + c.dir));
        ClosedRoom(host.scene());
        LevelHolder& h = Holder(host.scene(), {{0, 1.5f, 0}}, {{kProbe, 6, c.dir}});
        h.SpawnObjects();
        auto probes = Probes(host.scene());
        ASSERT_EQ(probes.size(), 6u);
        for (sc::GameObject* p : probes) {
            EXPECT_NEAR(p->transform().position().y, c.surfaceY, 1e-3f);
            sc::Vec3 up = p->transform().up();  // yaw only: pitch and roll stay 0
            EXPECT_NEAR(up.y, 1.0f, 1e-4f);
        }
    }
}

TEST_F(Placement, WallRulesAcceptAnySurfaceAndFaceOutOfIt) {
    struct Case {
        const char* what;
        sc::Vec3 center, size;  // the only surface
        sc::Vec3 normal;        // its face towards the room anchor at (0, 0.5, 0)
    };
    const Case cases[] = {
        {"a floor", {0, -0.1f, 0}, {40, 0.2f, 40}, {0, 1, 0}},
        {"a wall ahead", {0, 0, 2.1f}, {40, 40, 0.2f}, {0, 0, -1}},
    };
    uint64_t seed = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Peer& host = Host(seed++);
        Solid(host.scene(), c.center, c.size);
        LevelHolder& h = Holder(host.scene(), {{0, 0.5f, 0}}, {{kProbe, 4, 2}});
        h.SpawnObjects();
        auto probes = Probes(host.scene());
        ASSERT_EQ(probes.size(), 4u);
        for (sc::GameObject* p : probes) {
            sc::Vec3 f = p->transform().forward();
            EXPECT_NEAR(sc::Vec3::Dot(f, c.normal), 1.0f, 1e-4f);
            // On the surface's face.
            sc::Vec3 face = c.center + c.normal * 0.1f;
            EXPECT_NEAR(sc::Vec3::Dot(p->transform().position() - face, c.normal), 0.0f, 1e-3f);
        }
        // tempRot keeps the orientation of the last accepted hit.
        EXPECT_NEAR(std::fabs(sc::Quat::Dot(h.tempRot, probes.back()->transform().rotation())), 1.0f, 1e-4f);
    }
}

TEST_F(Placement, AHolderWithRulesButNoRoomsLogsAndPlacesNothing) {
    Peer& host = Host();
    ClosedRoom(host.scene());
    LevelHolder& h = Holder(host.scene(), {}, {{kProbe, 2, 0}});
    host.rt->log().SetSink({});  // expected: checked below
    host.rt->log().StartCapture();
    sc::Random before = host.rt->random();
    h.SpawnObjects();
    EXPECT_TRUE(host.rt->log().Contains("no rooms", sc::LogLevel::Error));
    EXPECT_EQ(host.rt->random().NextU32(), before.NextU32());
    EXPECT_TRUE(Probes(host.scene()).empty());

    // Without rules to place, no rooms is no problem.
    host.rt->log().StartCapture();
    Holder(host.scene(), {}, {{kProbe, 0, 0}}).SpawnObjects();
    EXPECT_FALSE(host.rt->log().Contains("no rooms"));
}

TEST_F(Placement, OnlyTheHostPlacesAndTheCopiesOutliveIt) {
    Peer& host = AddPeer(1);
    Peer& client = AddPeer(2);
    Join(host);
    Join(client);
    ASSERT_TRUE(host.net->IsHost());
    ASSERT_FALSE(client.net->IsHost());
    for (Peer* p : {&host, &client}) ClosedRoom(p->scene());
    LevelHolder& onHost = Holder(host.scene(), {{0, 1.5f, 0}}, {{kProbe, 3, 0}});
    LevelHolder& onClient = Holder(client.scene(), {{0, 1.5f, 0}}, {{kProbe, 3, 0}});

    sc::Random before = client.rt->random();
    onClient.SpawnObjects();
    EXPECT_EQ(client.rt->random().NextU32(), before.NextU32());
    Step(3);
    EXPECT_TRUE(Probes(client.scene()).empty());
    EXPECT_TRUE(Probes(host.scene()).empty());

    onHost.SpawnObjects();
    Step(3);
    ASSERT_EQ(Probes(host.scene()).size(), 3u);
    auto seen = Probes(client.scene());
    ASSERT_EQ(seen.size(), 3u);
    for (sc::GameObject* p : seen) EXPECT_TRUE(p->GetComponent<sc::NetView>()->isRoomObject());

    host.net->Disconnect();
    Step(5);
    EXPECT_TRUE(client.net->IsHost());
    EXPECT_EQ(Probes(client.scene()).size(), 3u);
}

// ---- lights and ambience ----

TEST_F(Placement, TheMorningLightIsOnExactlyWhileTheMissionRunsAndTheAmbienceStartsWithTheMap) {
    Peer& host = Host();
    sc::Scene& s = host.scene();
    auto& audio = sc::Audio::Of(*host.rt);
    audio.AddClip("Sounds/Ambience", 30);
    Manager* manager = nullptr;
    LevelHolder* h = nullptr;
    {
        auto batch = s.BeginBatch();
        sc::GameObject& am = s.CreateObject("AudioManager");
        auto& sounds = am.AddComponent<AudioManager>();
        sounds.sounds.push_back(Sound{.name = "Ambience", .clip = audio.FindClip("Sounds/Ambience"), .loop = true});
        manager = &s.CreateObject("Manager").AddComponent<Manager>();
        manager->Menu = true;  // a bare flag holder: none of the mission flow runs
        h = &Holder(s, {{0, 1, 0}}, {});
        h->MorningLight = &s.CreateObject("MorningLight", &h->transform());
        h->NightLight = &s.CreateObject("NightLight", &h->transform());
    }
    EXPECT_EQ(h->manager, manager);
    Step();
    EXPECT_FALSE(h->MorningLight->activeSelf());
    EXPECT_TRUE(h->NightLight->activeSelf());
    EXPECT_EQ(audio.PlayCount("Sounds/Ambience"), 1);

    manager->gameStart = true;
    Step();
    EXPECT_TRUE(h->MorningLight->activeSelf());
    manager->gameStart = false;
    Step();
    EXPECT_FALSE(h->MorningLight->activeSelf());
    EXPECT_EQ(audio.PlayCount("Sounds/Ambience"), 1);
}

}  // namespace
}  // namespace game

// The ride in, end to end on the shipped mission scene: walking into the start zone seats
// the players in the vehicle, which drives them from the bay to the chosen map's entrance;
// there they stand at rest, unhurt, offline and in a room of two, with the map's guards awake.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Layers.h"
#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "mission/LevelHolder.h"
#include "mission/Manager.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetHub.h"
#include "platform/net/NetView.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"
#include "player/Player.h"

namespace game::content {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// The entrance area every map is placed at: where the vehicle stops (data/vehicle.json's
// last key, in the bay at (0, 0, -120)), as wide and long as its bed, head height.
constexpr sc::Vec3 kEntrance{60, 1.4f, -46};
constexpr sc::Vec3 kEntranceHalf{2.5f, 1.2f, 4.5f};
constexpr float kRideSeconds = 14;

bool InEntrance(sc::Vec3 p) {
    const sc::Vec3 d = p - kEntrance;
    return std::fabs(d.x) <= kEntranceHalf.x && std::fabs(d.y) <= kEntranceHalf.y &&
           std::fabs(d.z) <= kEntranceHalf.z;
}

struct Peer {
    std::unique_ptr<sc::Runtime> rt;
    Manager* manager() const { return rt->scene().FindObjectOfType<Manager>(); }
    Player* player() const { return rt->scene().FindObjectOfType<Player>(); }
    sc::Rigidbody* body() const {
        Player* p = player();
        return p ? p->body().GetComponent<sc::Rigidbody>() : nullptr;
    }
    sc::ScriptedInput& input() const { return sc::ScriptedInput::Of(sc::Input::Of(*rt)); }
};

class Ride : public ::testing::Test {
protected:
    sc::NetHub hub{sc::NetHubSettings::Accepting(
        {"5a0c6e1e-3f4b-4c59-9d0e-7b1f2a6c8d01", "8e7d2b44-91a6-4f3e-b0c5-2d9e6f1a7b02",
         "c3f9a8d2-5b17-4e60-8a4c-9f0b3d2e6c03"})};
    std::vector<Peer> peers;

    void TearDown() override { peers.clear(); }  // clients go before the hub

    Peer& AddPeer(int map, bool offline, uint64_t seed) {
        sc::RuntimeSettings s;
        s.seed = seed;
        s.name = "peer" + std::to_string(peers.size() + 1);
        Peer& p = peers.emplace_back(Peer{std::make_unique<sc::Runtime>(s)});
        sc::Runtime& rt = *p.rt;
        rt.log().SetSink(nullptr);
        rt.log().StartCapture();
        EXPECT_TRUE(rt.config().LoadFile(std::string(SC_DATA_DIR) + "/../config/net.json", rt.log()));
        InstallServices(rt, &hub);
        RegisterGame(rt);
        Set(rt.prefs(), keys::Offline, offline ? 1 : 0);
        Set(rt.prefs(), keys::Code, std::string("24680"));
        Set(rt.prefs(), keys::Server, 2);
        Set(rt.prefs(), keys::CurrentLevelIndex, map);
        rt.LoadScene(1);
        return p;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            for (Peer& p : peers) p.rt->Frame(kFrame);
    }
    bool StepUntil(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < int(seconds / kFrame); ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    bool AllStarted() const {
        return std::all_of(peers.begin(), peers.end(), [](const Peer& p) {
            Manager* m = p.manager();
            return m && m->gameStart;
        });
    }

    // The first peer walks ahead into the start zone; every peer is seated, and the
    // vehicle takes them to the entrance. `fastest` gets each local body's highest speed
    // in the ride (its own, relative to the vehicle it rides).
    void StartAndRide(std::vector<float>* fastest = nullptr) {
        peers[0].input().SetAxis("Vertical", 1);
        ASSERT_TRUE(StepUntil([&] { return AllStarted(); }, 6)) << "the start zone started the mission";
        peers[0].input().SetAxis("Vertical", 0);
        if (fastest) fastest->assign(peers.size(), 0.0f);
        for (int i = 0; i < int((kRideSeconds + 1.5f) / kFrame); ++i) {
            Step();
            for (size_t k = 0; fastest && k < peers.size(); ++k)
                if (sc::Rigidbody* b = peers[k].body())
                    (*fastest)[k] = std::max((*fastest)[k], b->velocity().magnitude());
        }
    }

    // Each peer's own body and every copy it shows stand in the entrance, at rest, health
    // as it was; the area itself holds nothing of the map.
    void ExpectArrived(const std::vector<int>& health) {
        for (size_t k = 0; k < peers.size(); ++k) {
            SCOPED_TRACE(peers[k].rt->settings().name);
            Manager* m = peers[k].manager();
            ASSERT_TRUE(m->Truck);
            EXPECT_TRUE(m->Truck->IsInState(0, "Parked")) << "the ride is over";
            sc::Rigidbody* body = peers[k].body();
            ASSERT_NE(body, nullptr);
            const sc::Vec3 at = body->transform().position();
            EXPECT_TRUE(InEntrance(at)) << "at " << sc::ToString(at);
            EXPECT_LT(body->velocity().magnitude(), 0.2f) << "at rest";
            EXPECT_EQ(peers[k].player()->health, health[k]);
            int bodies = 0;
            for (sc::NetView* v : peers[k].rt->scene().FindObjectsOfType<sc::NetView>()) {
                if (v->gameObject().name.rfind("Player", 0) != 0 || !v->GetComponent<sc::Rigidbody>()) continue;
                ++bodies;
                EXPECT_TRUE(InEntrance(v->transform().position())) << v->gameObject().path() << " at "
                                                                   << sc::ToString(v->transform().position());
            }
            EXPECT_EQ(bodies, int(peers.size())) << "every player's body, own and copies";
            // Nothing of the map stands in the arrival area.
            for (sc::Collider* c : peers[k].rt->scene().system<sc::PhysicsWorld>().OverlapSphere(
                     kEntrance, 3.0f, sc::LayerMask::Layer(layers::Ground))) {
                const LevelHolder* map = c->gameObject().GetComponentInParent<LevelHolder>();
                EXPECT_EQ(map, nullptr) << c->gameObject().path() << " is in the way";
            }
        }
    }
};

TEST_F(Ride, OfflineEveryMapIsReachedAtItsEntrance) {
    for (int map = 0; map < 9; ++map) {
        SCOPED_TRACE("map " + std::to_string(map));
        peers.clear();
        Peer& p = AddPeer(map, true, 11 + uint64_t(map));
        ASSERT_TRUE(StepUntil([&] { return p.player() && p.manager()->player; }, 3)) << "the player spawned";
        ASSERT_EQ(p.manager()->levelindex, map);
        const int health = p.player()->health;
        StartAndRide();
        ExpectArrived({health});
    }
}

TEST_F(Ride, InARoomOfTwoEveryMapIsReachedAtItsEntranceByBothPlayers) {
    for (int map = 0; map < 9; ++map) {
        SCOPED_TRACE("map " + std::to_string(map));
        peers.clear();
        AddPeer(map, false, 21 + uint64_t(map));
        Step(30);  // the host's room first
        AddPeer((map + 4) % 9, false, 31 + uint64_t(map));
        ASSERT_TRUE(StepUntil(
            [&] {
                return std::all_of(peers.begin(), peers.end(), [](const Peer& q) { return q.player(); }) &&
                       peers[1].manager()->levelindex == map && !peers[1].manager()->waitingForRoomIndex;
            },
            5))
            << "both spawned, the guest on the host's map";
        Step(30);
        const std::vector<int> health = {peers[0].player()->health, peers[1].player()->health};
        StartAndRide();
        ExpectArrived(health);
        // The host drives every guard of the map (up to 33) and stays under the service's
        // message rate, in the last room the service holds as in the first.
        EXPECT_EQ(hub.server().stats().rateLimited, 0u);
    }
}

// Both players drawn to the same seat, one of them a synced copy on each side: the bodies
// push each other apart gently and ride on; neither is thrown.
TEST_F(Ride, TwoPlayersAtOneSeatRideGently) {
    AddPeer(3, false, 41);
    Step(30);
    AddPeer(3, false, 42);
    ASSERT_TRUE(StepUntil([&] { return peers[0].player() && peers[1].player(); }, 5));
    Step(30);
    for (Peer& p : peers) p.manager()->NewSpawns.resize(1);
    std::vector<float> fastest;
    StartAndRide(&fastest);
    for (size_t k = 0; k < peers.size(); ++k) {
        SCOPED_TRACE(peers[k].rt->settings().name);
        EXPECT_LT(fastest[k], 4.0f) << "no faster than a walk";
        EXPECT_TRUE(InEntrance(peers[k].body()->transform().position()))
            << sc::ToString(peers[k].body()->transform().position());
    }
}

}  // namespace
}  // namespace game::content

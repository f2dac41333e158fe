// Missions end to end on the shipped scene, headless: the squad rides in, and an
// elimination map is won by shooting its guards, an intel map by walking onto its bags;
// a squad that only stands in the guards' sight goes down and the mission fails; a downed
// player is revived by its team-mate and the mission goes on; a charge breaks a wall and a
// grenade kills the guards of a room. Offline and in a room of two, on the in-process hub
// and on a strikecell-server process reached over ENet on loopback; the finish screen and
// the stored reward are read on every peer.
#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/DetectObstruction.h"
#include "common/Layers.h"
#include "common/PlayerDamage.h"
#include "common/Tags.h"
#include "content/Content.h"
#include "enemies/BagIntel.h"
#include "enemies/EnemyAI.h"
#include "enemies/EnemyHealth.h"
#include "gadgets/Grenade.h"
#include "frontend/StoredKeys.h"
#include "mission/LevelHolder.h"
#include "mission/Manager.h"
#include "mission/MapTable.h"
#include "nodes/NodesKit.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetHub.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "weapons/BreakableWall.h"
#include "player/FirstPersonController.h"
#include "player/OutOfBoundTrigger.h"
#include "player/Player.h"
#include "weapons/GunScript.h"
#include "tests/player/GadgetAccess.h"

namespace game::test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kRad = 3.14159265f / 180.0f;
constexpr int kIntelMap = 0;        // five bags
constexpr int kEliminationMap = 3;  // twenty kills
constexpr int kSapper = 3;          // grenades on the first ability key, a wall charge on the second
// Where the vehicle stops, as wide and long as its bed (see the ride's own test).
constexpr sc::Vec3 kEntrance{60, 1.4f, -46};
constexpr sc::Vec3 kEntranceHalf{2.5f, 1.2f, 4.5f};

bool InEntrance(sc::Vec3 p) {
    const sc::Vec3 d = p - kEntrance;
    return std::fabs(d.x) <= kEntranceHalf.x + 2 && std::fabs(d.z) <= kEntranceHalf.z + 2;
}

struct Peer {
    std::unique_ptr<sc::Runtime> rt;
    sc::Scene& scene() const { return rt->scene(); }
    Manager* manager() const { return scene().FindObjectOfType<Manager>(); }
    Player* player() const {
        Manager* m = manager();
        return m ? dynamic_cast<Player*>(m->player.component()) : nullptr;
    }
    sc::ScriptedInput& input() const { return sc::ScriptedInput::Of(sc::Input::Of(*rt)); }
    sc::NetClient* net() const { return rt->GetService<sc::NetClient>(); }
    std::vector<EnemyHealth*> LivingGuards() const {
        std::vector<EnemyHealth*> out;
        for (EnemyHealth* g : scene().FindObjectsOfType<EnemyHealth>())
            if (!g->Dead) out.push_back(g);
        return out;
    }
    std::string FinishText() const {
        Manager* m = manager();
        return m && m->LevelFinishText ? m->LevelFinishText->text : "";
    }
};

class Missions : public ::testing::Test {
protected:
    sc::NetHub hub{sc::NetHubSettings::Accepting(
        {"5a0c6e1e-3f4b-4c59-9d0e-7b1f2a6c8d01", "8e7d2b44-91a6-4f3e-b0c5-2d9e6f1a7b02",
         "c3f9a8d2-5b17-4e60-8a4c-9f0b3d2e6c03"})};
    // The room service as its own process instead of the hub, when a fixture starts one.
    std::unique_ptr<nodetest::ServerProcess> server;
    std::vector<Peer> peers;
    int classIndex = 0;  // "CurrentClass" of every peer added
    std::chrono::steady_clock::time_point lastFrame;

    void TearDown() override {
        peers.clear();  // clients go before the hub
        if (server) {
            EXPECT_EQ(server->Stop(), 0) << server->output();
            // Its last status line: the room's traffic went through it, not around it.
            const std::string& out = server->output();
            const size_t at = out.rfind(" relayed=");
            ASSERT_NE(at, std::string::npos) << out;
            EXPECT_GT(std::stoull(out.substr(at + 9)), 0u) << out;
            server.reset();
        }
    }

    /// Every region of the shipped configuration at the server process; no room service
    /// started inside the game.
    static std::string ServerEndpoints(int port) {
        std::string regions;
        for (const char* r : {"asia", "us", "eu"})
            regions += std::string(regions.empty() ? "" : ", ") + "\"" + r + "\": {\"host\": \"127.0.0.1\", \"port\": " +
                       std::to_string(port) + "}";
        return R"({"net": {"regions": {)" + regions + R"(}, "embeddedServer": {"enabled": false}}})";
    }

    Peer& AddPeer(int map, bool offline, uint64_t seed) {
        sc::RuntimeSettings s;
        s.seed = seed;
        s.name = "peer" + std::to_string(peers.size() + 1);
        Peer& p = peers.emplace_back(Peer{std::make_unique<sc::Runtime>(s)});
        sc::Runtime& rt = *p.rt;
        rt.log().SetMinLevel(sc::LogLevel::Error);
        EXPECT_TRUE(rt.config().LoadFile(std::string(SC_DATA_DIR) + "/../config/net.json", rt.log()));
        if (server) {
            EXPECT_TRUE(rt.config().Merge(ServerEndpoints(server->port()), rt.log()));
            content::InstallServices(rt);
        } else {
            content::InstallServices(rt, &hub);
        }
        content::RegisterGame(rt);
        Set(rt.prefs(), keys::Offline, offline ? 1 : 0);
        Set(rt.prefs(), keys::Code, std::string("13579"));
        Set(rt.prefs(), keys::Server, 2);
        Set(rt.prefs(), keys::CurrentLevelIndex, map);
        Set(rt.prefs(), keys::CurrentClass, classIndex);
        Set(rt.prefs(), keys::Money, 0);
        rt.LoadScene(1);
        return p;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            for (Peer& p : peers) p.rt->Frame(kFrame);
            // A real network answers in real time: at most four game seconds to one real
            // second, so that a round trip through the server costs a few frames, not dozens.
            if (server) {
                lastFrame += std::chrono::microseconds(int(kFrame * 1e6f / 4));
                const auto now = std::chrono::steady_clock::now();
                if (lastFrame > now)
                    std::this_thread::sleep_until(lastFrame);
                else
                    lastFrame = now;
            }
        }
    }
    bool StepUntil(const std::function<bool()>& done, float seconds, const std::function<void()>& each = {}) {
        for (int i = 0; i < int(seconds / kFrame); ++i) {
            if (done()) return true;
            if (each) each();
            Step();
        }
        return done();
    }
    bool Every(const std::function<bool(const Peer&)>& f) const { return std::all_of(peers.begin(), peers.end(), f); }

    /// One peer alone on `map`, or a host and a guest who joins it there.
    void Squad(int map, bool online) {
        AddPeer(map, !online, 5);
        if (online) {
            // The host's room first.
            ASSERT_TRUE(StepUntil([&] { return peers[0].net()->InRoom(); }, 10)) << "the host never got a room";
            Step(30);
            AddPeer((map + 4) % 9, false, 6);
        }
        ASSERT_TRUE(StepUntil(
            [&] {
                return Every([&](const Peer& q) {
                    return q.player() && q.manager()->levelindex == map && !q.manager()->waitingForRoomIndex;
                });
            },
            10))
            << "every player spawned, on the host's map";
        Step(30);
    }

    /// The first player walks into the start zone; the vehicle takes everyone to the map's
    /// entrance. Guards wake with the start and keep to their rooms: nobody is met, or shot,
    /// on arrival.
    void StartAndRide() {
        peers[0].input().SetAxis("Vertical", 1);
        ASSERT_TRUE(StepUntil([&] { return Every([](const Peer& q) { return q.manager()->gameStart; }); }, 6));
        peers[0].input().SetAxis("Vertical", 0);
        std::vector<int> health;
        for (Peer& p : peers) health.push_back(p.player()->health);
        ASSERT_TRUE(StepUntil([&] { return Every([](const Peer& q) { return q.manager()->Truck->IsInState(0, "Parked"); }); },
                              20));
        Step(60);
        for (size_t k = 0; k < peers.size(); ++k) {
            SCOPED_TRACE(peers[k].rt->settings().name);
            EXPECT_EQ(peers[k].player()->health, health[k]) << "unhurt on arrival";
            for (EnemyHealth* g : peers[k].LivingGuards())
                EXPECT_FALSE(InEntrance(g->transform().position()))
                    << g->gameObject().name << " at " << sc::ToString(g->transform().position());
        }
    }

    /// Puts the player's body standing at `feet` and turns its view onto `target`.
    static void StandAndAim(Player& p, std::optional<sc::Vec3> feet, sc::Vec3 target) {
        sc::Transform& body = p.body().transform();
        if (feet) p.PlaceBody(*feet + sc::Vec3(0, 1.0f, 0), body.rotation());
        const sc::Vec3 eye = p.cam->transform().position();
        const sc::Vec3 d = target - eye;
        const float yaw = std::atan2(d.x, d.z) / kRad;
        const float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) / kRad;
        const sc::Quat facing = sc::Quat::Euler(0, yaw, 0);
        if (sc::Rigidbody* rb = p.body().GetComponent<sc::Rigidbody>())
            rb->Teleport(body.position(), facing);
        else
            body.SetRotation(facing);
        p.rbfps->cam->localRotation = sc::Quat::Euler(pitch, 0, 0);
        p.rbfps->mouseLook.LookRotationOverride(body, *p.rbfps->cam);
    }

    /// A floor point 3 m from `guard` with a clear line to it at chest height: in front of
    /// it (in its sight), or behind it.
    static std::optional<sc::Vec3> Spot(sc::Scene& s, const EnemyHealth& guard, bool inFront, float distance = 3) {
        const auto* ai = guard.GetComponent<EnemyAI>();
        const sc::Vec3 ahead = ai && ai->GFXRotation ? ai->GFXRotation->transform().forward() : sc::Vec3::forward();
        return Spot(s, guard.transform().position(), ahead, inFront, distance);
    }
    /// A floor point `distance` from the feet `g` with a clear line to it at chest height,
    /// nearest the `ahead` side or its back.
    static std::optional<sc::Vec3> Spot(sc::Scene& s, sc::Vec3 g, sc::Vec3 ahead, bool inFront, float distance = 3) {
        auto& physics = s.system<sc::PhysicsWorld>();
        const auto solid = sc::LayerMask::Layer(layers::Ground);
        const float start = std::atan2(ahead.x, ahead.z) + (inFront ? 0.0f : 180.0f * kRad);
        // Inside the map first: not through a doorway onto the road, where a chase leads.
        for (int k = 0; k < 32; ++k) {
            const bool anywhere = k >= 16;
            // Nearest the wanted side first: 0, +22.5, -22.5, +45, ...
            const int n = k % 16;
            const float a = start + float((n + 1) / 2) * (n % 2 ? 1.0f : -1.0f) * 22.5f * kRad;
            const sc::Vec3 dir{std::sin(a), 0, std::cos(a)};
            const sc::Vec3 chest = g + sc::Vec3(0, 1.2f, 0);
            if (physics.Raycast(chest, dir, distance + 0.8f, solid)) continue;  // the player fits, the line is clear
            sc::RaycastHit floor;
            const sc::Vec3 at = g + dir * distance;
            if (!physics.Raycast(at + sc::Vec3(0, 0.5f, 0), sc::Vec3::down(), 1.5f, solid, &floor)) continue;
            if (!anywhere && (!floor.gameObject || !floor.gameObject->GetComponentInParent<LevelHolder>())) continue;
            return floor.point;
        }
        return std::nullopt;
    }

    /// The shooter's peer picks the nearest guard it sees alive, stands 3 m from it, aims
    /// at its head and holds the trigger until its copy of the guard dies, reloading when
    /// the magazine is empty. The shooter is kept standing and supplied (the maps' decoys
    /// and cameras take rounds too): this run is about the kills.
    void KillGuards(Peer& shooter, int needed) {
        Player& p = *shooter.player();
        std::set<uint64_t> given_up;  // packed object ids
        sc::ObjectId aimedAt;
        float aimedHealth = 0;
        int aimedFrames = 0;
        auto& input = shooter.input();
        const bool won = StepUntil(
            [&] { return Every([&](const Peer& q) { return q.manager()->EnemiesKilled >= needed; }); }, 400, [&] {
                // Far more than a shotgun burst at close range takes in one frame: a downed
                // shooter holds the trigger in vain.
                static_cast<LocalPlayer&>(p).SetHealth(std::max(p.health, 10000));
                ASSERT_FALSE(p.Downed) << "the shooter went down";
                auto* gun = dynamic_cast<GunScript*>(p.currentGunScript.component());
                ASSERT_NE(gun, nullptr);
                std::vector<EnemyHealth*> alive = shooter.LivingGuards();
                // A guard that 20 s of fire has not hurt (out of reach behind the scenery) is
                // left for another: the map holds more guards than the objective needs.
                std::erase_if(alive, [&](EnemyHealth* g) { return given_up.count(g->gameObject().id().packed()) > 0; });
                if (alive.empty()) return;
                const sc::Vec3 me = p.body().transform().position();
                EnemyHealth* target = *std::min_element(alive.begin(), alive.end(), [&](EnemyHealth* a, EnemyHealth* b) {
                    return (a->transform().position() - me).sqrMagnitude() < (b->transform().position() - me).sqrMagnitude();
                });
                if (target->gameObject().id() != aimedAt || target->Health != aimedHealth) {
                    aimedAt = target->gameObject().id();
                    aimedHealth = target->Health;
                    aimedFrames = 0;
                } else if (++aimedFrames > int(20 / kFrame)) {
                    given_up.insert(aimedAt.packed());
                }
                const sc::Vec3 g = target->transform().position();
                const sc::Vec3 flat{g.x - me.x, 0, g.z - me.z};
                // A new place when too far, too close, or when something else takes the shots.
                sc::RaycastHit h;
                const sc::Vec3 eye = p.cam->transform().position();
                const sc::Vec3 head = g + sc::Vec3(0, 1.62f, 0);
                const bool blocked = shooter.scene().system<sc::PhysicsWorld>().Raycast(
                                         eye, (head - eye).normalized(), (head - eye).magnitude(), gun->enemylayer, &h) &&
                                     h.gameObject && h.gameObject->GetComponentInParent<EnemyHealth>() != target;
                std::optional<sc::Vec3> spot;
                if (flat.magnitude() > 4.5f || flat.magnitude() < 1.5f || blocked)
                    spot = Spot(shooter.scene(), *target, false);
                StandAndAim(p, spot, g + sc::Vec3(0, 1.62f, 0));
                if (gun->magazines < 1) gun->magazines = 1;
                if (gun->currentammo <= 0) {
                    input.ReleaseButton("Fire1");
                    if (gun->magazines > 0) input.PressKey(sc::KeyCode::R);
                } else {
                    input.HoldButton("Fire1");
                }
            });
        input.ReleaseButton("Fire1");
        for (Peer& q : peers) EXPECT_GE(q.manager()->EnemiesKilled, needed) << q.rt->settings().name;
        ASSERT_TRUE(won) << "kills on the shooter's peer: " << shooter.manager()->EnemiesKilled;
    }

    /// The picker walks onto one bag after another (its own copies) until every peer has
    /// counted `needed`.
    void TakeBags(Peer& picker, int needed) {
        Player& p = *picker.player();
        const bool won = StepUntil(
            [&] { return Every([&](const Peer& q) { return q.manager()->BagsCollected >= needed; }); }, 60, [&] {
                static_cast<LocalPlayer&>(p).SetHealth(std::max(p.health, 100));
                if (picker.manager()->BagsCollected >= needed) return;
                for (BagIntel* bag : picker.scene().FindObjectsOfType<BagIntel>()) {
                    if (bag->isTaken) continue;
                    const sc::Vec3 at = bag->transform().position();
                    if ((p.body().transform().position() - at).magnitude() > 1.5f)
                        p.PlaceBody(at + sc::Vec3(0, 1.0f, 0), p.body().transform().rotation());
                    return;
                }
            });
        // Bags lie close together: standing on the last one may take a neighbour too.
        for (Peer& q : peers) EXPECT_EQ(q.manager()->BagsCollected, peers[0].manager()->BagsCollected);
        ASSERT_TRUE(won);
    }

    /// Two seconds after the target is met: the finish screen says so on every peer and
    /// each stores its own reward for its own counters.
    void ExpectWon() {
        ASSERT_TRUE(StepUntil([&] { return Every([](const Peer& q) { return q.FinishText() == "Mission Complete"; }); },
                              3));
        for (Peer& q : peers) {
            SCOPED_TRACE(q.rt->settings().name);
            Manager& m = *q.manager();
            EXPECT_TRUE(m.LevelComplete);
            EXPECT_TRUE(m.LevelFinishScreen->activeInHierarchy());
            EXPECT_EQ(Get(q.rt->prefs(), keys::Money), 200 + 10 * m.EnemiesKilled + 20 * m.BagsCollected);
            EXPECT_EQ(Get(q.rt->prefs(), keys::PlayedGame), 1);
        }
    }

    void WinByShooting(bool online) {
        SCOPED_TRACE(online ? "a room of two, the guest shoots" : "offline");
        const int needed = kMapTable[kEliminationMap].target;
        peers.clear();
        Squad(kEliminationMap, online);
        StartAndRide();
        ASSERT_GE(int(peers[0].LivingGuards().size()), needed) << "the map holds enough guards";
        KillGuards(peers.back(), needed);
        ExpectWon();
    }

    void WinByTakingBags(bool online) {
        SCOPED_TRACE(online ? "a room of two, the guest takes the bags" : "offline");
        const int needed = kMapTable[kIntelMap].target;
        peers.clear();
        Squad(kIntelMap, online);
        StartAndRide();
        // The guards' fire must not end the run before the bags do.
        TakeBags(peers.back(), needed);
        ExpectWon();
    }

    /// Both players stand in front of guards without firing: the guards' bullets down them,
    /// the host declares the failure and every peer shows it and stores its reward.
    void FailByStandingInSight() {
        Squad(kEliminationMap, true);
        StartAndRide();
        const bool allDown = StepUntil(
            [&] { return Every([](const Peer& q) { return q.player()->Downed; }); }, 60, [&] {
                for (Peer& q : peers) {
                    Player& p = *q.player();
                    if (p.Downed) continue;
                    std::vector<EnemyHealth*> alive = q.LivingGuards();
                    ASSERT_FALSE(alive.empty());
                    // One guard each, standing in its sight.
                    EnemyHealth& guard = *alive[std::min(alive.size() - 1, size_t(&q - &peers[0]))];
                    const sc::Vec3 g = guard.transform().position();
                    const sc::Vec3 me = p.body().transform().position();
                    const float d = sc::Vec3(g.x - me.x, 0, g.z - me.z).magnitude();
                    StandAndAim(p, d > 4.5f ? Spot(q.scene(), guard, true) : std::nullopt, g + sc::Vec3(0, 1.62f, 0));
                }
            });
        ASSERT_TRUE(allDown);
        // The verdict shows 2 s after it is declared; the rest is room for the round trips.
        const bool failed =
            StepUntil([&] { return Every([](const Peer& q) { return q.FinishText() == "Mission Fail"; }); }, 6);
        for (Peer& q : peers)
            EXPECT_TRUE(failed) << q.rt->settings().name << ": \"" << q.FinishText() << "\", "
                                << q.scene().FindGameObjectsWithTag(tags::DownedPlayer).size() << " bodies down";
        ASSERT_TRUE(failed);
        for (Peer& q : peers) {
            SCOPED_TRACE(q.rt->settings().name);
            EXPECT_TRUE(q.manager()->GameEnd);
            EXPECT_FALSE(q.manager()->LevelComplete);
            EXPECT_EQ(Get(q.rt->prefs(), keys::PlayedGame), 1);
            EXPECT_EQ(Get(q.rt->prefs(), keys::Money), 10 * q.manager()->EnemiesKilled) << "a failure pays the kills only";
        }
    }

    /// The guest goes down at the entrance; the host walks up to its body, stays in reach
    /// until the pulse goes out and the guest is up again on its own peer with 30 health.
    /// One player of two down is no failure, before the revive or after it.
    void ReviveTheDownedGuest() {
        Squad(kIntelMap, true);
        StartAndRide();
        Peer& host = peers[0];
        Peer& guest = peers[1];
        Player& downed = *guest.player();
        Player& reviver = *host.player();
        // Off the vehicle's bed, on open road beside it: room to walk up from any side.
        std::optional<sc::Vec3> road;
        auto& physics = guest.scene().system<sc::PhysicsWorld>();
        for (sc::Vec3 off : {sc::Vec3(0, 0, -10), sc::Vec3(10, 0, 0), sc::Vec3(-10, 0, 0), sc::Vec3(0, 0, 10)}) {
            sc::RaycastHit floor;
            const sc::Vec3 above = kEntrance + off + sc::Vec3(0, 5, 0);
            if (!physics.Raycast(above, sc::Vec3::down(), 10, sc::LayerMask::Layer(layers::Ground), &floor) ||
                !floor.gameObject || floor.gameObject->GetComponentInParent<LevelHolder>())
                continue;
            road = floor.point;
            break;
        }
        ASSERT_TRUE(road) << "open road beside the vehicle";
        downed.PlaceBody(*road + sc::Vec3(0, 1.0f, 0), downed.body().transform().rotation());
        Step(int(1 / kFrame));
        static_cast<PlayerDamage&>(downed).TakeDamage(500);
        // The host's copy of the guest's body, once the host knows it is down.
        sc::GameObject* body = nullptr;
        ASSERT_TRUE(StepUntil(
            [&] {
                body = host.scene().FindWithTag(tags::DownedPlayer);
                return downed.Downed && body;
            },
            5))
            << "the guest is down on its peer and on the host's";
        Step(int(1 / kFrame));  // long enough for a verdict, were one coming
        for (Peer& q : peers) EXPECT_FALSE(q.manager()->GameEnd) << q.rt->settings().name << ": one of two down";

        const int revives = reviver.Revives;
        ASSERT_GE(revives, 1);
        const sc::Vec3 at = body->transform().position();
        const sc::Vec3 from = reviver.body().transform().position();
        const std::optional<sc::Vec3> start = Spot(host.scene(), at, from - at, true, 3.5f);
        ASSERT_TRUE(start) << "room to walk up to the body at " << sc::ToString(at);
        StandAndAim(reviver, start, at);
        Step(10);
        // Walked up to, the body stops the walk by itself: the player holds still in reach.
        host.input().SetAxis("Vertical", 1);
        // Facing it from the start: a turn on the way would be a placement, which stops the walk.
        const bool inReach = StepUntil([&] { return reviver.detectRevive && reviver.detectRevive->Obstruction; }, 4);
        host.input().SetAxis("Vertical", 0);
        ASSERT_TRUE(inReach) << "the reviver at " << sc::ToString(reviver.body().transform().position())
                             << ", the body at " << sc::ToString(body->transform().position());
        ASSERT_TRUE(StepUntil([&] { return !downed.Downed; }, 5)) << "revived on the guest's peer";
        EXPECT_EQ(downed.health, 30);
        EXPECT_EQ(downed.body().tag(), tags::Player);
        EXPECT_EQ(reviver.Revives, revives - 1);
        EXPECT_TRUE(StepUntil([&] { return host.scene().FindWithTag(tags::DownedPlayer) == nullptr; }, 3))
            << "the host sees the guest up";
        Step(int(3 / kFrame));
        EXPECT_EQ(downed.health, 30) << "nothing hurt it since";
        for (Peer& q : peers) {
            SCOPED_TRACE(q.rt->settings().name);
            EXPECT_FALSE(q.manager()->GameEnd);
            EXPECT_NE(q.FinishText(), "Mission Fail");
            EXPECT_FALSE(q.player()->Downed);
        }
    }
};

TEST_F(Missions, AnEliminationMapIsWonByShootingItsGuards) {
    ASSERT_EQ(kMapTable[kEliminationMap].objective, Objective::Elimination);
    WinByShooting(false);
}

TEST_F(Missions, AnEliminationMapIsWonByAGuestShootingItsGuards) { WinByShooting(true); }

TEST_F(Missions, AnIntelMapIsWonByTakingItsBags) {
    ASSERT_EQ(kMapTable[kIntelMap].objective, Objective::Intel);
    for (bool online : {false, true}) WinByTakingBags(online);
}

TEST_F(Missions, ASquadDownedByTheGuardsFailsTheMissionOnEveryPeer) { FailByStandingInSight(); }

TEST_F(Missions, ADownedPlayerRevivedByATeamMateIsUpWith30AndTheMissionGoesOn) { ReviveTheDownedGuest(); }

// The class's own ability keys on the shipped scene: the wall charge on the second key goes
// on the floor at a breakable wall of the map and the same key sets it off, breaking the
// wall; a grenade on the first key thrown at a knot of guards kills the guards in its
// reach, and the kill counter grows by exactly those. Each spends its own stock.
TEST_F(Missions, AWallChargeBreaksAWallAndAGrenadeKillsTheGuardsAroundIt) {
    classIndex = kSapper;
    Squad(kEliminationMap, false);
    StartAndRide();
    Peer& solo = peers[0];
    Player& p = *solo.player();
    auto& input = solo.input();
    auto& physics = solo.scene().system<sc::PhysicsWorld>();
    const auto solid = sc::LayerMask::Layer(layers::Ground);
    ASSERT_EQ(Gadget<GrenadeThrow>(p).key, sc::KeyCode::Alpha1);
    ASSERT_EQ(Gadget<WallBreachPlacing>(p).key, sc::KeyCode::Alpha2);
    const int grenades = Gadget<GrenadeThrow>(p).amount, charges = Gadget<WallBreachPlacing>(p).amount;
    ASSERT_GE(grenades, 1);
    ASSERT_GE(charges, 1);
    // This run is about the blasts: the guards' fire is not let end it.
    auto keepUp = [&] { static_cast<LocalPlayer&>(p).SetHealth(std::max(p.health, 100)); };
    // Ability keys are taken with the gun drawn and no action running.
    auto ready = [&] { return p.currentGun && p.currentGun->activeSelf() && !p.IsAction; };

    {
        SCOPED_TRACE("the wall charge");
        BreakableWall* wall = nullptr;
        sc::Vec3 stand, foot;
        for (BreakableWall* w : solo.scene().FindObjectsOfType<BreakableWall>()) {
            if (w->glass || w->Fragmented || !w->gameObject().activeInHierarchy()) continue;
            const sc::Transform& t = w->transform();
            for (float side : {-1.0f, 1.0f}) {
                const sc::Vec3 n = t.forward() * side;
                sc::RaycastHit floor;
                const sc::Vec3 at = t.position() + n * 1.2f;
                if (!physics.Raycast(at + sc::Vec3(0, 0.5f, 0), sc::Vec3::down(), 1.5f, solid, &floor)) continue;
                if (physics.Raycast(t.position() + sc::Vec3(0, 1.2f, 0) + n * 0.2f, n, 1.5f, solid)) continue;
                wall = w;
                stand = floor.point;
                foot = t.position() + n * 0.4f;
                break;
            }
            if (wall) break;
        }
        ASSERT_NE(wall, nullptr) << "the map holds a breakable wall with floor and room before it";
        ASSERT_TRUE(StepUntil(ready, 3, keepUp)) << "the gun in the hand after the ride";
        StandAndAim(p, stand, foot);
        Step(10);
        input.PressKey(sc::KeyCode::Alpha2);
        ASSERT_TRUE(StepUntil([&] { return Gadget<BreachPlacing>(p).ChargePlaced(); }, 2, keepUp))
            << "placed at " << sc::ToString(foot);
        Step(int(1 / kFrame));  // the gun back in the hand
        input.PressKey(sc::KeyCode::Alpha2);
        EXPECT_TRUE(StepUntil([&] { return wall->Fragmented; }, 2, keepUp)) << "the wall breaks";
        EXPECT_FALSE(Gadget<BreachPlacing>(p).ChargePlaced());
        EXPECT_EQ(Gadget<WallBreachPlacing>(p).amount, charges - 1);
        EXPECT_EQ(Gadget<GrenadeThrow>(p).amount, grenades) << "the other gadget's stock is untouched";
    }

    {
        SCOPED_TRACE("the grenade");
        // The guard with the most others within 4 m of it in clear line.
        const std::vector<EnemyHealth*> alive = solo.LivingGuards();
        ASSERT_FALSE(alive.empty());
        auto near = [&](const EnemyHealth& g) {
            int n = 0;
            const sc::Vec3 c = g.transform().position() + sc::Vec3(0, 1, 0);
            for (EnemyHealth* o : alive) {
                const sc::Vec3 d = o->transform().position() + sc::Vec3(0, 1, 0);
                if ((d - c).magnitude() < 4 && !physics.Linecast(c, d, solid)) ++n;
            }
            return n;
        };
        std::vector<EnemyHealth*> byCrowd = alive;
        std::stable_sort(byCrowd.begin(), byCrowd.end(),
                         [&](EnemyHealth* a, EnemyHealth* b) { return near(*a) > near(*b); });
        // The most crowded guard with room for the thrower, out of the blast's reach: behind
        // it first, else in front.
        EnemyHealth* target = nullptr;
        std::optional<sc::Vec3> spot;
        // Nor in knife reach of another guard, whose stab would take the hand first.
        auto clear = [&](std::optional<sc::Vec3> at) {
            return at && std::none_of(alive.begin(), alive.end(), [&](EnemyHealth* o) {
                       return (o->transform().position() - *at).magnitude() < 2.5f;
                   });
        };
        for (EnemyHealth* g : byCrowd) {
            for (bool inFront : {false, true})
                for (float d : {6.5f, 5.8f, 5.2f})
                    if (!spot) {
                        spot = Spot(solo.scene(), *g, inFront, d);
                        if (!clear(spot)) spot.reset();
                    }
            if (spot) {
                target = g;
                break;
            }
        }
        ASSERT_TRUE(spot) << "room to throw from near some guard";
        ASSERT_GE(near(*target), 2) << target->gameObject().name << " has company";
        const int killedBefore = solo.manager()->EnemiesKilled;
        ASSERT_TRUE(StepUntil(ready, 3, keepUp)) << "the gun back in the hand after the detonation";
        const std::string aimedAt = target->gameObject().name + " at " + sc::ToString(target->transform().position());
        StandAndAim(p, spot, target->transform().position() + sc::Vec3(0, 0.2f, 0));
        Step(2);
        ASSERT_TRUE(ready()) << "nothing in hand at the throwing spot";
        // Each guard's place and frame of death; a dead guard's body is removed after a while.
        struct Guard {
            sc::Handle<EnemyHealth> health;
            sc::Vec3 at;
            int diedAt = -1;
        };
        std::vector<Guard> guards;
        for (EnemyHealth* g : alive) guards.push_back({g, g->transform().position()});
        int frame = 0;
        auto track = [&] {
            ++frame;
            for (Guard& g : guards) {
                const EnemyHealth* h = g.health.get();
                if (g.diedAt < 0 && (!h || h->Dead)) g.diedAt = frame;
                if (h && g.diedAt < 0) g.at = h->transform().position();
            }
        };
        input.PressKey(sc::KeyCode::Alpha1);
        std::optional<sc::Vec3> blast;
        const bool exploded = StepUntil(
            [&] { return blast && solo.scene().FindObjectsOfType<Grenade>().empty(); }, 6, [&] {
                keepUp();
                track();
                for (Grenade* g : solo.scene().FindObjectsOfType<Grenade>()) blast = g->transform().position();
            });
        ASSERT_TRUE(exploded) << "thrown and gone off; grenades left " << Gadget<GrenadeThrow>(p).amount;
        StepUntil([] { return false; }, 0.5f, track);
        EXPECT_EQ(Gadget<GrenadeThrow>(p).amount, grenades - 1);
        // The blast kills in one frame every guard it reaches; deaths elsewhere are not its.
        std::map<int, int> blastKills;  // frame: guards killed within its reach
        int killed = 0;
        for (const Guard& g : guards) {
            if (g.diedAt < 0) continue;
            ++killed;
            if ((g.at - *blast).magnitude() < 5 + 1.5f) ++blastKills[g.diedAt];
        }
        int most = 0;
        for (auto [f, n] : blastKills) most = std::max(most, n);
        EXPECT_GE(most, 2) << "the guards around " << aimedAt << "; the blast at " << sc::ToString(*blast);
        EXPECT_EQ(solo.manager()->EnemiesKilled - killedBefore, killed) << "each kill counted once";
    }
}

// Falling off the ground the vehicle drives on: wherever a player walks off its edges, it
// lands in the shown map's out-of-bounds volume, and there it goes down where it last stood.
TEST_F(Missions, AFallOutOfTheMapDownsThePlayerWhereItLastStood) {
    Squad(kIntelMap, false);
    Peer& solo = peers[0];
    Manager& m = *solo.manager();
    // The road's edges (x -40..100, z -160..0), each a little past it and well below.
    const std::vector<sc::Vec3> under = {{-45, -20, -80}, {105, -20, -80}, {30, -20, -165}, {30, -20, 5}};
    for (size_t map = 0; map < m.levels.size(); ++map) {
        SCOPED_TRACE("map " + std::to_string(map));
        sc::GameObject& root = m.levels[map]->gameObject();
        const bool shown = root.activeSelf();
        root.SetActive(true);
        for (sc::Vec3 p : under) {
            bool caught = false;
            for (sc::Collider* c : solo.scene().system<sc::PhysicsWorld>().OverlapSphere(p, 0.5f))
                caught |= c->GetComponent<OutOfBoundTrigger>() && c->gameObject().GetComponentInParent<LevelHolder>() ==
                                                                      m.levels[map].get();
            EXPECT_TRUE(caught) << "under " << sc::ToString(p);
        }
        root.SetActive(shown);
    }

    StartAndRide();
    Player& p = *solo.player();
    const sc::Vec3 stood = p.body().transform().position();
    p.PlaceBody({30, 1, 8}, p.body().transform().rotation());  // off the road's far end
    ASSERT_TRUE(StepUntil([&] { return p.Downed; }, 5)) << "at " << sc::ToString(p.body().transform().position());
    Step(2);
    sc::Rigidbody& body = *p.body().GetComponent<sc::Rigidbody>();
    EXPECT_LT((body.transform().position() - stood).magnitude(), 0.5f) << sc::ToString(body.transform().position());
    EXPECT_LT(body.velocity().magnitude(), 0.5f);
    EXPECT_EQ(p.body().tag(), "DownedPlayer");
}

// The same online runs with the room service as its own process, reached over ENet on
// loopback like the game reaches a deployed one.
class MissionsOnAServer : public Missions {
protected:
    void SetUp() override {
        server = std::make_unique<nodetest::ServerProcess>();
        ASSERT_TRUE(server->Start(SC_SERVER_PATH, std::string(SC_DATA_DIR) + "/../config/net.json"))
            << server->output();
        lastFrame = std::chrono::steady_clock::now();
    }
};

TEST_F(MissionsOnAServer, AnIntelMapIsWonByAGuestTakingItsBags) { WinByTakingBags(true); }

TEST_F(MissionsOnAServer, ASquadDownedByTheGuardsFailsTheMissionOnEveryPeer) { FailByStandingInSight(); }

TEST_F(MissionsOnAServer, ADownedPlayerRevivedByATeamMateIsUpWith30AndTheMissionGoesOn) { ReviveTheDownedGuest(); }

TEST_F(MissionsOnAServer, AnEliminationMapIsWonByAGuestShootingItsGuards) { WinByShooting(true); }

}  // namespace
}  // namespace game::test

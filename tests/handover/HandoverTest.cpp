// Three devices in a mission on a strikecell-server process: the host's process dies (its
// transport goes silent without a goodbye, as a killed process's does) and the mission
// goes on for the other two on the new host, won or lost; a guest that dies and starts
// again takes its seat back within the grace time, with its health and ammunition; after
// it, the seat is free and the rejoin is refused; a new connection from another port with
// the seat's ticket gets the seat back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/Tags.h"
#include "content/Content.h"
#include "enemies/BagIntel.h"
#include "enemies/EnemyAI.h"
#include "enemies/EnemyHealth.h"
#include "enemies/GuardPatrol.h"
#include "frontend/StoredKeys.h"
#include "mission/ConnectionStatus.h"
#include "mission/Manager.h"
#include "mission/MapTable.h"
#include "mission/RoomConnector.h"
#include "mission/Rejoin.h"
#include "nodes/NodesKit.h"
#include "platform/ads/LocalAds.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/core/Config.h"
#include "platform/audio/Audio.h"
#include "platform/input/Application.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/input/TouchControls.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/NetClient.h"
#include "platform/net/Transport.h"
#include "platform/render/Screen.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "player/Player.h"
#include "weapons/GunScript.h"

namespace game::test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kIntelMap = 0;
constexpr int kEliminationMap = 3;

/// A transport whose process can die: once severed nothing leaves or arrives, not even the
/// goodbye of a disconnect. The ENet host under it is kept, silent, until the test ends.
class Severable : public sc::ClientTransport {
public:
    Severable(std::unique_ptr<sc::ClientTransport> inner, std::vector<std::unique_ptr<sc::ClientTransport>>& graves)
        : inner_(std::move(inner)), graves_(graves) {}
    ~Severable() override { Sever(); }
    /// Nothing leaves or arrives from now on.
    void Sever() {
        if (inner_) graves_.push_back(std::move(inner_));
    }
    bool Connect(const std::string& host, int port) override { return inner_ && inner_->Connect(host, port); }
    void Disconnect() override {}
    void Send(sc::NetChannel c, std::span<const uint8_t> p) override {
        if (inner_) inner_->Send(c, p);
    }
    void Flush() override {
        if (inner_) inner_->Flush();
    }
    void Poll(double now, std::vector<sc::TransportEvent>& out) override {
        if (inner_) inner_->Poll(now, out);
    }

private:
    std::unique_ptr<sc::ClientTransport> inner_;
    std::vector<std::unique_ptr<sc::ClientTransport>>& graves_;
};

struct Peer {
    std::unique_ptr<sc::Runtime> rt;
    Severable* link = nullptr;  // owned by the device's network client
    sc::Scene& scene() const { return rt->scene(); }
    Manager* manager() const { return scene().FindObjectOfType<Manager>(); }
    Player* player() const {
        Manager* m = manager();
        return m ? dynamic_cast<Player*>(m->player.component()) : nullptr;
    }
    GunScript* gun() const {
        Player* p = player();
        return p ? dynamic_cast<GunScript*>(p->currentGunScript.component()) : nullptr;
    }
    sc::ScriptedInput& input() const { return sc::ScriptedInput::Of(sc::Input::Of(*rt)); }
    sc::NetClient& net() const { return *rt->GetService<sc::NetClient>(); }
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

class Handover : public ::testing::Test {
public:
    std::unique_ptr<nodetest::ServerProcess> server;
    std::vector<std::unique_ptr<sc::ClientTransport>> graves;
    std::vector<Peer> peers;
    std::chrono::steady_clock::time_point lastFrame;
    std::string storeFile;

    void SetUp() override {
        server = std::make_unique<nodetest::ServerProcess>();
        // The shipped limits, a grace time short enough to wait out.
        char path[] = "/tmp/handover-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        const std::string cfg = std::string(path) + ".json";
        std::FILE* f = std::fopen(cfg.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::string shipped;
        if (std::FILE* in = std::fopen((std::string(SC_DATA_DIR) + "/../config/net.json").c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) shipped.append(buf, n);
            std::fclose(in);
        }
        const size_t at = shipped.find("\"seatGrace\": 60");
        ASSERT_NE(at, std::string::npos);
        shipped.replace(at, 15, "\"seatGrace\": 8");
        std::fputs(shipped.c_str(), f);
        std::fclose(f);
        close(fd);
        unlink(path);
        config_ = cfg;
        storeFile = std::string(path) + ".db";
        ASSERT_TRUE(server->Start(SC_SERVER_PATH, config_)) << server->output();
        lastFrame = std::chrono::steady_clock::now();
    }
    void TearDown() override {
        peers.clear();
        if (server) {
            EXPECT_EQ(server->Stop(), 0) << server->output();
        }
        graves.clear();
        unlink(config_.c_str());
        unlink(storeFile.c_str());
        unlink((storeFile + "-wal").c_str());
        unlink((storeFile + "-shm").c_str());
    }

    Peer& AddPeer(int map, const std::string& name, bool persistentStore = false) {
        sc::RuntimeSettings s;
        s.seed = peers.size() + 5;
        s.name = name;
        if (persistentStore) s.prefsPath = storeFile;
        Peer& p = peers.emplace_back(Peer{std::make_unique<sc::Runtime>(s)});
        sc::Runtime& rt = *p.rt;
        rt.log().SetMinLevel(sc::LogLevel::Error);
        EXPECT_TRUE(rt.config().LoadFile(std::string(SC_DATA_DIR) + "/../config/net.json", rt.log()));
        std::string regions;
        for (const char* r : {"asia", "us", "eu"})
            regions += std::string(regions.empty() ? "" : ", ") + "\"" + r +
                       "\": {\"host\": \"127.0.0.1\", \"port\": " + std::to_string(server->port()) + "}";
        EXPECT_TRUE(rt.config().Merge(R"({"net": {"regions": {)" + regions + R"(}, "embeddedServer": {"enabled": false}}})",
                                      rt.log()));
        sc::Input& input = rt.AddService<sc::Input>(rt);
        sc::TouchControlsSource::Of(input, rt);
        rt.AddService<sc::Application>(rt);
        rt.AddService<sc::Screen>(rt);
        rt.AddService<sc::Audio>(rt);
        rt.AddService<sc::LocalAds>(rt);
        auto link = std::make_unique<Severable>(sc::CreateEnetTransport(rt.log()), graves);
        p.link = link.get();
        rt.AddService<sc::NetClient>(rt, std::move(link));
        content::RegisterGame(rt);
        if (!persistentStore || Get(rt.prefs(), keys::Code).empty()) {
            Set(rt.prefs(), keys::Offline, 0);
            Set(rt.prefs(), keys::Code, std::string("24680"));
            Set(rt.prefs(), keys::Server, 2);
            Set(rt.prefs(), keys::CurrentLevelIndex, map);
            Set(rt.prefs(), keys::CurrentClass, 0);
            Set(rt.prefs(), keys::Money, 0);
        }
        return p;
    }

    /// The device's process dies: it sends nothing more, not even a goodbye.
    void Kill(size_t index) {
        peers[index].link->Sever();
        peers.erase(peers.begin() + static_cast<long>(index));
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            for (Peer& p : peers) p.rt->Frame(kFrame);
            // Real time for the service's clock: four game seconds to one real second.
            lastFrame += std::chrono::microseconds(int(kFrame * 1e6f / 4));
            const auto now = std::chrono::steady_clock::now();
            if (lastFrame > now) std::this_thread::sleep_until(lastFrame);
            else lastFrame = now;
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

    /// Three in a room on `map`, ridden in.
    void SquadOfThree(int map) {
        for (int i = 0; i < 3; ++i) {
            AddPeer(map, "peer" + std::to_string(i + 1), i == 2).rt->LoadScene(1);
            ASSERT_TRUE(StepUntil([&] { return peers.back().net().InRoom(); }, 10)) << "peer " << i + 1;
            Step(20);
        }
        ASSERT_TRUE(StepUntil([&] { return Every([&](const Peer& q) { return q.player() && q.manager()->levelindex == map; }); },
                              10));
        ASSERT_EQ(peers[0].net().LocalActor(), peers[0].net().HostActor());
        peers[0].input().SetAxis("Vertical", 1);
        ASSERT_TRUE(StepUntil([&] { return Every([](const Peer& q) { return q.manager()->gameStart; }); }, 6));
        peers[0].input().SetAxis("Vertical", 0);
        ASSERT_TRUE(StepUntil([&] { return Every([](const Peer& q) { return q.manager()->Truck->IsInState(0, "Parked"); }); },
                              20));
        Step(30);
    }

    /// The picker walks onto untaken bags until every peer has counted `needed`.
    bool TakeBags(Peer& picker, int needed) {
        Player& p = *picker.player();
        return StepUntil([&] { return Every([&](const Peer& q) { return q.manager()->BagsCollected >= needed; }); }, 30,
                         [&] {
                             static_cast<LocalPlayer&>(p).SetHealth(std::max(p.health, 10000));
                             if (picker.manager()->BagsCollected >= needed) return;
                             for (BagIntel* bag : picker.scene().FindObjectsOfType<BagIntel>()) {
                                 if (bag->isTaken) continue;
                                 const sc::Vec3 at = bag->transform().position();
                                 if ((p.body().transform().position() - at).magnitude() > 1.5f)
                                     p.PlaceBody(at + sc::Vec3(0, 1.0f, 0), p.body().transform().rotation());
                                 return;
                             }
                         });
    }

    /// The host dies; the two left see the lowest of them take over within the service's
    /// 3 s (12 game seconds at this pace, with room for the round trips).
    void KillTheHost() {
        const int survivor = peers[1].net().LocalActor();
        Kill(0);
        const auto killedAt = std::chrono::steady_clock::now();
        ASSERT_TRUE(StepUntil([&] { return peers[0].net().IsHost(); }, 30)) << "no new host";
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - killedAt).count();
        EXPECT_LT(took, 4.0) << "the dead host noticed within the service's 3 s";
        EXPECT_EQ(peers[1].net().HostActor(), survivor);
        EXPECT_TRUE(StepUntil([&] { return peers[1].net().Actors().size() == 2; }, 4) || peers[1].net().IsAway(1))
            << "the host's seat held or freed";
    }

    std::string config_;
};

// The guards on the new host: every living one still walks its authored route (the old host
// alone was handed it) and they still act: some move and turn.
void ExpectGuardsCarryOn(Handover& t, Peer& host) {
    std::vector<std::pair<EnemyAI*, sc::Vec3>> before;
    size_t routed = 0;
    for (EnemyAI* g : host.scene().FindObjectsOfType<EnemyAI>()) {
        if (g->GetComponent<EnemyHealth>()->Dead) continue;
        before.push_back({g, g->transform().position()});
        if (auto* route = g->GetComponent<GuardPatrol>(); route && !route->points.empty()) ++routed;
    }
    ASSERT_FALSE(before.empty()) << "guards alive: " << host.scene().FindObjectsOfType<EnemyAI>().size() << " guards, "
                                  << host.LivingGuards().size() << " living";
    EXPECT_EQ(routed, before.size()) << "every guard of the map knows its route on the new host";
    t.StepUntil([] { return false; }, 4);
    int moved = 0;
    for (auto& [g, at] : before) moved += (g->transform().position() - at).magnitude() > 0.3f;
    EXPECT_GT(moved, 0) << "the guards act on the new host";
    for (auto& [g, at] : before) {
        auto* route = g->GetComponent<GuardPatrol>();
        if (!g->Patrolling || !route || route->points.empty()) continue;
        const sc::Vec3 goal = route->points[static_cast<size_t>(route->next)];
        EXPECT_LT((g->MovePos - goal).magnitude(), 0.01f) << g->gameObject().name << " walks its own route";
    }
}

TEST_F(Handover, TheHostDiesWithABagTakenAndTheTwoLeftWinTheMission) {
    ASSERT_NO_FATAL_FAILURE(SquadOfThree(kIntelMap));
    ASSERT_TRUE(TakeBags(peers[2], 1)) << "a bag taken before the host goes";
    Step(30);
    const int taken = peers[2].manager()->BagsCollected;
    ASSERT_NO_FATAL_FAILURE(KillTheHost());
    for (Peer& q : peers) {
        EXPECT_EQ(q.manager()->BagsCollected, taken) << "the taken bags stay taken";
        EXPECT_TRUE(q.manager()->gameStart);
        EXPECT_FALSE(q.manager()->GameEnd);
    }
    EXPECT_NE(peers[0].scene().FindObjectOfType<ConnectionStatus>()->notice.find("host"), std::string::npos);
    ExpectGuardsCarryOn(*this, peers[0]);
    const bool won = TakeBags(peers[1], kMapTable[kIntelMap].target);
    for (Peer& q : peers) {
        int left = 0;
        for (BagIntel* bag : q.scene().FindObjectsOfType<BagIntel>()) left += bag->isTaken ? 0 : 1;
        EXPECT_TRUE(won) << q.rt->settings().name << ": " << q.manager()->BagsCollected << " taken, " << left
                         << " lying, " << (q.player()->Downed ? "down" : "up");
    }
    ASSERT_TRUE(won);
    ASSERT_TRUE(StepUntil([&] { return Every([](const Peer& q) { return q.FinishText() == "Mission Complete"; }); }, 4));
}

TEST_F(Handover, TheHostDiesAndTheTwoLeftLoseTheMissionToTheGuards) {
    ASSERT_NO_FATAL_FAILURE(SquadOfThree(kEliminationMap));
    ASSERT_NO_FATAL_FAILURE(KillTheHost());
    ExpectGuardsCarryOn(*this, peers[0]);
    // Both stand before a guard each, gun lowered: the guards of the new host down them and
    // the new host declares the failure.
    const bool allDown = StepUntil([&] { return Every([](const Peer& q) { return q.player()->Downed; }); }, 60, [&] {
        for (Peer& q : peers) {
            Player& p = *q.player();
            if (p.Downed) continue;
            std::vector<EnemyHealth*> alive = q.LivingGuards();
            if (alive.empty()) return;
            EnemyHealth& guard = *alive[std::min(alive.size() - 1, size_t(&q - &peers[0]))];
            auto* ai = guard.GetComponent<EnemyAI>();
            const sc::Vec3 ahead = ai->GFXRotation ? ai->GFXRotation->transform().forward() : sc::Vec3::forward();
            const sc::Vec3 at = guard.transform().position() + ahead * 3.0f;
            if ((p.body().transform().position() - at).magnitude() > 1.5f)
                p.PlaceBody(at + sc::Vec3(0, 1.0f, 0), p.body().transform().rotation());
        }
    });
    ASSERT_TRUE(allDown) << "the guards of the new host fire";
    ASSERT_TRUE(StepUntil([&] { return Every([](const Peer& q) { return q.FinishText() == "Mission Fail"; }); }, 6));
}

// The guest's process dies mid-mission and starts again on the same store: the menu's
// "Rejoin" takes it back into its seat, its body as it stood, with its health and
// ammunition; the others saw it away, not gone.
TEST_F(Handover, AGuestStartedAgainTakesItsSeatBackWithItsHealthAndAmmunition) {
    ASSERT_NO_FATAL_FAILURE(SquadOfThree(kIntelMap));
    Peer& guest = peers[2];
    const int actor = guest.net().LocalActor();
    static_cast<LocalPlayer&>(*guest.player()).SetHealth(37);
    guest.gun()->currentammo = 11;
    guest.gun()->magazines = 2;
    Step(int(1.5f / kFrame));  // the store keeps the body once a second
    const sc::Vec3 stood = guest.player()->body().transform().position();
    Kill(2);
    ASSERT_TRUE(StepUntil([&] { return peers[0].net().IsAway(actor); }, 20)) << "the host sees the guest away";
    EXPECT_EQ(peers[0].net().Actors().size(), 3u) << "its seat is held";
    EXPECT_EQ(peers[0].scene().FindObjectOfType<ConnectionStatus>()->notice, "Player " + std::to_string(actor) + " disconnected");

    Peer& again = AddPeer(kIntelMap, "peer3", true);
    again.rt->LoadScene(0);
    Step(2);
    ASSERT_TRUE(Rejoin::Offered(*again.rt)) << "the menu offers \"Rejoin\"";
    ASSERT_TRUE(Rejoin::Choose(*again.rt));
    ASSERT_TRUE(StepUntil([&] { return again.net().InRoom() && again.player() && again.gun(); }, 10));
    ASSERT_TRUE(StepUntil([&] { return again.player()->health == 37; }, 3));
    EXPECT_EQ(again.net().LocalActor(), actor) << "the same seat";
    EXPECT_EQ(again.gun()->currentammo, 11);
    EXPECT_EQ(again.gun()->magazines, 2);
    EXPECT_TRUE(again.manager()->gameStart);
    EXPECT_LT((again.player()->body().transform().position() - stood).magnitude(), 1.0f);
    EXPECT_EQ(again.net().ObjectsOf(actor).size(), peers[0].net().ObjectsOf(actor).size()) << "one body, not two";
    EXPECT_TRUE(StepUntil([&] { return !peers[0].net().IsAway(actor); }, 3));
}

TEST_F(Handover, AfterTheGraceTimeTheSeatIsFreeAndARejoinIsRefused) {
    ASSERT_NO_FATAL_FAILURE(SquadOfThree(kIntelMap));
    const int actor = peers[2].net().LocalActor();
    Step(int(1.5f / kFrame));
    Kill(2);
    // 8 s of grace on the service's clock, at four game seconds to one real second.
    ASSERT_TRUE(StepUntil([&] { return !peers[0].net().IsAway(actor) && peers[0].net().Actors().size() == 2; }, 120))
        << "the seat freed: " << peers[0].net().Actors().size() << " actors, away " << peers[0].net().IsAway(actor)
        << "; the service said:\n" << server->output();
    Peer& again = AddPeer(kIntelMap, "peer3", true);
    auto seat = Rejoin::Decode(Get(again.rt->prefs(), keys::RejoinSeat));
    ASSERT_TRUE(seat) << "the seat was kept in the store";
    // The device's own clock says the hold is over too: the menu offers nothing and forgets
    // the line. One that runs behind still offers the seat, and then the service's word is
    // final.
    again.rt->LoadScene(0);
    Step(2);
    EXPECT_FALSE(Rejoin::Offered(*again.rt)) << "the kept hold ran out on the device as well";
    EXPECT_EQ(Get(again.rt->prefs(), keys::RejoinSeat), "") << "and the menu let it go";
    seat->expiresAt = Rejoin::UnixNow() + 60;
    Set(again.rt->prefs(), keys::RejoinSeat, Rejoin::Encode(*seat));
    ASSERT_TRUE(Rejoin::Choose(*again.rt));
    ASSERT_TRUE(StepUntil([&] { return again.net().rejoinRefused(); }, 10)) << "refused by the service";
    ASSERT_TRUE(StepUntil([&] { return again.scene().buildIndex() == 0; }, 2)) << "back on the menu";
    EXPECT_EQ(Get(again.rt->prefs(), keys::MenuNotice), "Your place in the room was not kept");
    EXPECT_EQ(peers[0].net().Actors().size(), 2u) << "nobody took the seat";
    EXPECT_FALSE(Rejoin::Offered(*again.rt)) << "no seat offered any more";
}

// The guest's address changes: a new connection from another port shows the seat's ticket
// while the service may still count the old one as there, and the seat is its.
TEST_F(Handover, ANewConnectionWithTheTicketGetsTheSeatBack) {
    ASSERT_NO_FATAL_FAILURE(SquadOfThree(kIntelMap));
    const int actor = peers[2].net().LocalActor();
    const auto ticket = peers[2].net().rejoinTicket();
    ASSERT_TRUE(ticket);
    const sc::Config& config = peers[2].rt->config();
    sc::RuntimeSettings s;
    s.name = "moved";
    sc::Runtime device(s);
    device.log().SetMinLevel(sc::LogLevel::Error);
    device.config().Merge(R"({"net": {"embeddedServer": {"enabled": false}}})", device.log());
    auto& moved = device.AddService<sc::NetClient>(device, sc::CreateEnetTransport(device.log()));
    sc::ConnectionSettings cs;
    cs.applicationId = RoomConnector::ApplicationFor("24680", ApplicationIds::FromConfig(config));
    cs.region = "eu";
    cs.host = "127.0.0.1";
    cs.port = server->port();
    ASSERT_TRUE(moved.ConnectWithVersion(cs, RoomConnector::VersionString(1, 1, "24680")));
    auto both = [&] { device.Frame(kFrame); };
    ASSERT_TRUE(StepUntil([&] { return moved.IsConnected(); }, 10, both));
    ASSERT_TRUE(moved.Rejoin(*ticket));
    ASSERT_TRUE(StepUntil([&] { return moved.InRoom(); }, 10, both));
    EXPECT_EQ(moved.LocalActor(), actor);
    StepUntil([] { return false; }, 1, both);
    EXPECT_FALSE(peers[0].net().IsAway(actor));
    EXPECT_EQ(peers[0].net().Actors().size(), 3u);
    EXPECT_FALSE(peers[2].net().InRoom()) << "the old connection is let go";
}

}  // namespace
}  // namespace game::test

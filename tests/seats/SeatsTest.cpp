// Bots in the empty seats, on the shipped scene, headless: single player takes the stored
// number along; a room set to fill gets its free places at the start, one fewer for every
// person who joined the lobby; every peer knows which bodies are bots'; a room of two
// persons and two bots on a strikecell-server process plays its mission to the end with
// the same result on both devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bots/Bots.h"
#include "common/Seats.h"
#include "content/Content.h"
#include "frontend/ManagerMenu.h"
#include "frontend/StoredKeys.h"
#include "mission/BotSeats.h"
#include "mission/Manager.h"
#include "nodes/NodesKit.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetHub.h"
#include "platform/net/NetView.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "player/Player.h"

namespace game::test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kIntelMap = 0;

struct Device {
    std::unique_ptr<sc::Runtime> rt;
    sc::Scene& scene() const { return rt->scene(); }
    Manager* manager() const { return scene().FindObjectOfType<Manager>(); }
    BotSeats* seats() const { return scene().FindObjectOfType<BotSeats>(); }
    sc::NetClient& net() const { return *rt->GetService<sc::NetClient>(); }
    sc::ScriptedInput& input() const { return sc::ScriptedInput::Of(sc::Input::Of(*rt)); }
    /// Every player body here, persons' and bots'.
    std::vector<sc::GameObject*> Bodies() const {
        std::vector<sc::GameObject*> out;
        for (Player* p : scene().FindObjectsOfType<Player>(true)) {  // inactive on the others' copies
            sc::GameObject* root = &p->gameObject();
            while (root->transform().parent()) root = &root->transform().parent()->gameObject();
            out.push_back(root);
        }
        return out;
    }
    int BotsDrivenHere() const {
        const auto b = Bodies();
        return int(std::count_if(b.begin(), b.end(), [](sc::GameObject* o) { return IsBot(*o); }));
    }
    int BotsMarked() const {
        const BotSeats* s = seats();
        const auto b = Bodies();
        return s ? int(std::count_if(b.begin(), b.end(), [&](sc::GameObject* o) { return s->BotSeatOf(*o) > 0; })) : -1;
    }
    std::string Board() const {
        const Manager* m = manager();
        return m && m->playersReadytext ? m->playersReadytext->text : "";
    }
};

class Seats : public ::testing::Test {
protected:
    sc::NetHub hub{sc::NetHubSettings::Accepting(
        {"5a0c6e1e-3f4b-4c59-9d0e-7b1f2a6c8d01", "8e7d2b44-91a6-4f3e-b0c5-2d9e6f1a7b02",
         "c3f9a8d2-5b17-4e60-8a4c-9f0b3d2e6c03"})};
    std::unique_ptr<nodetest::ServerProcess> server;
    std::deque<Device> devices;  // references stay good as devices are added
    std::chrono::steady_clock::time_point lastFrame = std::chrono::steady_clock::now();

    void TearDown() override {
        devices.clear();
        if (server) {
            EXPECT_EQ(server->Stop(), 0) << server->output();
        }
    }

    static std::string ServerEndpoints(int port) {
        std::string regions;
        for (const char* r : {"asia", "us", "eu"})
            regions += std::string(regions.empty() ? "" : ", ") + "\"" + r + "\": {\"host\": \"127.0.0.1\", \"port\": " +
                       std::to_string(port) + "}";
        return R"({"net": {"regions": {)" + regions + R"(}, "embeddedServer": {"enabled": false}}})";
    }

    /// A device with the menu's choices stored, on the mission scene.
    Device& Add(bool offline, int bots, bool fill, uint64_t seed) {
        sc::RuntimeSettings s;
        s.seed = seed;
        s.name = "device" + std::to_string(devices.size() + 1);
        Device& d = devices.emplace_back(Device{std::make_unique<sc::Runtime>(s)});
        sc::Runtime& rt = *d.rt;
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
        Set(rt.prefs(), keys::Code, std::string("24680"));
        Set(rt.prefs(), keys::Server, 2);
        Set(rt.prefs(), keys::CurrentLevelIndex, kIntelMap);
        Set(rt.prefs(), keys::Bots, bots);
        Set(rt.prefs(), keys::FillSeats, fill ? 1 : 0);
        rt.LoadScene(1);
        return d;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            for (Device& d : devices) d.rt->Frame(kFrame);
            // Over a real network, at most four game seconds to one real second.
            if (server) {
                lastFrame += std::chrono::microseconds(int(kFrame * 1e6f / 4));
                const auto now = std::chrono::steady_clock::now();
                if (lastFrame > now) std::this_thread::sleep_until(lastFrame);
                else lastFrame = now;
            }
        }
    }
    bool StepUntil(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < int(seconds / kFrame); ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    bool Every(const std::function<bool(const Device&)>& f) const {
        return std::all_of(devices.begin(), devices.end(), f);
    }
    /// Every device has its person's body on the host's map.
    void UntilSpawned() {
        ASSERT_TRUE(StepUntil(
            [&] {
                return Every([](const Device& d) {
                    const Manager* m = d.manager();
                    return m && m->player && !m->waitingForRoomIndex;
                });
            },
            10));
        Step(20);
    }
    /// The first device's person walks into the start zone; every peer is seated.
    void Start() {
        devices[0].input().SetAxis("Vertical", 1);
        ASSERT_TRUE(StepUntil([&] { return Every([](const Device& d) { return d.manager()->gameStart; }); }, 8));
        devices[0].input().SetAxis("Vertical", 0);
        Step(30);
    }
};

TEST_F(Seats, SinglePlayerWithTwoBotsGetsTwoBotBodiesAtTheStartAndNoneBefore) {
    Device& d = Add(true, 2, false, 3);
    UntilSpawned();
    EXPECT_EQ(d.Bodies().size(), 1u) << "bots are placed at the start, not in the lobby";
    EXPECT_EQ(d.seats()->BotsToPlace(), 2);
    EXPECT_NE(d.Board().find("+ 2 bots"), std::string::npos) << d.Board();
    Start();
    EXPECT_EQ(d.Bodies().size(), 3u);
    EXPECT_EQ(d.BotsDrivenHere(), 2);
    EXPECT_EQ(d.BotsMarked(), 2);
    EXPECT_EQ(d.seats()->BotsPlaced(), 2);
    EXPECT_EQ(d.seats()->BotsToPlace(), 0);
    // The person's own body stays the person's.
    EXPECT_FALSE(IsBot(*d.Bodies().front()) && IsBot(*d.Bodies().back()) && IsBot(*d.Bodies()[1]));
    EXPECT_NE(d.manager()->player.get(), nullptr);
}

TEST_F(Seats, TheStoredBotCountIsTakenWithinItsRange) {
    struct Case {
        int stored, placed;
    } cases[] = {{0, 0}, {3, 3}, {7, 3}, {-2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored));
        devices.clear();
        Device& d = Add(true, c.stored, false, 4);
        UntilSpawned();
        Start();
        EXPECT_EQ(d.BotsDrivenHere(), c.placed);
        EXPECT_EQ(int(d.Bodies().size()), 1 + c.placed);
    }
}

TEST_F(Seats, APersonWhoJoinsAFillingLobbyTakesASeatAndOneBotFewerIsPlaced) {
    Device& host = Add(false, 0, true, 5);
    ASSERT_TRUE(StepUntil([&] { return host.net().InRoom(); }, 10));
    UntilSpawned();
    EXPECT_EQ(host.seats()->BotsToPlace(), 3);
    EXPECT_NE(host.Board().find("+ 3 bots"), std::string::npos) << host.Board();
    // The joiner's own choices do not count: the host fills.
    Device& guest = Add(false, 3, false, 6);
    UntilSpawned();
    EXPECT_EQ(host.seats()->BotsToPlace(), 2);
    EXPECT_EQ(guest.seats()->BotsToPlace(), 2) << "every peer's lobby shows the bots to come";
    EXPECT_NE(guest.Board().find("+ 2 bots"), std::string::npos) << guest.Board();
    Start();
    ASSERT_TRUE(StepUntil([&] { return Every([](const Device& d) { return d.Bodies().size() == 4; }); }, 5))
        << "bodies: host " << host.Bodies().size() << ", guest " << guest.Bodies().size();
    EXPECT_EQ(host.BotsDrivenHere(), 2) << "bots run on the host";
    EXPECT_EQ(guest.BotsDrivenHere(), 0);
    for (Device& d : devices) {
        SCOPED_TRACE(d.rt->settings().name);
        EXPECT_EQ(d.BotsMarked(), 2) << "every peer knows the bots' bodies";
        EXPECT_EQ(d.seats()->BotsToPlace(), 0);
    }
}

// The host leaves mid-mission: the guest, host now, drives the bots' bodies it took over,
// and the room still knows them as bots'. Needs the bots' bodies to outlive their host:
// SpawnBot (bots/Bots.cpp) spawning them as room objects (NetSpawnRoomObject), which pass
// to the new host with the room; with NetSpawn they leave with the old host.
TEST_F(Seats, AfterTheHostLeavesTheNewHostDrivesTheBots) {
    Device& host = Add(false, 0, true, 13);
    ASSERT_TRUE(StepUntil([&] { return host.net().InRoom(); }, 10));
    Device& guest = Add(false, 0, false, 14);
    UntilSpawned();
    Start();
    ASSERT_TRUE(StepUntil([&] { return guest.Bodies().size() == 4; }, 5));
    EXPECT_EQ(guest.BotsDrivenHere(), 0);
    host.net().Disconnect();
    Step(2);
    devices.pop_front();  // the old host's device is gone
    ASSERT_TRUE(StepUntil([&] { return guest.net().IsHost(); }, 5));
    EXPECT_TRUE(StepUntil([&] { return guest.BotsDrivenHere() == 2; }, 3))
        << guest.BotsDrivenHere() << " of " << guest.Bodies().size() - 1 << " other bodies driven";
    EXPECT_EQ(guest.BotsMarked(), 2);
    EXPECT_EQ(guest.seats()->BotsToPlace(), 0) << "no second set of bots";
}

TEST_F(Seats, ARoomWhoseHostDoesNotFillStartsWithItsPersonsOnly) {
    Device& host = Add(false, 3, false, 7);
    ASSERT_TRUE(StepUntil([&] { return host.net().InRoom(); }, 10));
    UntilSpawned();
    EXPECT_EQ(host.seats()->BotsToPlace(), 0);
    EXPECT_EQ(host.Board().find("bot"), std::string::npos) << host.Board();
    Start();
    EXPECT_EQ(host.Bodies().size(), 1u);
    EXPECT_EQ(host.BotsMarked(), 0);
}

// Two persons and the two bots the host adds play on a strikecell-server process. The
// persons stand where the vehicle leaves them; the bots play (for three minutes at most,
// then they are downed). Whenever both bots are down the persons go down too, so that the
// mission ends either way: in the bots' win, or in the host's failure verdict. Both devices
// end with the same outcome, kills and bags, and know the same two bodies as bots'.
TEST_F(Seats, ARoomOfTwoPersonsAndTwoBotsOnAServerEndsAlikeOnBothDevices) {
    server = std::make_unique<nodetest::ServerProcess>();
    ASSERT_TRUE(server->Start(SC_SERVER_PATH, std::string(SC_DATA_DIR) + "/../config/net.json")) << server->output();
    lastFrame = std::chrono::steady_clock::now();
    Device& host = Add(false, 0, true, 11);
    ASSERT_TRUE(StepUntil([&] { return host.net().InRoom(); }, 10));
    Device& guest = Add(false, 0, false, 12);
    UntilSpawned();
    Start();
    ASSERT_TRUE(StepUntil([&] { return Every([](const Device& d) { return d.Bodies().size() == 4; }); }, 10))
        << "bodies: host " << host.Bodies().size() << ", guest " << guest.Bodies().size();
    auto botsDown = [&] {
        int down = 0;
        for (sc::GameObject* b : host.Bodies())
            if (Player* p = b->GetComponentInChildren<Player>(true); p && IsBot(*b) && p->Downed) ++down;
        return down == 2;
    };
    float waited = 0;
    bool personsDowned = false;
    const bool ended = StepUntil(
        [&] {
            waited += kFrame;
            // A bot that has not finished in three minutes goes down where it is (on the host,
            // its body's owner): the end must come, the kills so far are what is compared.
            if (waited > 180)
                for (sc::GameObject* b : host.Bodies())
                    if (Player* p = b->GetComponentInChildren<Player>(true); p && IsBot(*b) && !p->Downed)
                        p->TakeDamage(500);
            // A bot revives a downed person, so the persons go down again while the bots lie.
            if (botsDown())
                for (Device& d : devices)
                    if (auto* p = dynamic_cast<Player*>(d.manager()->player.component()); p && !p->Downed) {
                        personsDowned = true;
                        p->TakeDamage(500);
                    }
            return Every([](const Device& d) {
                const Manager* m = d.manager();
                return m->GameEnd && m->LevelFinishScreen && m->LevelFinishScreen->activeSelf();
            });
        },
        400);
    std::string state;
    for (sc::GameObject* body : host.Bodies())
        if (Player* p = body->GetComponentInChildren<Player>(true))
            state += std::string(IsBot(*body) ? " bot" : " person") + (p->Downed ? " down;" : " up;");
    ASSERT_TRUE(ended) << "no end after " << waited << " s; persons downed: " << personsDowned << "; on the host:"
                       << state << " kills " << host.manager()->EnemiesKilled;
    const Manager& a = *host.manager();
    const Manager& b = *guest.manager();
    EXPECT_EQ(a.LevelComplete, b.LevelComplete);
    EXPECT_EQ(a.EnemiesKilled, b.EnemiesKilled);
    EXPECT_EQ(a.BagsCollected, b.BagsCollected);
    EXPECT_EQ(a.LevelFinishText->text, b.LevelFinishText->text);
    EXPECT_EQ(host.BotsMarked(), 2);
    EXPECT_EQ(guest.BotsMarked(), 2);
    // What the bots did counts: a mission lost with nothing done would say nothing.
    RecordProperty("outcome", a.LevelFinishText->text + ", " + std::to_string(a.EnemiesKilled) + " kills, " +
                                  std::to_string(a.BagsCollected) + " bags, persons downed: " +
                                  (personsDowned ? "yes" : "no"));
}

TEST(BotBodiesProperty, OnlyDecimalIdsAreTaken) {
    struct Case {
        const char* text;
        std::vector<uint32_t> ids;
        bool whole;
    } cases[] = {
        {"", {}, true},
        {"1003", {1003}, true},
        {"1003,1004,1005", {1003, 1004, 1005}, true},
        {"1003,,1004", {1003, 1004}, false},
        {"1003,x,-4,0", {1003}, false},
        {"1003,1003", {1003}, true},
        {"99999999999", {}, false},
        {" 1003", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint32_t> ids{42};
        EXPECT_EQ(ParseBotBodies(c.text, ids), c.whole);
        EXPECT_EQ(ids, c.ids);
    }
}

}  // namespace
}  // namespace game::test

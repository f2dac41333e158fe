// The bot client on a strikecell-server process: three bot clients of one room code play a
// mission to its end, go back through the menu to the same code and meet again in one room.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "client/Client.h"
#include "common/Scenes.h"
#include "content/Content.h"
#include "mission/Manager.h"
#include "nodes/NodesKit.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/scene/Scene.h"
#include "player/Player.h"

namespace strikecell {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct BotDevice {
    std::unique_ptr<sc::Runtime> rt;
    BotPilot* pilot = nullptr;
    sc::NetClient& net() const { return *rt->GetService<sc::NetClient>(); }
    game::Manager* manager() const {
        return rt->scene().buildIndex() == game::scenes::Mission ? rt->scene().FindObjectOfType<game::Manager>()
                                                                  : nullptr;
    }
};

class BotClients : public ::testing::Test {
protected:
    nodetest::ServerProcess server;
    std::deque<BotDevice> devices;
    std::chrono::steady_clock::time_point lastFrame = std::chrono::steady_clock::now();

    void SetUp() override {
        ASSERT_TRUE(server.Start(SC_SERVER_PATH, std::string(SC_DATA_DIR_FOR_TESTS) + "/../config/net.json"))
            << server.output();
    }
    void TearDown() override {
        devices.clear();
        EXPECT_EQ(server.Stop(), 0) << server.output();
    }

    BotDevice& Add(const std::string& room) {
        sc::RuntimeSettings s;
        s.seed = devices.size() + 1;
        s.name = "bot" + std::to_string(devices.size() + 1);
        BotDevice& d = devices.emplace_back(BotDevice{std::make_unique<sc::Runtime>(s)});
        sc::Runtime& rt = *d.rt;
        rt.log().SetMinLevel(sc::LogLevel::Error);
        EXPECT_TRUE(rt.config().LoadFile(std::string(SC_DATA_DIR_FOR_TESTS) + "/../config/net.json", rt.log()));
        std::string regions;
        for (const char* r : {"asia", "us", "eu"})
            regions += std::string(regions.empty() ? "" : ", ") + "\"" + r + "\": {\"host\": \"127.0.0.1\", \"port\": " +
                       std::to_string(server.port()) + "}";
        EXPECT_TRUE(rt.config().Merge(R"({"net": {"regions": {)" + regions + R"(}, "embeddedServer": {"enabled": false}}})",
                                      rt.log()));
        game::content::InstallServices(rt);
        game::content::RegisterGame(rt);
        BotClientSettings bot;
        bot.name = s.name;
        bot.room = room;
        d.pilot = &InstallBotClient(rt, bot);
        rt.LoadScene(game::scenes::Menu);
        return d;
    }

    // Over a real network, at most four game seconds to one real second.
    void Step() {
        for (BotDevice& d : devices) d.rt->Frame(kFrame);
        lastFrame += std::chrono::microseconds(int(kFrame * 1e6f / 4));
        const auto now = std::chrono::steady_clock::now();
        if (lastFrame > now) std::this_thread::sleep_until(lastFrame);
        else lastFrame = now;
    }
    bool StepUntil(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < int(seconds / kFrame); ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    bool Every(const std::function<bool(const BotDevice&)>& f) const {
        return std::all_of(devices.begin(), devices.end(), f);
    }
    static bool Started(const BotDevice& d, int played) {
        const game::Manager* m = d.manager();
        return m && m->gameStart && !m->GameEnd && d.pilot->missionsPlayed() == played && d.net().InRoom();
    }
};

// Each peer waits its turn, by its place in the room as the mission ended, before it goes
// back: the first back creates the next room and the others find it. A turn read from the
// room as it empties puts every next peer first at once, so they all come back together,
// find no room and sit in rooms of one.
TEST_F(BotClients, ARoomsPeersMeetAgainByTheirCodeAfterAFinishedMission) {
    BotDevice& first = Add("24680");
    ASSERT_TRUE(StepUntil([&] { return first.net().InRoom(); }, 20));
    Add("24680");
    Add("24680");
    ASSERT_TRUE(StepUntil([&] { return Every([](const BotDevice& d) { return Started(d, 0); }); }, 60));
    for (const BotDevice& d : devices) ASSERT_EQ(d.net().RoomPlayerCount(), 3) << d.rt->settings().name;

    // Everyone goes down together, so that nobody revives anybody: the host's failure verdict.
    ASSERT_TRUE(StepUntil(
        [&] {
            for (BotDevice& d : devices)
                if (game::Manager* m = d.manager(); m && !m->GameEnd)
                    if (auto* p = dynamic_cast<game::Player*>(m->player.component()); p && !p->Downed)
                        p->TakeDamage(500);
            return Every([](const BotDevice& d) { return d.pilot->missionsPlayed() == 1; });
        },
        30));

    // The first back is in its next room while the others still wait on the finish screen.
    auto backInARoom = [](const BotDevice& d) {
        const game::Manager* m = d.manager();
        return m && !m->GameEnd && d.pilot->missionsPlayed() == 1 && d.net().InRoom();
    };
    ASSERT_TRUE(StepUntil([&] { return backInARoom(devices[0]); }, 30));
    for (size_t i = 1; i < devices.size(); ++i) {
        const game::Manager* m = devices[i].manager();
        EXPECT_TRUE(m && m->GameEnd) << devices[i].rt->settings().name
                                     << " left the finished mission before the first was back in a room";
    }
    ASSERT_TRUE(StepUntil([&] { return Every([](const BotDevice& d) { return Started(d, 1); }); }, 90));
    for (const BotDevice& d : devices)
        EXPECT_EQ(d.net().RoomPlayerCount(), 3) << d.rt->settings().name << " began its second mission short";
}

}  // namespace
}  // namespace strikecell

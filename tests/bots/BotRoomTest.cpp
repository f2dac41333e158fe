// A bot in a room: the host spawns its body as the host's networked object; the guest's
// copy is another operator's body (its model shown, no controller running there), and
// the host's bot plays it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bots/BotBrain.h"
#include "bots/Bots.h"
#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/core/Config.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetHub.h"
#include "platform/net/NetView.h"
#include "platform/scene/Scene.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"

namespace game::test {
namespace {

// Runs two complete game runtimes in one process, joined by an in-memory hub, and steps them by
// hand at a fixed sixtieth of a second. The fixture builds each peer and loads its scene, the test
// polls until that peer's player exists, and only then adds the next. What the host does is then
// checked on the guest by finding the object with the same view id there.
constexpr float kFrame = 1.0f / 60.0f;

class BotRoom : public ::testing::Test {
protected:
    sc::NetHub hub{sc::NetHubSettings::Accepting(
        {"5a0c6e1e-3f4b-4c59-9d0e-7b1f2a6c8d01", "8e7d2b44-91a6-4f3e-b0c5-2d9e6f1a7b02",
         "c3f9a8d2-5b17-4e60-8a4c-9f0b3d2e6c03"})};
    // Held by pointer so that the reference AddPeer returned for the host stays valid when adding
    // the guest grows the vector.
    std::vector<std::unique_ptr<sc::Runtime>> peers;

    void TearDown() override { peers.clear(); }  // clients go before the hub

    // Every peer gets the same room code, server and level, which is how the second finds the
    // first's room. Config, services and prefs are set before the scene loads.
    sc::Runtime& AddPeer(uint64_t seed) {
        sc::RuntimeSettings s;
        s.seed = seed;
        // Read before the new peer is added, so the first is "peer1".
        s.name = "peer" + std::to_string(peers.size() + 1);
        auto& rt = *peers.emplace_back(std::make_unique<sc::Runtime>(s));
        rt.log().SetMinLevel(sc::LogLevel::Error);
        EXPECT_TRUE(rt.config().LoadFile(std::string(SC_DATA_DIR) + "/../config/net.json", rt.log()));
        content::InstallServices(rt, &hub);
        content::RegisterGame(rt);
        Set(rt.prefs(), keys::Offline, 0);
        Set(rt.prefs(), keys::Code, std::string("24680"));
        Set(rt.prefs(), keys::Server, 2);
        Set(rt.prefs(), keys::CurrentLevelIndex, 0);
        rt.LoadScene(1);
        return rt;
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i)
            for (auto& p : peers) p->Frame(kFrame);
    }
    // Null until the scene has a Manager whose player is set, so it doubles as the wait condition.
    static Player* Person(sc::Runtime& rt) {
        Manager* m = rt.scene().FindObjectOfType<Manager>();
        return m ? dynamic_cast<Player*>(m->player.component()) : nullptr;
    }
};

TEST_F(BotRoom, TheHostsBotIsAnotherOperatorOnTheGuestsPeer) {
    sc::Runtime& host = AddPeer(1);
    // Waits at most 600 frames, ten seconds of game time. The guest is added only afterwards, so
    // that the first peer is the room's host.
    for (int i = 0; i < 600 && !Person(host); ++i) Step(1);
    ASSERT_NE(Person(host), nullptr) << "the host is in its room, its body spawned";
    sc::Runtime& guest = AddPeer(2);
    for (int i = 0; i < 600 && !Person(guest); ++i) Step(1);
    ASSERT_NE(Person(guest), nullptr) << "the guest joined";
    ASSERT_TRUE(host.GetService<sc::NetClient>()->IsHost());

    EXPECT_EQ(SpawnBot(guest.scene(), 1), nullptr) << "only the host spawns bots";
    sc::GameObject* bot = SpawnBot(host.scene(), 1);
    ASSERT_NE(bot, nullptr);
    const uint32_t id = bot->GetComponent<sc::NetView>()->viewId();
    // A second and a half for the spawn to reach the guest.
    Step(90);
    EXPECT_TRUE(bot->GetComponent<sc::NetView>()->IsMine());
    EXPECT_TRUE(IsBot(*bot));

    sc::GameObject* copy = nullptr;
    for (sc::NetView* v : guest.scene().FindObjectsOfType<sc::NetView>())
        if (v->viewId() == id) copy = &v->gameObject();
    ASSERT_NE(copy, nullptr) << "the guest holds a copy of the bot's body";
    EXPECT_FALSE(IsBot(*copy)) << "no brain runs on the guest";
    auto& gfx = *copy->GetComponent<PlayerGFX>();
    EXPECT_TRUE(gfx.GFXMesh && gfx.GFXMesh->activeSelf()) << "its model is shown";
    EXPECT_TRUE(gfx.nametag && gfx.nametag->activeSelf());
    EXPECT_EQ(copy->GetComponentInChildren<Player>(), nullptr) << "its controller runs on the host only";

    // The brain walks it: the guest sees it move.
    const sc::Vec3 before = copy->transform().position();
    // Moves the host's player 8 units along z to give the bot someone to follow; three seconds
    // later the guest's copy must be over 1 unit from where it was.
    Person(host)->PlaceBody(Person(host)->body().transform().position() + sc::Vec3(0, 0, 8), sc::Quat::identity());
    Step(180);
    EXPECT_GT((copy->transform().position() - before).magnitude(), 1.0f) << "followed the host's person";
}

}  // namespace
}  // namespace game::test

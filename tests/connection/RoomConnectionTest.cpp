/*
 * Runs one or more devices against an in-process room service and checks how the stored choice of
 * code, server and offline flag becomes an application, a region and a room. The tests follow that
 * path in order: the connector's settings in the first frame, who meets whom, the bodies spawned
 * on joining, and the status screen that shows the connection and returns to the menu when it
 * ends. Devices and service advance only when stepped, so waits are counted in steps and bounded.
 */
#include <algorithm>
#include <cmath>

#include <functional>
#include <utility>

#include "ConnectionFixture.h"
#include "content/Content.h"
#include "mission/Manager.h"
#include "platform/net/NetHub.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/ui/Graphic.h"

namespace game::testing {
namespace {

using RoomConnectorStart = ConnectionFixture;

// The first character of the code picks the application: 0 the first, 1 and 2 the second, 3 and 4
// the third. The server number picks the region: 0 asia, 1 us, 2 eu. So "49998" with server 0
// gives the third application in asia. An empty code is replaced by 11111 before the choice, and
// the replacement is stored.
TEST_F(RoomConnectorStart, TheStoredCodeAndServerChooseTheApplicationAndRegion) {
    struct Case {
        std::string storedCode;
        int server;
        std::string app;
        std::string region;
        std::string codeInUse;
    };
    // The two choices are independent: "5" keeps the configured application while its server 2
    // still selects eu.
    const Case cases[] = {
        {"", 2, kSecond, "eu", "11111"},
        {"00000", 0, kFirst, "asia", "00000"},
        {"2xyz", 1, kSecond, "us", "2xyz"},
        {"31111", 2, kThird, "eu", "31111"},
        {"49998", 0, kThird, "asia", "49998"},
        // Anything else keeps what the configuration says.
        {"7abc", 3, kConfigured, "us", "7abc"},
        {"a0", -1, kConfigured, "us", "a0"},
        {"5", 2, kConfigured, "eu", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code '" + c.storedCode + "', server " + std::to_string(c.server));
        sc::Runtime& rt = AddDevice({c.storedCode, c.server});
        rt.LoadScene(1);
        rt.Frame(1.0f / 60.0f);
        const RoomConnector& rc = connector(rt);
        EXPECT_EQ(rc.settings.applicationId, c.app);
        EXPECT_EQ(rc.settings.region, c.region);
        EXPECT_EQ(rc.Code, c.codeInUse);
        EXPECT_EQ(Get(rt.prefs(), keys::Code), c.codeInUse);
        EXPECT_FALSE(rc.ConnectInUpdate) << "the attempt is made in the first frame";
    }
}

TEST_F(RoomConnectorStart, OutsideTheCodeRulesTheServicesDefaultSettingsStand) {
    // Neither the 7 nor server 9 matches a rule, so both values must come from the defaults given
    // here. defaultApplication is a key into applications, so "third" resolves to the identifier
    // listed under it.
    sc::Runtime& rt = AddDevice({"7abc", 9}, std::string(R"({"net": {"applications": {"second": ")") + kSecond +
                                                  R"(", "third": ")" + kThird +
                                                  R"("}, "defaultApplication": "third", "defaultRegion": "asia"}})");
    rt.log().StartCapture();
    rt.LoadScene(1);
    rt.Frame(1.0f / 60.0f);
    EXPECT_EQ(connector(rt).settings.applicationId, kThird);
    EXPECT_EQ(connector(rt).settings.region, "asia");
    // A default that resolves is enough: the warning is for a code that ends up with no
    // identifier.
    EXPECT_FALSE(rt.log().Contains("no application id", sc::LogLevel::Warning));
}

TEST_F(RoomConnectorStart, ACodeWithNoConfiguredApplicationIsLoggedAndTheRefusalToo) {
    // No default identifier: a code outside 0..4 has nothing to connect with.
    sc::Runtime& rt = AddDevice({"9"}, R"({"net": {"applications": {"second": "x"}, "defaultApplication": "none"}})");
    rt.log().StartCapture();
    rt.LoadScene(1);
    // The missing identifier does not stop the attempt. The steps give the service time to refuse
    // it, which logs the second warning.
    Step(30);
    EXPECT_TRUE(rt.log().Contains("no application id configured for code '9'", sc::LogLevel::Warning));
    EXPECT_TRUE(rt.log().Contains("Cause: ", sc::LogLevel::Warning));
}

using Matchmaking = ConnectionFixture;

TEST_F(Matchmaking, AnEmptyStoredCodeMeetsAs11111OnTheSecondApplication) {
    sc::Runtime& a = Join({""});
    sc::Runtime& b = Join({""});
    Step(5);
    EXPECT_EQ(net(a).RoomPlayerCount(), 2);
    EXPECT_EQ(net(b).RoomPlayerCount(), 2);
    // A single partition shows that the two peers share one room, rather than each counting two
    // players by some other way.
    ASSERT_EQ(Partitions().size(), 1u);
    EXPECT_TRUE(Partitions()[0].starts_with(kSecond));
    EXPECT_TRUE(Partitions()[0].ends_with("1.111111")) << "version 1, build index 1, then the code";
    EXPECT_EQ(Get(a.prefs(), keys::Code), "11111");
    EXPECT_EQ(Get(b.prefs(), keys::Code), "11111");
}

// Peers meet when application, region and the whole code agree. The cases change one of these at a
// time: "7abc" and "7abd" differ in the last character alone, and the two 31111 entries differ in
// the server, asia against us.
TEST_F(Matchmaking, OnlyEqualCodesAndRegionsMeet) {
    struct Case {
        const char* name;
        StoredChoice a, b;
        bool meet;
        std::string appA, appB;
    };
    const Case cases[] = {
        {"typed code keeps the configured application", {"7abc"}, {"7abc"}, true, kConfigured, kConfigured},
        {"the whole typed code partitions", {"7abc"}, {"7abd"}, false, kConfigured, kConfigured},
        {"first digits 1 and 2 share an application, not a room", {"11111"}, {"21111"}, false, kSecond, kSecond},
        {"quick play", {"00000"}, {"00000"}, true, kFirst, kFirst},
        {"another region", {"31111", 0}, {"31111", 1}, false, kThird, kThird},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devices.clear();
        sc::Runtime& a = Join(c.a);
        sc::Runtime& b = Join(c.b);
        Step(5);
        // A peer that meets nobody still ends up in a room, alone, so the count is 1 and not 0.
        const int expected = c.meet ? 2 : 1;
        EXPECT_EQ(net(a).RoomPlayerCount(), expected);
        EXPECT_EQ(net(b).RoomPlayerCount(), expected);
        EXPECT_EQ(connector(a).settings.applicationId, c.appA);
        EXPECT_EQ(connector(b).settings.applicationId, c.appB);
        for (const std::string& p : Partitions())
            EXPECT_TRUE(p.starts_with(c.appA) || p.starts_with(c.appB)) << p;
        if (!c.meet) {
            // A room has one host, so two hosts mean two rooms.
            EXPECT_TRUE(net(a).IsHost() && net(b).IsHost()) << "each made a room of its own";
        }
    }
}

TEST_F(Matchmaking, AFifthPeerWithTheSameCodeCreatesARoomOfItsOwn) {
    // Four peers fill the room, whose limit is 4. The fifth has the same code and so the same
    // partition, but finds no free place and becomes host of a second room.
    for (int i = 0; i < 4; ++i) Join({"12345"});
    sc::Runtime& fifth = Join({"12345"});
    Step(5);
    EXPECT_EQ(net(fifth).RoomPlayerCount(), 1);
    EXPECT_TRUE(net(fifth).IsHost());
    EXPECT_EQ(net(*devices[0]).RoomPlayerCount(), 4);
    EXPECT_EQ(net(*devices[0]).RoomMaxPeers(), 4);
}

TEST_F(Matchmaking, OfflinePlaySendsNothingAndTheLocalPeerIsHost) {
    // The stored choice is code, server and offline flag, so the 1 selects offline play.
    sc::Runtime& rt = Join({"12345", 2, 1});
    Step(30);
    EXPECT_TRUE(net(rt).IsOfflineMode());
    EXPECT_TRUE(net(rt).IsHost());
    EXPECT_EQ(net(rt).RoomPlayerCount(), 1);
    // Both ends are checked: the device sent no packet and the service received none.
    EXPECT_EQ(net(rt).stats().packetsSent, 0u);
    EXPECT_EQ(hub.server().stats().received, 0u);
    EXPECT_EQ(hub.server().peerCount(), 0u);
    EXPECT_EQ(Bodies(rt).size(), 1u) << "the player is spawned in the local room";
}

TEST_F(Matchmaking, ARefusedConnectionLogsItsCauseAndKeepsTheConnectingScreen) {
    // The code 7abc falls outside the digit rules, so the device uses the configured identifier,
    // which is set here to one the service does not accept.
    sc::Runtime& rt = AddDevice({"7abc"}, AppConfig("not-an-application-of-this-service"));
    rt.log().StartCapture();
    rt.LoadScene(1);
    Step(120);
    EXPECT_TRUE(rt.log().Contains("Cause: InvalidApplicationId", sc::LogLevel::Warning));
    EXPECT_EQ(rt.scene().buildIndex(), 1);
    EXPECT_TRUE(status(rt).connectingObj->activeSelf());
    EXPECT_FALSE(status(rt).Connected);
    // The 120 steps leave ample time for a retry, so a count of 1 shows that the connector does
    // not try again by itself.
    EXPECT_EQ(hub.server().stats().refused, 1u) << "one attempt per scene load";
}

TEST_F(Matchmaking, AMissionPlayedOfflineLeavesTheNextOneOnline) {
    sc::Runtime& rt = Join({"12345", 2, 1});
    ASSERT_TRUE(net(rt).IsOfflineMode());
    status(rt).MainMenu();
    // The mission is loaded again with the flag cleared. If offline mode outlasted the first
    // mission, the device would enter a local room and the service would count no peer.
    Set(rt.prefs(), keys::Offline, 0);
    rt.LoadScene(1);
    for (int i = 0; i < 120 && !net(rt).InRoom(); ++i) Step();
    EXPECT_TRUE(net(rt).InRoom());
    EXPECT_FALSE(net(rt).IsOfflineMode());
    EXPECT_EQ(hub.server().peerCount(), 1u);
}

TEST_F(Matchmaking, ReloadingTheMissionStraightFromARoomStartsOverWithOneBodyPerPeer) {
    for (int offline : {0, 1}) {
        SCOPED_TRACE(offline ? "offline" : "online");
        devices.clear();
        sc::Runtime& a = Join({"12345", 2, offline});
        // Offline, the second device has a room of its own in spite of the equal code, so one peer
        // and one body are expected on each device; online the two share a room and both numbers
        // are 2.
        sc::Runtime& b = Join({"12345", 2, offline});
        Step(5);
        a.LoadScene(1);  // as a restart does, without passing through the menu
        for (int i = 0; i < 120 && !net(a).InRoom(); ++i) Step();
        Step(5);
        const size_t peers = offline ? 1 : 2;
        EXPECT_EQ(static_cast<size_t>(net(a).RoomPlayerCount()), peers);
        EXPECT_EQ(Bodies(a).size(), peers);
        // A body left over from the first connection would make three on the other device.
        EXPECT_EQ(Bodies(b).size(), peers) << "the old body left with the old connection";
    }
}

using JoinSpawning = ConnectionFixture;

TEST_F(JoinSpawning, EveryPeerSeesOneBodyPerPeerAtASpawnPointFacingYaw180) {
    sc::Runtime& a = Join({"40000"});
    sc::Runtime& b = Join({"40000"});
    sc::Runtime& c = Join({"40000"});
    Step(10);
    for (sc::Runtime* rt : {&a, &b, &c}) {
        SCOPED_TRACE(rt->settings().name);
        auto bodies = Bodies(*rt);
        ASSERT_EQ(bodies.size(), 3u);
        int mine = 0;
        for (sc::GameObject* body : bodies) {
            // Each device sees all three bodies but owns one, so the count must be exactly 1 per
            // device.
            mine += body->GetComponent<sc::NetView>()->IsMine() ? 1 : 0;
            const sc::Vec3 p = body->transform().position();
            EXPECT_TRUE(std::any_of(SpawnPoints().begin(), SpawnPoints().end(),
                                    [&](sc::Vec3 s) { return sc::Vec3::Distance(s, p) < 1e-3f; }))
                << sc::ToString(p);
            const sc::Vec3 e = body->transform().eulerAngles();
            EXPECT_NEAR(e.y, 180.0f, 1e-2f);
            // Angles near zero may be reported just below 360. The shift folds them around zero:
            // 359.99 becomes 539.99, then 179.99 after the remainder, and finally -0.01, which is
            // within the tolerance.
            EXPECT_NEAR(std::fmod(e.x + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-2f);
            EXPECT_NEAR(std::fmod(e.z + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-2f);
        }
        EXPECT_EQ(mine, 1);
    }
}

TEST_F(JoinSpawning, NoSpawnPointIsLoggedAndSpawnsNothing) {
    sc::Runtime& rt = AddDevice({"12345"});
    // Registering scene 1 anew, before it is loaded, replaces the fixture's mission with one built
    // from an empty list of spawn points.
    rt.RegisterScene(1, "MissionScene", [](sc::Scene& scene) { content::BuildConnection(scene, {}); });
    rt.log().StartCapture();
    rt.LoadScene(1);
    Step(60);
    // The join itself succeeds; only the spawning is left out.
    EXPECT_TRUE(net(rt).InRoom());
    EXPECT_TRUE(Bodies(rt).empty());
    EXPECT_TRUE(rt.log().Contains("no spawn point", sc::LogLevel::Warning));
}

using Status = ConnectionFixture;

TEST_F(Status, TheConnectingScreenGivesWayToThePeerCount) {
    sc::Runtime& a = AddDevice({"12345"});
    a.LoadScene(1);
    // No frame has run yet, so the screen is already up when the scene has loaded.
    EXPECT_TRUE(status(a).connectingObj->activeSelf());
    for (int i = 0; i < 120 && !net(a).InRoom(); ++i) Step();
    // One more step lets the status screen's own update notice the room that the loop has just
    // seen.
    Step();
    EXPECT_FALSE(status(a).connectingObj->activeSelf());
    EXPECT_TRUE(status(a).Connected);
    EXPECT_EQ(status(a).playersinLobby->text, "1 player");

    sc::Runtime& b = Join({"12345"});
    Step(5);
    for (sc::Runtime* rt : {&a, &b}) {
        EXPECT_FLOAT_EQ(status(*rt).players, 2.0f);
        EXPECT_EQ(status(*rt).playersinLobby->text, "2 players");
    }
}

// Runs an action while the device polls its input: where a click on a button lands, before
// any component's Update of the frame.
class DuringPoll : public sc::InputSource {
public:
    std::function<void()> action;
    void Poll(sc::InputFeed&) override {
        // The action is taken out before it is called, so it runs in one poll only and the polls
        // after it do nothing until another is set.
        if (auto a = std::exchange(action, nullptr)) a();
    }
};

TEST_F(Status, LeavingOrLosingTheConnectionReturnsToTheMenuWithinOneFrame) {
    struct Case {
        const char* name;
        // A plain function pointer holds no captures, so the fixture and the device are handed in
        // as arguments.
        void (*leave)(ConnectionFixture&, sc::Runtime&);
        const char* notice;  // what the menu is left to show
    };
    const Case cases[] = {
        {"the service goes away", [](ConnectionFixture& f, sc::Runtime&) { f.hub.DisconnectAll(); },
         "Connection lost"},
        {"MainMenu", [](ConnectionFixture&, sc::Runtime& rt) { status(rt).MainMenu(); }, ""},
        {"RestartGame", [](ConnectionFixture&, sc::Runtime& rt) { status(rt).RestartGame(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devices.clear();
        sc::Runtime& rt = Join({"12345"});
        Step(3);
        ASSERT_TRUE(status(rt).Connected);
        c.leave(*this, rt);
        // Exactly one frame of this device is run, since the return to the menu must not take a
        // second one.
        rt.Frame(1.0f / 60.0f);
        EXPECT_EQ(rt.scene().buildIndex(), 0);
        EXPECT_FALSE(net(rt).IsConnected());
        // The notice tells a loss from a choice: it is set when the service drops the peer and
        // stays empty when the player leaves or restarts.
        EXPECT_EQ(Get(rt.prefs(), keys::MenuNotice), c.notice);
    }
}

TEST(StatusInTheShippedScene, TheMissionsMainMenuClickedInAFrameIsNoLostConnection) {
    // The click reaches Manager.MainMenu while input is polled: the disconnection it makes
    // is seen by the status screen's Update in the same frame.
    sc::Runtime rt;
    rt.log().SetMinLevel(sc::LogLevel::Error);
    sc::NetHub hub{sc::NetHubSettings::Accepting({})};
    content::InstallServices(rt, &hub);
    content::RegisterGame(rt);
    // The flag must be stored before the scene loads, because the connection is made from it.
    // Offline, the mission connects without the hub accepting any application.
    Set(rt.prefs(), keys::Offline, 1);
    rt.LoadScene(1);
    rt.Run(30);
    ASSERT_TRUE(rt.scene().FindObjectOfType<ConnectionStatus>()->Connected);
    // AddSource hands back the added source as its base type; the cast holds because the object
    // was created as a DuringPoll on this line.
    auto& poll = static_cast<DuringPoll&>(sc::Input::Of(rt).AddSource(std::make_unique<DuringPoll>()));
    Manager* m = rt.scene().FindObjectOfType<Manager>();
    ASSERT_NE(m, nullptr);
    // The pointer stays valid until the action runs, as the scene that owns the manager is not
    // left before the next poll.
    poll.action = [m] { m->MainMenu(); };
    rt.Run(2);
    EXPECT_EQ(rt.scene().buildIndex(), 0);
    EXPECT_EQ(Get(rt.prefs(), keys::MenuNotice), "") << "leaving by choice is not a lost connection";
}

TEST_F(Status, HideTouchControlsHidesTheRig) {
    sc::Runtime& rt = Join({"12345"});
    ASSERT_NE(status(rt).touchRig, nullptr);
    EXPECT_TRUE(status(rt).touchRig->activeSelf());
    status(rt).HideTouchControls();
    EXPECT_FALSE(status(rt).touchRig->activeSelf());
}

TEST_F(Status, TheBackKeyQuits) {
    sc::Runtime& rt = Join({"12345"});
    auto& keys = sc::ScriptedInput::Of(sc::Input::Of(rt));
    Step(2);
    // Checked before the key is pressed, so that the request seen below can only come from the
    // key.
    EXPECT_FALSE(rt.quitRequested());
    keys.PressKey(sc::KeyCode::Escape);
    Step(1);
    EXPECT_TRUE(rt.quitRequested());
}

}  // namespace
}  // namespace game::testing

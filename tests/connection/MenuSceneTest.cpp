/*
 * Drives the menu, scene 0, through its buttons and code field as a player would, then checks what
 * reached the stored preferences, the connection and the room service. A test adds a device, loads
 * the scene and steps once before it clicks; the mission, scene 1, then starts from the stored
 * choice. The later tests follow that choice into a room, where the partition name shows which
 * code was used.
 */
#include "ConnectionFixture.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"

namespace game::testing {
namespace {

// Finds a button by its object name and presses it, which must succeed. A failed ASSERT leaves
// this helper but not the calling test, which runs on with the failure recorded.
void Click(sc::Runtime& rt, const char* button) {
    sc::GameObject* o = rt.scene().Find(button);
    ASSERT_NE(o, nullptr) << button;
    ASSERT_TRUE(o->GetComponent<sc::Button>()->Click()) << button;
}

void Type(sc::Runtime& rt, const std::string& text) {
    sc::GameObject* o = rt.scene().Find("Code Input");
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->GetComponent<sc::InputField>()->Type(text));
}

using MenuScene = ConnectionFixture;

TEST_F(MenuScene, EachModeStoresItsChoiceAndLoadsTheMission) {
    struct Case {
        std::vector<const char*> before;  // buttons pressed before the code is typed
        const char* typed;                // into the code field, or null
        const char* start;                // the button that starts
        int offline, quickPlay;
        std::string code;
        int playedGame;
    };
    // Stored before: code "31234", "Offline" and "QuickPlay" the opposite, "PlayedGame" 1.
    const Case cases[] = {
        {{"Single Player"}, nullptr, "Start Mission", 1, 0, "31234", 1},
        {{"Multiplayer", "Join Room"}, "4x 7", "Join Game", 0, 0, "4x 7", 1},
        {{"Multiplayer", "Join Room"}, nullptr, "Join Game", 0, 0, "31234", 1},
        {{}, nullptr, "Quick Play", 0, 1, "00000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + (c.typed ? std::string(" after typing '") + c.typed + "'" : ""));
        // The devices of the case before are dropped, so that each case starts from one device
        // with its own store.
        devices.clear();
        sc::Runtime& rt = AddDevice({"31234"});
        // The opposite of the expected flag is stored first, so a button that writes nothing fails
        // the case: Single Player expects Offline 1 and therefore starts from 0.
        Set(rt.prefs(), keys::Offline, 1 - c.offline);
        Set(rt.prefs(), keys::QuickPlay, 1 - c.quickPlay);
        Set(rt.prefs(), keys::PlayedGame, 1);
        rt.LoadScene(0);
        Step();
        for (const char* b : c.before) Click(rt, b);
        if (c.typed) Type(rt, c.typed);
        EXPECT_EQ(rt.scene().buildIndex(), 0) << "choosing a mode does not start it";
        Click(rt, c.start);
        Step();
        EXPECT_EQ(Get(rt.prefs(), keys::Offline), c.offline);
        EXPECT_EQ(Get(rt.prefs(), keys::QuickPlay), c.quickPlay);
        EXPECT_EQ(Get(rt.prefs(), keys::Code), c.code);
        // Quick Play is the one case that resets PlayedGame and replaces the stored code without
        // typing; the others leave the 1 stored above.
        EXPECT_EQ(Get(rt.prefs(), keys::PlayedGame), c.playedGame);
        EXPECT_EQ(rt.scene().buildIndex(), 1);
    }
}

TEST_F(MenuScene, TheMenuClosesAConnectionAndFreesThePointerEveryFrame) {
    sc::Runtime& rt = Join({"12345"});
    sc::Input::Of(rt).SetCursorLocked(true);
    // Loading the menu does not itself disconnect: the connection is still open here and is closed
    // during the step that follows.
    rt.LoadScene(0);
    EXPECT_TRUE(net(rt).IsConnected()) << "the mission's connection outlives its scene";
    Step();
    EXPECT_FALSE(net(rt).IsConnected());
    EXPECT_FALSE(sc::Input::Of(rt).cursorLocked());

    // Even one opened while the menu runs.
    net(rt).SetOfflineMode(true);
    // The second closing shows that the menu checks in its running frames too, not just when it
    // starts.
    Step();
    EXPECT_FALSE(net(rt).IsConnected());
}

TEST_F(MenuScene, SinglePlayerThenJoinRoomPlaysOnline) {
    sc::Runtime& rt = AddDevice({""});
    rt.LoadScene(0);
    Step();
    Click(rt, "Single Player");
    Click(rt, "Start Mission");
    // The wait ends as soon as the room is entered and gives up after 60 steps, so a failed join
    // ends in the assertion below and not in an endless loop.
    for (int i = 0; i < 60 && !net(rt).InRoom(); ++i) Step();
    ASSERT_TRUE(net(rt).IsOfflineMode());

    status(rt).MainMenu();
    Step();
    Click(rt, "Multiplayer");
    Click(rt, "Join Room");
    Type(rt, "22222");
    Click(rt, "Join Game");
    for (int i = 0; i < 120 && !net(rt).InRoom(); ++i) Step();
    EXPECT_TRUE(net(rt).InRoom());
    EXPECT_FALSE(net(rt).IsOfflineMode());
    ASSERT_EQ(Partitions().size(), 1u);
    // The name ends in "1.1", for version and build index, followed directly by the typed code
    // 22222.
    EXPECT_TRUE(Partitions()[0].ends_with("1.122222"));
}

TEST_F(MenuScene, TwoFreshInstallsCreatingRoomsGetTwoRooms) {
    // Empty stores and different seeds: once both landed in the room of code 11111.
    std::vector<sc::Runtime*> hosts;
    for (int i = 0; i < 2; ++i) {
        sc::Runtime& rt = AddDevice({""});
        // Clears what AddDevice stored as well, so the menu finds no code at all, as on a first
        // start.
        rt.prefs().DeleteAll();
        hosts.push_back(&rt);
    }
    for (sc::Runtime* rt : hosts) {
        rt->LoadScene(0);
        Step();
        Click(*rt, "Multiplayer");
        Click(*rt, "Create Room");
        Click(*rt, "Start Mission");
    }
    for (int i = 0; i < 120 && !(net(*hosts[0]).InRoom() && net(*hosts[1]).InRoom()); ++i) Step();
    ASSERT_TRUE(net(*hosts[0]).InRoom() && net(*hosts[1]).InRoom());
    // Different codes alone would not prove separate rooms, so the partitions and the first host's
    // player count are checked too.
    EXPECT_NE(Get(hosts[0]->prefs(), keys::Code), Get(hosts[1]->prefs(), keys::Code));
    EXPECT_EQ(Partitions().size(), 2u) << ::testing::PrintToString(Partitions());
    EXPECT_EQ(net(*hosts[0]).RoomPlayerCount(), 1);
}

}  // namespace
}  // namespace game::testing

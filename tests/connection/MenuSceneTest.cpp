#include "ConnectionFixture.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"

namespace game::testing {
namespace {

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
        const char* button;
        const char* typed;  // into the code field first, or null
        int offline, quickPlay;
        std::string code;
        int playedGame;
    };
    // Stored before: code "31234", "Offline" and "QuickPlay" the opposite, "PlayedGame" 1.
    const Case cases[] = {
        {"Single Player", nullptr, 1, 0, "31234", 1},
        {"Join Room", "4x 7", 0, 0, "4x 7", 1},
        {"Join Room", nullptr, 0, 0, "31234", 1},
        {"Quick Play", nullptr, 0, 1, "00000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.typed ? std::string(" after typing '") + c.typed + "'" : ""));
        devices.clear();
        sc::Runtime& rt = AddDevice({"31234"});
        Set(rt.prefs(), keys::Offline, 1 - c.offline);
        Set(rt.prefs(), keys::QuickPlay, 1 - c.quickPlay);
        Set(rt.prefs(), keys::PlayedGame, 1);
        rt.LoadScene(0);
        Step();
        if (c.typed) Type(rt, c.typed);
        Click(rt, c.button);
        Step();
        EXPECT_EQ(Get(rt.prefs(), keys::Offline), c.offline);
        EXPECT_EQ(Get(rt.prefs(), keys::QuickPlay), c.quickPlay);
        EXPECT_EQ(Get(rt.prefs(), keys::Code), c.code);
        EXPECT_EQ(Get(rt.prefs(), keys::PlayedGame), c.playedGame);
        EXPECT_EQ(rt.scene().buildIndex(), 1);
    }
}

TEST_F(MenuScene, TheMenuClosesAConnectionAndFreesThePointerEveryFrame) {
    sc::Runtime& rt = Join({"12345"});
    sc::Input::Of(rt).SetCursorLocked(true);
    rt.LoadScene(0);
    EXPECT_TRUE(net(rt).IsConnected()) << "the mission's connection outlives its scene";
    Step();
    EXPECT_FALSE(net(rt).IsConnected());
    EXPECT_FALSE(sc::Input::Of(rt).cursorLocked());

    // Even one opened while the menu runs.
    net(rt).SetOfflineMode(true);
    Step();
    EXPECT_FALSE(net(rt).IsConnected());
}

TEST_F(MenuScene, SinglePlayerThenJoinRoomPlaysOnline) {
    sc::Runtime& rt = AddDevice({""});
    rt.LoadScene(0);
    Step();
    Click(rt, "Single Player");
    for (int i = 0; i < 60 && !net(rt).InRoom(); ++i) Step();
    ASSERT_TRUE(net(rt).IsOfflineMode());

    status(rt).MainMenu();
    Step();
    Type(rt, "22222");
    Click(rt, "Join Room");
    for (int i = 0; i < 120 && !net(rt).InRoom(); ++i) Step();
    EXPECT_TRUE(net(rt).InRoom());
    EXPECT_FALSE(net(rt).IsOfflineMode());
    ASSERT_EQ(Partitions().size(), 1u);
    EXPECT_TRUE(Partitions()[0].ends_with("1.122222"));
}

}  // namespace
}  // namespace game::testing

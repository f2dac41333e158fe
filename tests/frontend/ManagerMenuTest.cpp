// The menu as the player uses it: the shipped MenuScene, driven by its buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "content/Content.h"
#include "content/GunRecords.h"
#include "frontend/ManagerMenu.h"
#include "frontend/StoredKeys.h"
#include "mission/ClassTable.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/core/Config.h"
#include "platform/input/Application.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/net/NetHub.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "player/Player.h"
#include "tests/player/GadgetAccess.h"

namespace game {
namespace {

// Drives the real menu scene through its named buttons and checks the shown texts and the stored
// preferences. A test usually writes preferences first and then calls Open, because the menu takes
// its starting state from them. Preferences outlive a scene load within one test, so a second Open
// shows what a restarted menu reads back. The class table is loaded separately here to give the
// expected values.
class Menu : public ::testing::Test {
protected:
    // Member order matters: the runtime is given a pointer to the hub in SetUp, so the hub is
    // declared first and destroyed after it, and the class table needs the runtime's log while it
    // is being initialised.
    sc::NetHub hub{sc::NetHubSettings::Accepting({})};
    sc::Runtime rt;
    std::vector<ClassObject> classes = LoadClassTable(DefaultClassTablePath(), rt.log());

    void SetUp() override {
        rt.log().SetMinLevel(sc::LogLevel::Error);
        content::InstallServices(rt, &hub);
        content::RegisterGame(rt);
    }
    // The scene needs one frame before its texts and buttons can be checked. The returned menu
    // belongs to the scene just loaded, so take a new reference after another Open.
    ManagerMenu& Open() {
        rt.LoadScene(0);
        rt.Run(1);
        return *rt.scene().FindObjectOfType<ManagerMenu>();
    }
    // A missing button records a failure without ending the test, and the result is then false.
    // The named object must carry a Button, since the component is used unchecked.
    bool Click(const char* name) {
        sc::GameObject* o = rt.scene().Find(name);
        if (!o) ADD_FAILURE() << name << " is not shown";
        return o && o->GetComponent<sc::Button>()->Click();
    }
    // A hidden object yields a placeholder text, so a comparison fails with a readable message
    // instead of a null dereference.
    std::string TextOf(const char* name) {
        sc::GameObject* o = rt.scene().Find(name);
        if (!o) return "<" + std::string(name) + " not shown>";
        return o->GetComponent<sc::Text>()->text;
    }
    // A button's caption sits on its child named "Label", not on the button itself.
    std::string LabelOf(const char* button) {
        sc::GameObject* o = rt.scene().Find(button);
        if (!o) return "<" + std::string(button) + " not shown>";
        return o->transform().Find("Label")->gameObject().GetComponent<sc::Text>()->text;
    }
    // Relies on Find passing over hidden objects, so "not shown" covers both an inactive object
    // and one that does not exist.
    bool Shown(const char* name) { return rt.scene().Find(name) != nullptr; }
    /// The carousel moved to class `i` from class 0.
    void Browse(ManagerMenu& m, int i) {
        while (m.currentClassIndex < i) m.GunsMoveRight();
    }
    /// Every stored key's value, to see that nothing changed.
    std::string Stored() {
        // Covers balances, the selected class and scope, and what is owned; name, room code and
        // region are left out. The semicolons keep neighbouring values apart, so 1 and 23 cannot
        // read like 12 and 3.
        std::string out;
        for (auto k : {keys::Money, keys::Gold, keys::CurrentClass, keys::CurrentScope})
            out += std::to_string(Get(rt.prefs(), k)) + ";";
        out += Get(rt.prefs(), keys::ClassUnlocked) + ";";
        for (int c = 0; c < int(classes.size()); ++c) out += Get(rt.prefs(), ScopeUnlockedKey{c}) + ";";
        return out;
    }
};

TEST_F(Menu, AFreshStoreShowsEmptyBalancesOwnsClassZeroAndHasAnAdvert) {
    Open();
    EXPECT_EQ(TextOf("Money"), "0 M");
    EXPECT_EQ(TextOf("Gold"), "0 G");
    // Ownership is stored as a comma-separated list of indices, so "0" means that class 0 is
    // owned, not that nothing is.
    EXPECT_EQ(Get(rt.prefs(), keys::ClassUnlocked), "0");
    EXPECT_EQ(Get(rt.prefs(), keys::GunsUnlocked), "0");
    // The first launch's one advert, topped up to the full allowance on the first frame.
    EXPECT_EQ(Get(rt.prefs(), keys::AdAvailable), 5);
}

TEST_F(Menu, BuyingAClassPaysInItsCurrencyOrShowsWhyNot) {
    struct Case {
        int classIndex;  // 1 costs 150 M, 6 costs 40 G
        int money, gold;
        const char* error;  // null: bought
        int moneyAfter, goldAfter;
    };
    // The two currencies do not stand in for each other: 500 M does not help with a class that
    // costs 40 G when 39 G is held. The purchases subtract exactly the price, 160 - 150 = 10 and
    // 45 - 40 = 5.
    const Case cases[] = {
        {1, 100, 0, "Not Enough Money", 100, 0},
        {1, 160, 0, nullptr, 10, 0},
        {6, 500, 39, "Not Enough Gold", 500, 39},
        {6, 0, 45, nullptr, 0, 5},
    };
    // The cases below have these two prices worked into their numbers, so a changed class table
    // stops the test here rather than failing in every case.
    ASSERT_EQ(classes[1].cost, "150M");
    ASSERT_EQ(classes[6].cost, "40G");
    for (const Case& c : cases) {
        SCOPED_TRACE("class " + std::to_string(c.classIndex) + " with " + std::to_string(c.money) + " M " +
                     std::to_string(c.gold) + " G");
        // Each case starts from an empty store, filled before Open because the menu picks up its
        // balances when it starts.
        rt.prefs().DeleteAll();
        Set(rt.prefs(), keys::Money, c.money);
        Set(rt.prefs(), keys::Gold, c.gold);
        ManagerMenu& m = Open();
        Click("Loadout");
        Browse(m, c.classIndex);
        EXPECT_EQ(LabelOf("Buy Class"), c.classIndex == 1 ? "Buy 150 M" : "Buy 40 G");
        // Taken after browsing, since moving the carousel can store a selection of its own; the
        // comparison then sees the purchase alone.
        const std::string before = Stored();
        // The click counts as delivered even when the purchase is refused; the outcome shows in
        // the error line and the stored keys.
        ASSERT_TRUE(Click("Buy Class"));
        if (c.error) {
            EXPECT_EQ(TextOf("Error"), c.error);
            EXPECT_EQ(Stored(), before) << "nothing bought, nothing stored";
            EXPECT_TRUE(Shown("Buy Class"));
        } else {
            EXPECT_FALSE(Shown("Error"));
            EXPECT_EQ(Get(rt.prefs(), keys::ClassUnlocked), "0," + std::to_string(c.classIndex));
            EXPECT_EQ(Get(rt.prefs(), keys::CurrentClass), c.classIndex);
            EXPECT_FALSE(Shown("Buy Class"));
            EXPECT_TRUE(Shown("Class Selected"));
            // The button is hidden by now, so the handler is called directly. The balance checks
            // after this branch cover this second call as well.
            m.BuyClass();  // a second purchase of an owned class
            EXPECT_EQ(Get(rt.prefs(), keys::ClassUnlocked), "0," + std::to_string(c.classIndex)) << "listed once";
        }
        EXPECT_EQ(Get(rt.prefs(), keys::Money), c.moneyAfter);
        EXPECT_EQ(Get(rt.prefs(), keys::Gold), c.goldAfter);
        EXPECT_EQ(TextOf("Money"), std::to_string(c.moneyAfter) + " M");
    }
}

TEST_F(Menu, BrowsingOntoAnUnownedClassShowsItsPriceInGreenAndKeepsTheSelection) {
    // Classes 0 and 2 are owned, which leaves 1 and 3 as unowned neighbours on either side of the
    // selection.
    Set(rt.prefs(), keys::ClassUnlocked, "0,2");
    Set(rt.prefs(), keys::CurrentClass, 2);
    ManagerMenu& m = Open();
    Click("Loadout");
    EXPECT_EQ(TextOf("Class Name"), classes[2].Name);
    m.GunsMoveRight();  // class 3: 300 M
    EXPECT_EQ(LabelOf("Buy Class"), "Buy 300 M");
    EXPECT_EQ(rt.scene().Find("Buy Class")->GetComponent<sc::Image>()->color, sc::Color(0, 1, 0, 1));
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentClass), 2) << "an unowned class is shown, never selected";
    // Four steps left from class 3 visit 2, 1 and 0, and the last one stays at 0. Passing class 2
    // selects it, class 1 changes nothing, and class 0 becomes the stored selection.
    m.GunsMoveLeft();
    m.GunsMoveLeft();  // class 1 (unowned) then back: the carousel does not wrap
    m.GunsMoveLeft();
    m.GunsMoveLeft();
    EXPECT_EQ(m.currentClassIndex, 0);
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentClass), 0) << "browsing onto an owned class selects it";
}

TEST_F(Menu, TheLoadoutShowsEveryGadgetOfTheClassShownAndNothingLeftOver) {
    ManagerMenu& m = Open();
    Click("Loadout");
    const char* slots[] = {"Ability1", "Ability2", "Ability3"};
    // Every class on a walk right and back: Tech after Sapper once kept Sapper's wall
    // charge in slot 2, and Enforcer's flashbang was never shown.
    std::vector<int> walk;
    // The walk runs 0 to the last class and back to 0, so each pair of neighbours is crossed in
    // both directions and a slot that is not cleared shows up whichever class came before.
    for (int i = 0; i < int(classes.size()); ++i) walk.push_back(i);
    for (int i = int(classes.size()) - 2; i >= 0; --i) walk.push_back(i);
    for (int i : walk) {
        while (m.currentClassIndex < i) m.GunsMoveRight();
        while (m.currentClassIndex > i) m.GunsMoveLeft();
        SCOPED_TRACE(classes[size_t(i)].Name);
        // Expected texts come from CarriedGadgets, in slot order; the Enforcer texts written out
        // further down check the result without relying on that function.
        const std::vector<GadgetSlot> carried = CarriedGadgets(classes[size_t(i)], *Gadgets(rt));
        for (size_t s = 0; s < std::size(slots); ++s) {
            const std::string icon = std::string(slots[s]) + " Icon";
            // A class with fewer gadgets than slots must hide both the text and the icon of the
            // rest. With two carried, slots 0 and 1 are compared and slot 2 has to be gone.
            if (s < carried.size()) {
                EXPECT_EQ(TextOf(slots[s]), carried[s].text);
                EXPECT_TRUE(Shown(icon.c_str()));
            } else {
                EXPECT_FALSE(Shown(slots[s])) << "no leftover in an unused slot";
                EXPECT_FALSE(Shown(icon.c_str()));
            }
        }
    }
    // Browse moves right and never left, which works here because the walk above ended at class 0.
    Browse(m, 9);
    ASSERT_EQ(classes[9].Name, "Enforcer");
    EXPECT_EQ(TextOf("Ability1"), "Grenade x1");
    EXPECT_EQ(TextOf("Ability2"), "Flashbang x1");
    EXPECT_EQ(TextOf("Ability3"), "Breach Charge x1");
    EXPECT_EQ(TextOf("Health"), "Health: 130");

    const GadgetTable& gadgets = *Gadgets(rt);
    ClassObject one;
    // Amounts are indexed by position in the gadget table, so the list needs an entry for every
    // gadget; 0 means not carried.
    one.gadgets.assign(gadgets.size(), 0);
    // Counts are shown for the EMP but not for the shield: its 100 is hit points, and the text
    // stays "Riot Shield" without "x100".
    for (auto [key, amount] : {std::pair{"EMP_Amount", 3}, {"RiotShieldHP", 100}, {"ThermalVisionAmount", 1}})
        one.gadgets[size_t(gadgets.IndexOf(key))] = amount;
    auto carried = CarriedGadgets(one, gadgets);
    ASSERT_EQ(carried.size(), 3u);
    EXPECT_EQ(carried[0].text, "EMP x3");
    EXPECT_EQ(carried[1].text, "Riot Shield");
    EXPECT_EQ(carried[2].icon, "ThermalVision");
}

TEST_F(Menu, TheLoadoutNamesTheGunTheClassCarries) {
    ManagerMenu& m = Open();
    Click("Loadout");
    // The four once shown with another gun's name.
    const std::pair<const char*, const char*> shown[] = {
        {"Breacher", "Gun: Pump Shotgun"}, {"Marksman", "Gun: Marksman Rifle"},
        {"Enforcer", "Gun: Auto Shotgun"}, {"Ghost", "Gun: Bolt Rifle"}};
    for (auto [name, text] : shown) {
        SCOPED_TRACE(name);
        // Classes are looked up by name so the table can be reordered. The capture is written
        // `&name = name` because a lambda cannot capture a structured binding directly before
        // C++20.
        auto c = std::find_if(classes.begin(), classes.end(), [&name = name](const ClassObject& k) { return k.Name == name; });
        ASSERT_NE(c, classes.end());
        while (m.currentClassIndex > 0) m.GunsMoveLeft();
        // The list is not in table order and Browse does not step left, hence the rewind to class
        // 0 just above.
        Browse(m, int(c - classes.begin()));
        EXPECT_EQ(TextOf("Gun Text"), text);
    }
}

TEST_F(Menu, ScopesAreBoughtPerClassAndPositionZeroIsEveryonesFree) {
    Set(rt.prefs(), keys::ClassUnlocked, "0,2");
    Set(rt.prefs(), keys::CurrentClass, 2);
    // 120 M pays for the red dot at 100 and leaves 20, too little for the next scope at 150.
    Set(rt.prefs(), keys::Money, 120);
    ManagerMenu& m = Open();
    Click("Loadout");
    EXPECT_FALSE(Shown("Buy Scope")) << "iron sights are never for sale";
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentScope), 0);
    m.ScopeMoveRight();  // red dot, 100 M
    EXPECT_EQ(TextOf("Scope Name"), "Red Dot");
    EXPECT_EQ(LabelOf("Buy Scope"), "Buy 100 M");
    ASSERT_TRUE(Click("Buy Scope"));
    // The scope list starts empty and each purchase appends a comma and the position, so one
    // purchase gives ",1". Position 0 is free and is not listed, unlike class 0 in the class list.
    // The list belongs to class 2 alone, as the next check on class 0 shows.
    EXPECT_EQ(Get(rt.prefs(), ScopeUnlockedKey{2}), ",1");
    EXPECT_EQ(Get(rt.prefs(), ScopeUnlockedKey{0}), "");
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentScope), 2) << "the red dot's stored value";
    EXPECT_EQ(Get(rt.prefs(), keys::Money), 20);
    EXPECT_FALSE(Shown("Buy Scope"));

    m.ScopeMoveRight();  // holographic, 150 M: too dear
    // The holographic scope is now on show but not selected; the snapshot proves that a refused
    // purchase changes neither balance nor selection.
    const std::string before = Stored();
    ASSERT_TRUE(Click("Buy Scope"));
    EXPECT_EQ(TextOf("Error"), "Not Enough Money");
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentScope), 2) << "an unowned scope shown keeps the selection";

    // Leaving the loadout drops the scope that was merely being viewed: the carousel stood at
    // position 2 and opens again at 1, the red dot.
    Click("Loadout Back");  // the carousels return to the selection
    Click("Loadout");
    EXPECT_EQ(m.currentScopeIndex, 1);
    m.GunsMoveRight();  // class 3 (a rifle) is not owned: its scopes cannot be bought
    EXPECT_EQ(m.currentScopeIndex, 0);
    m.ScopeMoveRight();
    // The menu keeps its own copy of the balance while it runs, so the stored value and
    // currentMoney are raised together. With 1000 M in both, a lack of money cannot be why the
    // purchase is refused.
    Set(rt.prefs(), keys::Money, 1000);
    m.currentMoney = 1000;
    ASSERT_TRUE(Click("Buy Scope"));
    EXPECT_EQ(TextOf("Error"), "Unlock class first");
    EXPECT_EQ(Get(rt.prefs(), ScopeUnlockedKey{3}), "");
    EXPECT_EQ(Get(rt.prefs(), keys::Money), 1000);
}

TEST_F(Menu, TheStoredScopeOpensTheCarouselAtItsPosition) {
    // The stored scope value is not the carousel position. Indexed by stored value, the positions
    // are 0, 3, 1 and 2, so the stored 2 opens at position 1, which matches the red dot bought in
    // the scope test.
    const int positionOf[] = {0, 3, 1, 2};
    for (int stored = 0; stored < 4; ++stored) {
        rt.prefs().DeleteAll();
        Set(rt.prefs(), keys::CurrentScope, stored);
        EXPECT_EQ(Open().currentScopeIndex, positionOf[stored]) << stored;
    }
}

TEST_F(Menu, TheShopOffersScopesOnlyForGunsThatMountThem) {
    ManagerMenu& m = Open();
    Click("Loadout");
    const content::GunRecords& guns = *content::Guns(rt);
    // Collects whether the panel was shown; ending with both true and false proves that the loop
    // met guns with sights and guns without.
    std::set<bool> seen;
    for (int i = 0; i < int(classes.size()); ++i) {
        // Indices rise through the loop, so Browse, which moves right, reaches each class from the
        // one before.
        Browse(m, i);
        const content::GunRecord* g = guns.At(classes[size_t(i)].GunIndex);
        ASSERT_NE(g, nullptr);
        SCOPED_TRACE(classes[size_t(i)].Name + " with " + g->key);
        // Shotguns and snipers have no sights: a scope for them would be sold for nothing.
        EXPECT_EQ(Shown("Scope Panel"), g->kind == content::GunKind::Rifle);
        seen.insert(Shown("Scope Panel"));
    }
    EXPECT_EQ(seen.size(), 2u) << "the shipped classes carry both";
}

TEST_F(Menu, TheMissionBrowserStopsAtBothEndsAndStoresTheChoice) {
    ManagerMenu& m = Open();
    Click("Single Player");
    EXPECT_EQ(TextOf("Title Text"), "Choose mission");
    EXPECT_EQ(TextOf("Mission Name"), "Warehouse");
    // Already at the first mission, the step back must leave the index at 0 instead of wrapping to
    // the last.
    Click("Prev Mission");
    EXPECT_EQ(m.level_index, 0);
    // Twelve presses are more than the eight steps from index 0 to 8, so the surplus ones test the
    // stop at the end.
    for (int i = 0; i < 12; ++i) Click("Next Mission");
    EXPECT_EQ(m.level_index, 8);
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentLevelIndex), 8);
    EXPECT_EQ(TextOf("Mission Name"), "Museum");
    EXPECT_EQ(TextOf("Mission Description"), "Collect 5 intel bags");
    Click("Prev Mission");
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentLevelIndex), 7);
    EXPECT_EQ(TextOf("Mission Description"), "Eliminate 30 hostiles");
    // Selecting by name has to refresh the shown mission just as the arrow buttons do.
    m.Button_MissionChooseName("Night Raid");
    EXPECT_EQ(TextOf("Mission Name"), "Night Raid");

    // Every menu start takes the first mission again and plays online.
    Set(rt.prefs(), keys::Offline, 1);
    Open();
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentLevelIndex), 0);
    EXPECT_EQ(Get(rt.prefs(), keys::Offline), 0);
}

TEST_F(Menu, CreateRoomShowsADrawnCodeAndKeepsItUntilAMissionHasFinished) {
    // The form of a drawn code: five digits, the first from 1 to 4. The cases below use this to
    // tell a usable stored code from one that has to be replaced.
    auto created = [](const std::string& code) {
        return code.size() == 5 && code[0] >= '1' && code[0] <= '4' &&
               std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    Open();
    Click("Multiplayer");
    Click("Create Room");
    const std::string first = Get(rt.prefs(), keys::Code);
    EXPECT_TRUE(created(first)) << "a fresh install draws a code: '" << first << "'";
    EXPECT_EQ(TextOf("Code"), "Code: " + first);
    Click("Create Room");
    EXPECT_EQ(Get(rt.prefs(), keys::Code), first) << "pressed again, the same room";

    struct Case {
        const char* before;
        int playedGame;
        bool kept;
    };
    // The stored code survives when it is well formed and no mission has been played with it.
    // "31234" is kept with the flag at 0 and replaced with the flag at 1; "00000" fails on its
    // first digit, "7abc" and the empty text on their length.
    const Case cases[] = {
        {"31234", 0, true}, {"31234", 1, false}, {"00000", 0, false},
        {"7abc", 0, false}, {"", 0, false},      {"5123x", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " played " + std::to_string(c.playedGame));
        Set(rt.prefs(), keys::Code, c.before);
        Set(rt.prefs(), keys::PlayedGame, c.playedGame);
        // The menu is not reopened between cases, so Create Room has to read the stored code and
        // flag at each press.
        Click("Create Room");
        const std::string code = Get(rt.prefs(), keys::Code);
        if (c.kept) {
            EXPECT_EQ(code, c.before);
        } else {
            EXPECT_TRUE(created(code)) << code;
            EXPECT_NE(code, c.before);
        }
        // The flag is cleared as the code is settled; left at 1, it would make the next press draw
        // yet another code and split the room from players given the first.
        EXPECT_EQ(Get(rt.prefs(), keys::PlayedGame), 0);
        EXPECT_EQ(TextOf("Code"), "Code: " + code);
        EXPECT_EQ(Get(rt.prefs(), keys::QuickPlay), 0);
    }
    EXPECT_TRUE(Shown("Start Mission"));
    EXPECT_FALSE(Shown("Code Input"));
}

TEST_F(Menu, TheRegionStartsAtTheConfiguredDefaultAndStepsThroughTheConfiguredOnes) {
    struct Case {
        const char* config;
        int stored;  // -1: absent
        const char* shown;
        int kept;  // stored once the menu has started
        std::vector<const char*> up, down;  // shown after each ServerUp, then after each ServerDown
    };
    // Regions are stored by number: Asia 0, US 1, EU 2. A number that is absent, unknown or not
    // configured falls back to the default: 0 without Asia becomes US, and 7 becomes EU. Stepping
    // stops at both ends, so EU stays EU on Server Up. With Asia missing, US is the lowest and
    // Server Down stays there.
    const char* all = R"({"net": {"defaultRegion": "eu", "regions": {"asia": {}, "us": {}, "eu": {}}}})";
    const char* two = R"({"net": {"defaultRegion": "us", "regions": {"us": {}, "eu": {}}}})";
    // Configurations merge: the one without Asia goes first.
    const Case cases[] = {
        {two, 0, "US", 1, {"EU", "EU"}, {"US", "US"}},
        {all, -1, "EU", 2, {"EU"}, {"US", "Asia", "Asia"}},
        {all, 1, "US", 1, {"EU", "EU"}, {"US", "Asia", "Asia"}},
        {all, 7, "EU", 2, {"EU"}, {"US"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config) + " stored " + std::to_string(c.stored));
        rt.prefs().DeleteAll();
        rt.config().Merge(c.config, rt.log());
        if (c.stored >= 0) Set(rt.prefs(), keys::Server, c.stored);
        Open();
        // The region text is read a frame after the menu opens, and again a frame after each press
        // below.
        rt.Run(1);
        EXPECT_EQ(TextOf("Server"), c.shown);
        EXPECT_EQ(Get(rt.prefs(), keys::Server), c.kept) << "what the mission connects to";
        for (const char* s : c.up) {
            Click("Server Up");
            rt.Run(1);
            EXPECT_EQ(TextOf("Server"), s);
        }
        for (const char* s : c.down) {
            Click("Server Down");
            rt.Run(1);
            EXPECT_EQ(TextOf("Server"), s);
        }
        // The region reached by stepping must survive a restart, so it is compared after a new
        // Open without touching the store.
        const int last = Get(rt.prefs(), keys::Server);
        Open();
        rt.Run(1);
        EXPECT_EQ(Get(rt.prefs(), keys::Server), last) << "read back when the menu starts";
    }
}

TEST_F(Menu, TheBackKeyStepsOnePanelBackAndAtTheTopAsksBeforeQuitting) {
    // Without this role Escape quits at once, as the next test shows.
    sc::Application::Of(rt).SetBackKeyRole(sc::BackKeyRole::PauseAndBack);
    // Presses Escape through the scripted input and runs two frames, so the press has been handled
    // before anything is checked.
    auto escape = [&] {
        sc::ScriptedInput::Of(sc::Input::Of(rt)).PressKey(sc::KeyCode::Escape);
        rt.Run(2);
    };
    struct Case {
        std::vector<const char*> path;  // buttons pressed from the main screen
        std::vector<const char*> shown;  // after one Escape
        std::vector<const char*> hidden;
        const char* title;
    };
    // One Escape goes up a single level: from Create Room the title returns to "Online", not
    // straight to "Play". The quit question must not appear while there is still a panel to leave.
    const Case cases[] = {
        {{"Loadout"}, {"Quick Play", "Region Options"}, {"Class Panel"}, "Play"},
        {{"Settings"}, {"Quick Play"}, {"Settings Screen"}, "Play"},
        {{"Multiplayer"}, {"Region Options"}, {"Online Options"}, "Play"},
        {{"Multiplayer", "Create Room"}, {"Online Options"}, {"Create Room Panel"}, "Online"},
        {{"Multiplayer", "Join Room"}, {"Online Options"}, {"Join Room Panel"}, "Online"},
        {{"Single Player"}, {"Region Options"}, {"Create Room Panel"}, "Play"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.back());
        // Reopening puts each case back on the main screen, whatever the previous one left open.
        Open();
        for (const char* b : c.path) Click(b);
        escape();
        for (const char* o : c.shown) EXPECT_TRUE(Shown(o)) << o;
        for (const char* o : c.hidden) EXPECT_FALSE(Shown(o)) << o;
        EXPECT_EQ(TextOf("Title Text"), c.title);
        EXPECT_FALSE(Shown("Quit Confirm"));
    }
    Open();
    escape();
    ASSERT_TRUE(Shown("Quit Confirm"));
    EXPECT_EQ(TextOf("Quit Question"), "Quit the game?");
    escape();  // the question's own way back
    EXPECT_FALSE(Shown("Quit Confirm"));
    escape();
    Click("Cancel");
    EXPECT_FALSE(Shown("Quit Confirm"));
    // The question has now been dismissed once by Escape and once by Cancel, and neither may count
    // as a request to quit.
    EXPECT_FALSE(rt.quitRequested());
    escape();
    Click("Quit");
    EXPECT_TRUE(rt.quitRequested());
}

TEST_F(Menu, WhereTheBackKeyQuitsTheMenuQuitsAtOnce) {
    // No back key role is set here, so the default applies: Escape quits even with the loadout
    // open, where the other role would step back a panel.
    Open();
    Click("Loadout");
    sc::ScriptedInput::Of(sc::Input::Of(rt)).PressKey(sc::KeyCode::Escape);
    rt.Run(2);
    EXPECT_TRUE(rt.quitRequested()) << "a phone's back key";
}

TEST_F(Menu, ANoticeLeftByTheMissionIsShownOnceOnTheErrorLine) {
    Set(rt.prefs(), keys::MenuNotice, "Connection lost");
    Open();
    EXPECT_EQ(TextOf("Error"), "Connection lost");
    // The notice is deleted as it is shown, not just blanked, so the second Open finds nothing to
    // report and the error line stays hidden.
    EXPECT_FALSE(rt.prefs().HasKey(std::string(keys::MenuNotice.name)));
    Open();
    EXPECT_FALSE(Shown("Error"));
}

TEST_F(Menu, NoShownControlCoversAnotherInAnyPanel) {
    // Rectangles count as overlapping when they share more than one unit on both axes, which lets
    // controls touch and tolerates rounding. Spans of 0 to 100 and 99 to 200 share exactly one
    // unit and pass; starting the second at 98 would fail if they also overlap vertically.
    auto overlap = [](const sc::Rect& a, const sc::Rect& b) {
        return a.min.x < b.max.x - 1 && b.min.x < a.max.x - 1 && a.min.y < b.max.y - 1 && b.min.y < a.max.y - 1;
    };
    // Expects a RectTransform on the component's object and a screen rectangle to be available;
    // neither is checked.
    auto rect = [](const sc::Component& c) { return *c.GetComponent<sc::RectTransform>()->ScreenRect(); };
    const std::vector<std::vector<const char*>> states = {
        {}, {"Single Player"}, {"Multiplayer"}, {"Multiplayer", "Create Room"}, {"Multiplayer", "Join Room"},
        {"Loadout"}};
    for (const auto& path : states) {
        SCOPED_TRACE(path.empty() ? "main" : path.back());
        Open();
        for (const char* b : path) Click(b);
        // Runs a frame after the clicks so the rectangles read below belong to the panel just
        // opened.
        rt.Run(1);
        std::vector<std::pair<std::string, sc::Rect>> controls;
        for (sc::Button* b : rt.scene().FindObjectsOfType<sc::Button>()) controls.emplace_back(b->gameObject().name, rect(*b));
        for (sc::InputField* f : rt.scene().FindObjectsOfType<sc::InputField>())
            controls.emplace_back(f->gameObject().name, rect(*f));
        // Guards the pair check, which would pass without comparing anything if the scene had no
        // controls.
        ASSERT_GT(controls.size(), 4u);
        // Starting j at i + 1 compares each pair once and never a control with itself.
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(overlap(controls[i].second, controls[j].second))
                    << controls[i].first << " and " << controls[j].first;
        // The free offers bob: their whole path stays off every panel and balance.
        for (const char* offer : {"Free Money", "Free Gold"}) {
            sc::Rect r = rect(*rt.scene().Find(offer)->GetComponent<sc::RectTransform>());
            // The rectangle grows by a quarter of its height above and below: an offer 80 high is
            // tested as 120 high, so the result does not depend on where in its movement the frame
            // caught it.
            const float reach = (r.max.y - r.min.y) / 4;  // well beyond the bob
            r.min.y -= reach;
            r.max.y += reach;
            // Panels that are not shown in the current state are skipped, so one list serves all
            // the states.
            for (const char* panel : {"Play Panel", "Class Panel", "Scope Panel", "Money", "Gold"})
                if (sc::GameObject* p = rt.scene().Find(panel)) {
                    EXPECT_FALSE(overlap(r, rect(*p->GetComponent<sc::RectTransform>()))) << offer << " on " << panel;
                }
        }
    }
}

TEST_F(Menu, TheNameIsStoredAsTypedAndFillsTheFieldAgain) {
    Open();
    // Typing alone stores the name, with no confirming button, and the next Open fills the field
    // from the store.
    ASSERT_TRUE(rt.scene().Find("Name Input")->GetComponent<sc::InputField>()->Type("Vera"));
    EXPECT_EQ(Get(rt.prefs(), keys::Name), "Vera");
    Open();
    EXPECT_EQ(rt.scene().Find("Name Input")->GetComponent<sc::InputField>()->text(), "Vera");
}

TEST_F(Menu, TheLinksOpenTheConfiguredAddresses) {
    // Merged before Open so that the addresses are in place when the menu starts.
    rt.config().Merge(R"({"links": {"youtube": "https://v.example/c", "discord": "https://d.example/i",
                                    "otherGame": "https://s.example/g"}})",
                      rt.log());
    Open();
    for (const char* b : {"Video Channel", "Chat Server", "Other Game"}) Click(b);
    // The application records opened addresses in the order of the presses, so this also checks
    // that each button opens its own link.
    EXPECT_EQ(sc::Application::Of(rt).openedUrls(),
              (std::vector<std::string>{"https://v.example/c", "https://d.example/i", "https://s.example/g"}));
}

TEST_F(Menu, TheBoughtClassAndScopeAreTheMissionsLoadout) {
    // Exactly enough for both purchases: 400 - 300 for the class leaves 100 for the red dot.
    Set(rt.prefs(), keys::Money, 400);
    ManagerMenu& m = Open();
    Click("Loadout");
    Browse(m, 3);  // 300 M, gun 3, health 100, grenade and wall charge
    ASSERT_TRUE(Click("Buy Class"));
    m.ScopeMoveRight();
    ASSERT_TRUE(Click("Buy Scope"));  // red dot, 100 M
    Click("Loadout Back");
    Click("Single Player");
    Click("Start Mission");
    // Gives the scene change and the player's arrival 120 frames; the scene name is asserted next
    // so that a late load is not mistaken for a wrong loadout.
    for (int i = 0; i < 120; ++i) rt.Run(1);
    ASSERT_EQ(rt.scene().name(), "MissionScene");
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentClass), 3);
    // The red dot sits at carousel position 1 but is stored as 2, the value the mission is handed.
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentScope), 2);
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentGun), classes[3].GunIndex);
    // The stored keys show what the menu passed on; the player's health and gadget amount show
    // that the mission applied it.
    Player* p = rt.scene().FindObjectOfType<Player>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->health, classes[3].Health);
    EXPECT_EQ(test::Gadget<WallBreachPlacing>(*p).amount, 1);
}

TEST(Price, ParsesTheNumberBeforeTheCurrencyLetter) {
    struct Case {
        const char* text;
        int amount;
        bool money, gold;
    };
    // The last letter decides the currency and the text before it the amount. "12" has no letter,
    // so it is no price at all and its amount stays 0, while "xM" is still a price in money with
    // an unreadable number, read as 0. Empty text gives neither currency.
    const Case cases[] = {
        {"150M", 150, true, false}, {"40G", 40, false, true}, {"0M", 0, true, false},
        {"12", 0, false, false},    {"xM", 0, true, false},  {"", 0, false, false},
    };
    for (const Case& c : cases) {
        Price p = ParsePrice(c.text);
        EXPECT_EQ(p.amount, c.amount) << c.text;
        EXPECT_EQ(p.money, c.money) << c.text;
        EXPECT_EQ(p.gold, c.gold) << c.text;
    }
}

}  // namespace
}  // namespace game

// The menu as the player uses it: the shipped MenuScene, driven by its buttons.
#include <gtest/gtest.h>

#include "content/Content.h"
#include "frontend/ManagerMenu.h"
#include "frontend/StoredKeys.h"
#include "mission/ClassObject.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/core/Config.h"
#include "platform/input/Application.h"
#include "platform/net/NetHub.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "player/Player.h"

namespace game {
namespace {

// Drives the real menu scene through its buttons and checks both what is on screen and what ends
// up in the stored keys. A test usually fills the store, opens the menu, clicks or steps a
// carousel, then compares labels and keys. The store belongs to the runtime and outlives a scene
// load, so opening the menu a second time stands for the next start of the game. The carousels
// have their own position, apart from the stored selection, and many checks turn on that
// difference. The last test leaves the menu and checks the price parser alone.
class Menu : public ::testing::Test {
protected:
    // The runtime is given a pointer to the hub, so the hub is declared first: members are
    // destroyed in reverse order and the runtime goes before it.
    sc::NetHub hub{sc::NetHubSettings::Accepting({})};
    sc::Runtime rt;
    std::vector<ClassObject> classes = LoadClassTable(DefaultClassTablePath(), rt.log());

    void SetUp() override {
        rt.log().SetMinLevel(sc::LogLevel::Error);
        content::InstallServices(rt, &hub);
        content::RegisterGame(rt);
    }
    // Loads the menu scene afresh and runs one frame before handing out the menu. Set the keys the
    // menu should start from before calling this, and use the reference from the latest call.
    ManagerMenu& Open() {
        rt.LoadScene(0);
        rt.Run(1);
        return *rt.scene().FindObjectOfType<ManagerMenu>();
    }
    // A missing button is recorded as a failure but does not stop the test; the call then returns
    // false without touching the null object. Wrap the call in ASSERT_TRUE where the rest depends
    // on the click.
    bool Click(const char* name) {
        sc::GameObject* o = rt.scene().Find(name);
        if (!o) ADD_FAILURE() << name << " is not shown";
        return o && o->GetComponent<sc::Button>()->Click();
    }
    // A hidden text gives a marker such as "<Ability2 not shown>" instead of a crash, and a test
    // can compare against that marker to show that a screen is closed.
    std::string TextOf(const char* name) {
        sc::GameObject* o = rt.scene().Find(name);
        if (!o) return "<" + std::string(name) + " not shown>";
        return o->GetComponent<sc::Text>()->text;
    }
    std::string LabelOf(const char* button) {
        sc::GameObject* o = rt.scene().Find(button);
        if (!o) return "<" + std::string(button) + " not shown>";
        return o->transform().Find("Label")->gameObject().GetComponent<sc::Text>()->text;
    }
    bool Shown(const char* name) { return rt.scene().Find(name) != nullptr; }
    /// The carousel moved to class `i` from class 0.
    void Browse(ManagerMenu& m, int i) {
        while (m.currentClassIndex < i) m.GunsMoveRight();
    }
    /// Every stored key's value, to see that nothing changed.
    std::string Stored() {
        // Each value ends in a semicolon so that neighbours cannot run together: 1 and 20 give
        // "1;20;", while 12 and 0 give "12;0;".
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
    // Each class is tried once just short of its price and once with enough. 160 M less 150 leaves
    // 10, and 45 G less 40 leaves 5. The 500 M in the third row cannot stand in for the one
    // missing gold.
    const Case cases[] = {
        {1, 100, 0, "Not Enough Money", 100, 0},
        {1, 160, 0, nullptr, 10, 0},
        {6, 500, 39, "Not Enough Gold", 500, 39},
        {6, 0, 45, nullptr, 0, 5},
    };
    // The amounts in the cases are worked out for these two prices, so a changed class table stops
    // the test here, not in a puzzling balance further down.
    ASSERT_EQ(classes[1].cost, "150M");
    ASSERT_EQ(classes[6].cost, "40G");
    for (const Case& c : cases) {
        SCOPED_TRACE("class " + std::to_string(c.classIndex) + " with " + std::to_string(c.money) + " M " +
                     std::to_string(c.gold) + " G");
        rt.prefs().DeleteAll();
        Set(rt.prefs(), keys::Money, c.money);
        Set(rt.prefs(), keys::Gold, c.gold);
        ManagerMenu& m = Open();
        Click("Loadout");
        Browse(m, c.classIndex);
        EXPECT_EQ(LabelOf("Buy Class"), c.classIndex == 1 ? "Buy 150 M" : "Buy 40 G");
        // Taken after browsing, because stepping onto an owned class writes the selection; from
        // here on only the purchase can change the string.
        const std::string before = Stored();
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
            // The button is gone by now, so the method is called directly. The list must not grow,
            // and the balances checked below must show a single payment.
            m.BuyClass();  // a second purchase of an owned class
            EXPECT_EQ(Get(rt.prefs(), keys::ClassUnlocked), "0," + std::to_string(c.classIndex)) << "listed once";
        }
        EXPECT_EQ(Get(rt.prefs(), keys::Money), c.moneyAfter);
        EXPECT_EQ(Get(rt.prefs(), keys::Gold), c.goldAfter);
        EXPECT_EQ(TextOf("Money"), std::to_string(c.moneyAfter) + " M");
    }
}

TEST_F(Menu, BrowsingOntoAnUnownedClassShowsItsPriceInGreenAndKeepsTheSelection) {
    // Owning 0 and 2 but not 1 or 3 gives the carousel unowned classes to cross on both sides of
    // the selected one.
    Set(rt.prefs(), keys::ClassUnlocked, "0,2");
    Set(rt.prefs(), keys::CurrentClass, 2);
    ManagerMenu& m = Open();
    Click("Loadout");
    EXPECT_EQ(TextOf("Class Name"), classes[2].Name);
    m.GunsMoveRight();  // class 3: 300 M
    EXPECT_EQ(LabelOf("Buy Class"), "Buy 300 M");
    EXPECT_EQ(rt.scene().Find("Buy Class")->GetComponent<sc::Image>()->color, sc::Color(0, 1, 0, 1));
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentClass), 2) << "an unowned class is shown, never selected";
    // From class 3 the four steps go to 2, 1 and 0 and then stay at 0. Class 1 is passed without
    // being stored, and class 0 is owned, so it becomes the selection.
    m.GunsMoveLeft();
    m.GunsMoveLeft();  // class 1 (unowned) then back: the carousel does not wrap
    m.GunsMoveLeft();
    m.GunsMoveLeft();
    EXPECT_EQ(m.currentClassIndex, 0);
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentClass), 0) << "browsing onto an owned class selects it";
}

TEST_F(Menu, TheGadgetSlotsShowTheFirstAndTheLastCarriedGadget) {
    ManagerMenu& m = Open();
    Click("Loadout");
    Browse(m, 9);  // grenade, flashbang, breach charge
    // There are three gadgets for two slots, so the flashbang in the middle is not shown.
    EXPECT_EQ(TextOf("Ability1"), "Grenade x1");
    EXPECT_EQ(TextOf("Ability2"), "Breach Charge x1");
    EXPECT_EQ(TextOf("Health"), "Health: 130");
    EXPECT_EQ(TextOf("Gun Text"), "Gun: Pistol");
    m.GunsMoveRight();  // supplier: ammo bag listed after the grenade
    EXPECT_EQ(TextOf("Ability1"), "Grenade x1");
    EXPECT_EQ(TextOf("Ability2"), "Ammo Bag");

    // Checks the gadget list itself, without the menu. A default class must carry nothing, or the
    // size would not be 3. The riot shield is carried when it has health, and its text has no
    // count.
    ClassObject one;
    one.EMP_Amount = 3;
    one.RiotShieldHP = 100;
    one.ThermalVisionAmount = 1;
    auto slots = CarriedGadgets(one, GadgetIcons{});
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].text, "EMP x3");
    EXPECT_EQ(slots[1].text, "Riot Shield");
    EXPECT_EQ(slots[2].icon, "ThermalVision");
}

TEST_F(Menu, AClassWithOneGadgetLeavesTheSecondSlotAsItWas) {
    ManagerMenu& m = Open();
    // The class is changed while the loadout screen is closed; opening it afterwards must still
    // show the gadgets of class 3.
    Browse(m, 3);  // grenade and wall charge
    EXPECT_EQ(TextOf("Ability2"), "<Ability2 not shown>") << "the loadout screen is closed";
    Click("Loadout");
    EXPECT_EQ(TextOf("Ability2"), "Wall Charge x1");
    // With a single gadget only the first slot is rewritten, so the second keeps the text of class
    // 3.
    m.GunsMoveRight();  // EMP only
    EXPECT_EQ(TextOf("Ability1"), "EMP x3");
    EXPECT_EQ(TextOf("Ability2"), "Wall Charge x1");
}

TEST_F(Menu, ScopesAreBoughtPerClassAndPositionZeroIsEveryonesFree) {
    Set(rt.prefs(), keys::ClassUnlocked, "0,2");
    Set(rt.prefs(), keys::CurrentClass, 2);
    Set(rt.prefs(), keys::Money, 120);
    ManagerMenu& m = Open();
    Click("Loadout");
    EXPECT_FALSE(Shown("Buy Scope")) << "iron sights are never for sale";
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentScope), 0);
    m.ScopeMoveRight();  // red dot, 100 M
    EXPECT_EQ(TextOf("Scope Name"), "Red Dot");
    EXPECT_EQ(LabelOf("Buy Scope"), "Buy 100 M");
    ASSERT_TRUE(Click("Buy Scope"));
    // Two numberings meet here. The unlock list holds the carousel position, 1 for the red dot,
    // with a comma in front, while the selected scope is stored as 2. Mixing them up would select
    // or unlock another scope.
    EXPECT_EQ(Get(rt.prefs(), ScopeUnlockedKey{2}), ",1");
    EXPECT_EQ(Get(rt.prefs(), ScopeUnlockedKey{0}), "");
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentScope), 2) << "the red dot's stored value";
    EXPECT_EQ(Get(rt.prefs(), keys::Money), 20);
    EXPECT_FALSE(Shown("Buy Scope"));

    // 120 less 100 leaves 20 M, well short of this price.
    m.ScopeMoveRight();  // holographic, 150 M: too dear
    const std::string before = Stored();
    ASSERT_TRUE(Click("Buy Scope"));
    EXPECT_EQ(TextOf("Error"), "Not Enough Money");
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentScope), 2) << "an unowned scope shown keeps the selection";

    Click("Loadout Back");  // the carousels return to the selection
    Click("Loadout");
    // The holographic scope at position 2 was only looked at, so reopening returns to the red dot
    // at position 1.
    EXPECT_EQ(m.currentScopeIndex, 1);
    m.GunsMoveLeft();  // class 1 is not owned: its scopes cannot be bought
    EXPECT_EQ(m.currentScopeIndex, 0);
    m.ScopeMoveRight();
    // The menu keeps its own balance beside the stored one, so both are raised. With 1000 M the
    // price is no obstacle, and the refusal can only come from the unowned class.
    Set(rt.prefs(), keys::Money, 1000);
    m.currentMoney = 1000;
    ASSERT_TRUE(Click("Buy Scope"));
    EXPECT_EQ(TextOf("Error"), "Unlock class first");
    EXPECT_EQ(Get(rt.prefs(), ScopeUnlockedKey{1}), "");
    EXPECT_EQ(Get(rt.prefs(), keys::Money), 1000);
}

TEST_F(Menu, TheStoredScopeOpensTheCarouselAtItsPosition) {
    // Indexed by the stored scope value, giving the carousel position: stored 1 opens at position
    // 3, stored 2 at 1 and stored 3 at 2.
    const int positionOf[] = {0, 3, 1, 2};
    for (int stored = 0; stored < 4; ++stored) {
        rt.prefs().DeleteAll();
        Set(rt.prefs(), keys::CurrentScope, stored);
        EXPECT_EQ(Open().currentScopeIndex, positionOf[stored]) << stored;
    }
}

TEST_F(Menu, GunsThatTakeNoScopeHideTheScopePanel) {
    ManagerMenu& m = Open();
    Click("Loadout");
    EXPECT_TRUE(Shown("Scope Panel"));
    Browse(m, 8);  // gun 8
    EXPECT_FALSE(Shown("Scope Panel"));
    // Browse only moves to the right, so the class without a scope has to be visited before this
    // one.
    Browse(m, 12);  // gun 0 again
    EXPECT_TRUE(Shown("Scope Panel"));
}

TEST_F(Menu, TheMissionBrowserStopsAtBothEndsAndStoresTheChoice) {
    ManagerMenu& m = Open();
    Click("Single Player");
    EXPECT_EQ(TextOf("Title Text"), "Choose mission");
    EXPECT_EQ(TextOf("Mission Name"), "Warehouse");
    Click("Prev Mission");
    EXPECT_EQ(m.level_index, 0);
    // Twelve clicks are more than the list is long: the index goes from 0 to 8 and the remaining
    // four change nothing.
    for (int i = 0; i < 12; ++i) Click("Next Mission");
    EXPECT_EQ(m.level_index, 8);
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentLevelIndex), 8);
    EXPECT_EQ(TextOf("Mission Name"), "Museum");
    EXPECT_EQ(TextOf("Mission Description"), "Collect 5 intel bags");
    Click("Prev Mission");
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentLevelIndex), 7);
    EXPECT_EQ(TextOf("Mission Description"), "Eliminate 30 hostiles");
    m.Button_MissionChooseName("Night Raid");
    EXPECT_EQ(TextOf("Mission Name"), "Night Raid");

    // Every menu start takes the first mission again and plays online.
    Set(rt.prefs(), keys::Offline, 1);
    Open();
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentLevelIndex), 0);
    EXPECT_EQ(Get(rt.prefs(), keys::Offline), 0);
}

TEST_F(Menu, CreateRoomDrawsANewCodeOnlyAfterAFinishedMissionOrQuickPlay) {
    Open();
    Click("Multiplayer");
    Click("Create Room");
    EXPECT_EQ(TextOf("Code"), "Code :") << "a fresh store has no code yet";
    EXPECT_EQ(Get(rt.prefs(), keys::Code), "");

    for (const char* before : {"00000", "31234"}) {
        SCOPED_TRACE(before);
        Set(rt.prefs(), keys::Code, before);
        // This flag asks for a new code. The first click draws one and clears the flag, so the
        // second click finds 0 and keeps the code.
        Set(rt.prefs(), keys::PlayedGame, 1);
        Click("Create Room");
        const std::string code = Get(rt.prefs(), keys::Code);
        // Must hold before the conversions below, since std::stoi throws on text without a number.
        // The upper bound is exclusive, so 49998 is the highest code accepted.
        ASSERT_EQ(code.size(), 5u);
        EXPECT_NE(code, before);
        EXPECT_GE(std::stoi(code), 11111);
        EXPECT_LT(std::stoi(code), 49999);
        EXPECT_EQ(Get(rt.prefs(), keys::PlayedGame), 0);
        EXPECT_EQ(TextOf("Code"), "Code :" + code);
        Click("Create Room");
        EXPECT_EQ(Get(rt.prefs(), keys::Code), code) << "pressed again, the same code";
        EXPECT_EQ(Get(rt.prefs(), keys::QuickPlay), 0);
    }
    EXPECT_TRUE(Shown("Start Mission"));
    EXPECT_FALSE(Shown("Code Input"));
}

TEST_F(Menu, TheRegionStepsWithoutWrappingAndIsStored) {
    ManagerMenu& m = Open();
    // The region text is read after a further frame, here and after each click, whereas most other
    // labels are read straight after the click.
    rt.Run(1);
    EXPECT_EQ(TextOf("Server"), "Asia");
    Click("Server Down");
    EXPECT_EQ(m.serverIndex, 0);
    // Regions run Asia, US, EU from index 0, so the third click finds the end and stays on EU,
    // stored as 2.
    const char* shown[] = {"US", "EU", "EU"};
    for (int i = 0; i < 3; ++i) {
        Click("Server Up");
        rt.Run(1);
        EXPECT_EQ(TextOf("Server"), shown[i]);
    }
    EXPECT_EQ(Get(rt.prefs(), keys::Server), 2);
    Open();
    rt.Run(1);
    EXPECT_EQ(TextOf("Server"), "EU") << "read back when the menu starts";
}

TEST_F(Menu, TheNameIsStoredAsTypedAndFillsTheFieldAgain) {
    Open();
    ASSERT_TRUE(rt.scene().Find("Name Input")->GetComponent<sc::InputField>()->Type("Vera"));
    EXPECT_EQ(Get(rt.prefs(), keys::Name), "Vera");
    Open();
    EXPECT_EQ(rt.scene().Find("Name Input")->GetComponent<sc::InputField>()->text(), "Vera");
}

TEST_F(Menu, TheLinksOpenTheConfiguredAddresses) {
    rt.config().Merge(R"({"links": {"youtube": "https://v.example/c", "discord": "https://d.example/i",
                                    "otherGame": "https://s.example/g"}})",
                      rt.log());
    Open();
    // The opened addresses are compared as an ordered list, so the buttons are clicked in the
    // order of the expected addresses.
    for (const char* b : {"Video Channel", "Chat Server", "Other Game"}) Click(b);
    EXPECT_EQ(sc::Application::Of(rt).openedUrls(),
              (std::vector<std::string>{"https://v.example/c", "https://d.example/i", "https://s.example/g"}));
}

TEST_F(Menu, TheBoughtClassAndScopeAreTheMissionsLoadout) {
    // Exactly enough for both purchases: 300 M for the class and 100 M for the red dot.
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
    // Gives the change from menu to mission up to 120 frames. The scene name is asserted next, so
    // the player is looked up only in the right scene.
    for (int i = 0; i < 120; ++i) rt.Run(1);
    ASSERT_EQ(rt.scene().name(), "MissionScene");
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentClass), 3);
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentScope), 2);
    // The class brings its gun along: the mission reads a gun key that must match the class table,
    // not the class number.
    EXPECT_EQ(Get(rt.prefs(), keys::CurrentGun), classes[3].GunIndex);
    Player* p = rt.scene().FindObjectOfType<Player>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->health, classes[3].Health);
    EXPECT_EQ(p->GadgetAmount(Gadget::WallBreach), 1);
}

TEST(Price, ParsesTheNumberBeforeTheCurrencyLetter) {
    struct Case {
        const char* text;
        int amount;
        bool money, gold;
    };
    // The closing letter sets the currency and the text before it the amount. Without a letter the
    // amount is 0 even for "12", and an unreadable number such as "xM" gives 0 but keeps its
    // currency.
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

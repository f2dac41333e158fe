// A gadget that is one data row and one component of its own: the shipped game, with a copy
// of the shipped data that adds the row and a class carrying it, shows it in the loadout and
// on the ability button, and the player's key uses it up. Nothing outside this file names it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/GadgetAction.h"
#include "common/GadgetHands.h"
#include "common/GadgetTable.h"
#include "common/Scenes.h"
#include "content/Content.h"
#include "frontend/ManagerMenu.h"
#include "gadgets/NoiseMaker.h"
#include "frontend/StoredKeys.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/core/DataReader.h"
#include "platform/core/Log.h"
#include "platform/app/Templates.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/net/NetHub.h"
#include "platform/net/NetView.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "player/GadgetBelt.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;

/// The new gadget's handling: a press with the hands free throws one of its record's
/// template and puts the gun away for a moment.
class Decoy : public sc::Component, public GadgetAction {
    SC_COMPONENT(Decoy)
public:
    float amount = 0;
    sc::KeyCode key = sc::KeyCode::None;
    int used = 0;
    std::string spawn;
    float speed = 0;

    // Copies only the template name and the throwing speed, "NoiseMaker" and 5 for the row added
    // in SetUp. The amount and the key come through their own setters.
    void Bind(const GadgetRecord& r) override {
        spawn = r.spawn;
        speed = r.speed;
    }
    float Amount() const override { return amount; }
    void SetAmount(float a) override { amount = a; }
    sc::KeyCode Key() const override { return key; }
    void SetKey(sc::KeyCode k) override { key = k; }
    void Step(bool pressed, bool) override {
        GadgetHands* hands = GetComponent<GadgetHands>();
        // All refusals come before any change, so a press with nothing left, without hands or with
        // the hands busy costs nothing.
        if (!pressed || amount < 1 || !hands || !hands->ReadyForGadget()) return;
        amount -= 1;
        ++used;
        // Putting the gun away for half a second is what makes the hands unready, so a second
        // press straight after this one is refused.
        hands->HolsterFor(0.5f);
        hands->PlayRig("FlashBang");
        hands->ThrowGadget(spawn, speed);
    }
    static void Reflect(sc::TypeBuilder<Decoy>& t) {
        t.field("amount", &Decoy::amount, sc::Range{0, 99}).field("used", &Decoy::used, sc::Range{0, 999});
    }
};

nlohmann::json ReadJson(const fs::path& p) {
    std::stringstream text;
    // The temporary stream lives until the end of this statement, long enough for its whole buffer
    // to be copied. A missing or empty file leaves an empty string, which parse rejects by
    // throwing.
    text << std::ifstream(p).rdbuf();
    return nlohmann::json::parse(text.str());
}

class NewGadget : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side out of each other's copy of the
    // data.
    fs::path dir = fs::temp_directory_path() / ("sc-new-gadget-" + std::to_string(::getpid()));
    sc::Runtime rt;
    sc::NetHub hub{sc::NetHubSettings::Accepting({})};
    int classIndex = -1;

    void SetUp() override {
        // Clears what an interrupted run may have left under the same name; the copy below does
        // not overwrite and would fail on files that already exist.
        fs::remove_all(dir);
        fs::copy(SC_DATA_DIR, dir, fs::copy_options::recursive);
        nlohmann::json gadgets = ReadJson(dir / "gadgets.json");
        gadgets["gadgets"].push_back({{"key", "Decoy_Amount"}, {"label", "Decoy"}, {"icon", "decoy_icon"},
                                      {"behaviour", "Decoy"}, {"use", "thrown"}, {"spawn", "NoiseMaker"}, {"speed", 5},
                                      {"step", 12}, {"iconRank", 12}});
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before anything loads it.
        std::ofstream(dir / "gadgets.json") << gadgets.dump();
        nlohmann::json classes = ReadJson(dir / "classes.json");
        // The size before the push is the index of the class about to be appended.
        classIndex = static_cast<int>(classes["classes"].size());
        // The class names the gadget by the key of its row, Decoy_Amount, and so carries two of
        // them.
        classes["classes"].push_back(
            {{"Name", "Decoyer"}, {"Gun", "carbine"}, {"Health", 100}, {"Decoy_Amount", 2}, {"cost", "0M"}});
        std::ofstream(dir / "classes.json") << classes.dump();

        rt.log().SetMinLevel(sc::LogLevel::Error);
        // Set before the services and the game are registered, so that the tables they load come
        // from the changed copy and not from the shipped folder.
        rt.config().Set("paths.data", dir.string());
        content::InstallServices(rt, &hub);
        // What the gadget's own files would do: register its handling by its type name.
        rt.templates().components().Register<Decoy>();
        content::RegisterGame(rt);
        Set(rt.prefs(), keys::Offline, 1);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(NewGadget, ADataRowAndItsComponentShowInTheLoadoutOnTheButtonAndOnThePlayersKey) {
    const GadgetTable& table = *Gadgets(rt);
    const int decoy = table.IndexOf("Decoy_Amount");
    ASSERT_GE(decoy, 0);

    // The menu: the class's amount and the loadout's listing.
    rt.LoadScene(scenes::Menu);
    auto* menu = rt.scene().FindObjectOfType<ManagerMenu>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(static_cast<int>(menu->classes.size()), classIndex + 1);
    const ClassObject& c = menu->classes[static_cast<size_t>(classIndex)];
    EXPECT_EQ(c.Amount(decoy), 2);
    const std::vector<GadgetSlot> listed = CarriedGadgets(c, table);
    // The decoy is the only gadget amount in the added class, so any second entry would be one the
    // class does not carry.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].text, "Decoy x2");
    EXPECT_EQ(listed[0].icon, "decoy_icon");
    menu->ButtonLoadout();
    while (menu->currentClassIndex < classIndex) menu->GunsMoveRight();
    ASSERT_TRUE(menu->Ability1);
    EXPECT_EQ(menu->Ability1->text, "Decoy x2");

    // The mission: the button, the key and the count.
    Set(rt.prefs(), keys::CurrentClass, classIndex);
    rt.LoadScene(scenes::Mission);
    rt.Run(120);
    auto* m = rt.scene().FindObjectOfType<Manager>();
    ASSERT_TRUE(m && m->player);
    GadgetBelt* belt = m->player.component()->GetComponent<GadgetBelt>();
    ASSERT_NE(belt, nullptr);
    // The belt hands out actions through their common interface; the cast succeeds only if it
    // built the Decoy component named by the row's behaviour.
    auto* action = dynamic_cast<Decoy*>(belt->Action(decoy));
    ASSERT_NE(action, nullptr) << "the belt put on the component the row names";
    EXPECT_EQ(action->key, sc::KeyCode::Alpha1);
    EXPECT_EQ(m->ability1Gadget, decoy);
    EXPECT_EQ(m->Ability1->sprite, "decoy_icon");
    EXPECT_EQ(m->Ability1Stock->text, "2");

    // No NoiseMaker may exist before the key is pressed, or finding one afterwards would prove
    // nothing.
    EXPECT_EQ(rt.scene().FindObjectOfType<NoiseMaker>(), nullptr);
    auto& keys = sc::ScriptedInput::Of(sc::Input::Of(rt));
    keys.PressKey(sc::KeyCode::Alpha1);
    rt.Run(3);
    EXPECT_EQ(m->Ability1Stock->text, "1");
    EXPECT_NE(rt.scene().FindObjectOfType<NoiseMaker>(), nullptr) << "its record's template was thrown";
    keys.PressKey(sc::KeyCode::Alpha1);
    rt.Run(3);
    EXPECT_EQ(m->Ability1Stock->text, "1") << "refused while the gun is away";
    // Each round first waits out the half-second holster. The first press spends the last decoy, 1
    // to 0; the second finds none and leaves the count at 0.
    for (const char* left : {"0", "0"}) {
        rt.Run(60);
        keys.PressKey(sc::KeyCode::Alpha1);
        rt.Run(3);
        EXPECT_EQ(m->Ability1Stock->text, left);
    }
    EXPECT_EQ(action->used, 2) << "none is used once they are spent";
}

TEST_F(NewGadget, ARowWhoseBehaviourIsNoRegisteredTypeIsReportedAndCarriesNothing) {
    nlohmann::json gadgets = ReadJson(dir / "gadgets.json");
    // SetUp's Decoy row is gadgets[12], so these three become 13, 14 and 15, the indices in the
    // messages below. The second repeats a key that is already taken and the third has an unknown
    // use.
    gadgets["gadgets"].push_back({{"key", "Ghost_Amount"}, {"behaviour", "NoSuchType"}, {"use", "self"}});
    gadgets["gadgets"].push_back({{"key", "Decoy_Amount"}, {"behaviour", "Decoy"}, {"use", "self"}});
    gadgets["gadgets"].push_back({{"key", "Thing_Amount"}, {"use", "sideways"}, {"behaviour", "Decoy"}});
    // A separate log without a sink captures the expected errors without printing them.
    sc::Log log;
    log.SetSink(nullptr);
    log.StartCapture();
    sc::DataReader doc = sc::DataReader::Parse(gadgets.dump(), "gadgets.json", log);
    const GadgetTable table = ReadGadgetTable(doc);
    EXPECT_TRUE(log.Contains("gadgets.json: gadgets[14].key: \"Decoy_Amount\" is taken", sc::LogLevel::Error));
    EXPECT_TRUE(log.Contains("gadgets.json: gadgets[15].use", sc::LogLevel::Error));
    EXPECT_EQ(table.IndexOf("Thing_Amount"), -1);
    // Reading the table does not check behaviour names against the registered types, so this row
    // gets in. It is refused only when a belt is equipped with it.
    ASSERT_GE(table.IndexOf("Ghost_Amount"), 0);

    rt.LoadScene(scenes::Mission);
    rt.log().StartCapture();
    auto shared = std::make_shared<const GadgetTable>(table);
    sc::GameObject& o = rt.scene().CreateObject("Belt");
    GadgetBelt& belt = o.AddComponent<GadgetBelt>();
    belt.Equip(shared, rt.templates().components());
    EXPECT_TRUE(rt.log().Contains("gadget \"Ghost_Amount\": behaviour \"NoSuchType\" is no registered component type",
                                  sc::LogLevel::Error));
    const int ghost = table.IndexOf("Ghost_Amount");
    EXPECT_EQ(belt.Action(ghost), nullptr);
    // With no action behind the gadget the amount has nowhere to go: setting 3 is ignored and
    // reading gives 0, without a crash.
    belt.SetGadgetAmount(ghost, 3);
    EXPECT_EQ(belt.GadgetAmount(ghost), 0) << "nothing carried of it";
    EXPECT_EQ(belt.GadgetKey(ghost), sc::KeyCode::None);
    EXPECT_NE(belt.Action(table.IndexOf("Decoy_Amount")), nullptr) << "the others are carried";
}

TEST_F(NewGadget, AThrownRowNamingNoRegisteredComponentIsReportedAndLeftOut) {
    nlohmann::json gadgets = ReadJson(dir / "gadgets.json");
    // The bad row comes before the good one, so the checks also show that an unknown component
    // skips its own row and does not stop the rest. It is thrown[4], after the four rows already
    // there.
    gadgets["thrown"].push_back({{"name", "Dud"}, {"component", "NoSuchPart"}});
    gadgets["thrown"].push_back({{"name", "Lure2"}, {"component", "NoiseMaker"}, {"networked", false}});
    std::ofstream(dir / "gadgets.json") << gadgets.dump();
    rt.log().StartCapture();
    // SetUp has already registered the templates once; this second call reads the file just
    // rewritten and adds the new row to the same runtime.
    content::RegisterGadgetTemplates(rt);
    EXPECT_TRUE(rt.log().Contains("gadgets.json: thrown[4].component: \"NoSuchPart\" is no registered component type",
                                  sc::LogLevel::Error));
    EXPECT_FALSE(rt.templates().Has("Gadgets/Dud"));
    rt.LoadScene(scenes::Mission);
    sc::GameObject* lure = rt.scene().Instantiate("Gadgets/Lure2", {});
    ASSERT_NE(lure, nullptr) << "a row naming a registered part is built";
    EXPECT_NE(lure->GetComponent<NoiseMaker>(), nullptr);
    EXPECT_EQ(lure->GetComponent<sc::NetView>(), nullptr) << "not networked";
}

}  // namespace
}  // namespace game::test

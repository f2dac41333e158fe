// Thermal vision as the classes carry it: the class table counts batteries, each lasting
// the player template's battery time, drained only while the vision is on; the ability
// button counts the batteries left. And a switch cut short by going down still shows.
#include <gtest/gtest.h>

#include <string>

#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "frontend/ThermalVisionTargets.h"
#include "mission/Manager.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/net/NetHub.h"
#include "platform/ui/Graphic.h"
#include "player/Player.h"
#include "tests/player/MovementFixture.h"
#include "tests/player/GadgetAccess.h"

namespace game::test {
namespace {

// The shipped mission scene, offline, with each class that carries thermal vision.
TEST(ThermalVision, AClassBatteryLastsTheTemplatesBatteryTimeAndTheButtonCountsIt) {
    // Each class gets a runtime and hub of its own, so no stored choice, scene or drained battery
    // carries over from one pass to the next.
    for (const char* name : {"Ghost", "Spotter"}) {
        SCOPED_TRACE(name);
        sc::Runtime rt;
        rt.log().SetMinLevel(sc::LogLevel::Error);
        sc::NetHub hub{sc::NetHubSettings::Accepting({})};
        content::InstallServices(rt, &hub);
        content::RegisterGame(rt);
        Set(rt.prefs(), keys::Offline, 1);
        // The scene is loaded twice: this first load only makes the class table readable, to find
        // the class's index by name. The index is then stored and the second load spawns the
        // player with that class.
        rt.LoadScene(1);
        rt.Run(5);
        Manager* m = rt.scene().FindObjectOfType<Manager>();
        ASSERT_NE(m, nullptr);
        int index = -1;
        for (size_t i = 0; i < m->classes.size(); ++i)
            if (m->classes[i].Name == name) index = static_cast<int>(i);
        // The index stays -1 when no class has the name; stopping here keeps it from being cast to
        // size_t and used as a subscript.
        ASSERT_GE(index, 0);
        const int batteries =
            m->classes[static_cast<size_t>(index)].Amount(Gadgets(rt)->IndexOf("ThermalVisionAmount"));
        ASSERT_GT(batteries, 0);
        Set(rt.prefs(), keys::CurrentClass, index);
        rt.LoadScene(1);
        rt.Run(120);
        // Looked up again because the reload replaced the scene's objects, the earlier Manager
        // among them.
        m = rt.scene().FindObjectOfType<Manager>();
        ASSERT_TRUE(m && m->player);
        Player& p = *dynamic_cast<Player*>(m->player.component());
        const float battery = Gadget<ThermalGoggles>(p).battery;
        ASSERT_GE(battery, 10) << "long enough to look around a room";
        EXPECT_FLOAT_EQ(Gadget<ThermalGoggles>(p).secondsLeft, batteries * battery);
        ASSERT_NE(Gadget<ThermalGoggles>(p).key, sc::KeyCode::None);
        ThermalGoggles& goggles = Gadget<ThermalGoggles>(p);
        // The stock label follows the slot the goggles were given: Alpha1 reads the first
        // ability's text, and another key the second's.
        sc::Text* stock = goggles.key == sc::KeyCode::Alpha1 ? m->Ability1Stock.get() : m->Ability2Stock.get();
        ASSERT_NE(stock, nullptr);
        EXPECT_EQ(stock->text, std::to_string(batteries));

        auto& keys = sc::ScriptedInput::Of(sc::Input::Of(rt));
        keys.PressKey(Gadget<ThermalGoggles>(p).key);
        // Run counts frames, 60 to the second. Five seconds is under the 10 s minimum asserted
        // above, so the first battery is begun but not used up and the count must not drop yet.
        rt.Run(60 * 5);
        EXPECT_TRUE(Gadget<ThermalGoggles>(p).on) << "still on after 5 s";
        EXPECT_EQ(stock->text, std::to_string(batteries)) << "a battery begun counts whole";
        keys.PressKey(Gadget<ThermalGoggles>(p).key);  // off: the battery keeps what is left
        rt.Run(60 * 2);
        const float left = Gadget<ThermalGoggles>(p).secondsLeft;
        EXPECT_NEAR(left, batteries * battery - 5, 0.2f);
        rt.Run(60 * 2);
        EXPECT_FLOAT_EQ(Gadget<ThermalGoggles>(p).secondsLeft, left) << "no drain while off";

        keys.PressKey(Gadget<ThermalGoggles>(p).key);
        // Brackets the moment the charge ends. With 15 s left, frames is 930: after 870 frames
        // (14.5 s) the vision must still be on, and 90 more (16 s in all) must find it off.
        const int frames = static_cast<int>((left + 0.5f) * 60);
        rt.Run(frames - 60);
        EXPECT_TRUE(Gadget<ThermalGoggles>(p).on);
        rt.Run(90);
        EXPECT_FALSE(Gadget<ThermalGoggles>(p).on) << "the last battery ran out";
        EXPECT_EQ(stock->text, "0");
        rt.Run(90);
        keys.PressKey(Gadget<ThermalGoggles>(p).key);
        rt.Run(1);
        EXPECT_FALSE(Gadget<ThermalGoggles>(p).on) << "nothing left: refused";
    }
}

TEST_F(PlayerWorld, ASwitchOfThermalVisionCutShortByGoingDownStillTakesEffect) {
    Floor();
    struct Case {
        const char* name;
        bool on;  // switching on, else switching off
    };
    for (const Case c : {Case{"switching on", true}, Case{"switching off", false}}) {
        SCOPED_TRACE(c.name);
        // The first pass has no body yet; the second removes the one left downed by the first.
        if (body) scene().Destroy(*body);
        sc::GameObject& guard = scene().CreateObject("Guard");
        sc::GameObject& outline = scene().CreateObject("Outline", &guard.transform());
        guard.AddComponent<ThermalVisionTargets>().Outline = &outline;
        Spawn();
        Run(0.2f);
        ASSERT_FALSE(outline.activeSelf());
        Gadget<ThermalGoggles>(*player).key = sc::KeyCode::Alpha1;
        // Far more than the two seconds or so a pass runs, so an empty battery can't be what
        // switches the vision off.
        Gadget<ThermalGoggles>(*player).secondsLeft = 60;
        // Switching off needs the vision fully on first: 1.2 s outlasts the 0.5 s switch, and the
        // outline proves it took effect.
        if (!c.on) {
            script.PressKey(sc::KeyCode::Alpha1);
            Run(1.2f);
            ASSERT_TRUE(outline.activeSelf());
        }
        script.PressKey(sc::KeyCode::Alpha1);
        rt.Frame(kDt);
        // The on flag flips in the frame of the press, while the outline follows later. The damage
        // therefore lands between the two.
        ASSERT_EQ(Gadget<ThermalGoggles>(*player).on, c.on);
        player->TakeDamage(500);  // before the 0.5 s on or the 0.33 s off
        // Longer than either switch would take, so the outline and nightVision are checked in
        // their settled state.
        Run(1);
        ASSERT_TRUE(player->Downed);
        EXPECT_EQ(outline.activeSelf(), c.on) << "what shows is what it is switched to";
        EXPECT_EQ(Gadget<ThermalGoggles>(*player).nightVision, c.on);
    }
}

}  // namespace
}  // namespace game::test

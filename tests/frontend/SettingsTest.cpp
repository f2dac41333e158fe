// The settings screen and the stored layout of the on-screen controls.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <optional>

#include "content/Content.h"
#include "content/ControlsLayout.h"
#include "frontend/HudLayout.h"
#include "frontend/Settings.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/input/TouchControls.h"
#include "platform/net/NetHub.h"
#include "platform/render/Screen.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"

namespace game {
namespace {

// Checks how numbers and control layouts become text and come back, then drives the settings
// screen through its buttons and input fields. The text tests call the helpers directly. The
// screen tests share a fixture that registers the game, loads scene 0 and clicks into the
// settings, so results are read from preferences, scene objects and the log. Loading a scene again
// builds its objects anew while the runtime's preferences carry over, which serves as a restart. A
// test therefore stores or saves a value first and loads the screen or the mission afterwards to
// see it applied.
TEST(HudLayoutText, ANumberIsTrimmedAndAnythingElseThatIsNotAFiniteNumberIsRefused) {
    struct Case {
        const char* text;
        std::optional<float> read;
    };
    // Spaces and tabs go at both ends only: "4 5" is refused as a whole, not read as 4, and so is
    // "4.5x". "1e999" is well formed but too large for a float, so it is refused just like a
    // written "inf".
    const Case cases[] = {
        {"4.5", 4.5f},     {"4.5 ", 4.5f},   {" \t-37.5\t", -37.5f}, {"2,5", 2.5f}, {"+2", 2.0f},
        {"1e3", 1000.0f},  {"0", 0.0f},      {"", std::nullopt},     {"   ", std::nullopt},
        {"fast", std::nullopt}, {"4.5x", std::nullopt}, {"4 5", std::nullopt}, {"1.2.3", std::nullopt},
        {"--1", std::nullopt},  {"nan", std::nullopt},  {"inf", std::nullopt}, {"1e999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing the optionals checks two things at once: whether a number was read, and which.
        // A refused text is thus never mistaken for one that reads as 0.
        EXPECT_EQ(ParseLayoutNumber(c.text), c.read);
    }
}

TEST(HudLayoutText, WritesWithADecimalPointAndReadsBothSeparators) {
    EXPECT_EQ(FormatHudLayout({{-520, -180, 1}, {430, -150, 1.2f}}), "-520I-180I1I430I-150I1.2I");
    constexpr std::optional<float> none;
    struct Case {
        const char* text;
        std::vector<HudReading> read;
        size_t refused;
    };
    const Case cases[] = {
        {"-520I-180I1I430I-150I1.2I", {{-520, -180, 1}, {430, -150, 1.2f}}, 0},
        {"-520I-180I1I430I-150I1,2I", {{-520, -180, 1}, {430, -150, 1.2f}}, 0},  // stored with a decimal comma
        {"12I 4.5 I1.5I", {{12, 4.5f, 1.5f}}, 0},                              // spaces around a number
        {"12IxI1.5I", {{12, none, 1.5f}}, 1},                                  // no number: kept
        {"1I2I3I4I5I", {{1, 2, 3}, {4, 5, none}}, 1},                          // its last part is the empty tail
        {"1I2I3I4I", {{1, 2, 3}}, 0},                                          // the second control is cut short
        {"1I2I", {{1, 2, none}}, 1},                                           // its third part is there, empty
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> refused;
        std::vector<HudReading> got = ParseHudLayout(c.text, &refused);
        // An assertion, because the loop below indexes the expected list by the size of the parsed
        // one.
        ASSERT_EQ(got.size(), c.read.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.read[i].x);
            EXPECT_EQ(got[i].y, c.read[i].y);
            EXPECT_EQ(got[i].scale, c.read[i].scale);
        }
        EXPECT_EQ(refused.size(), c.refused);
    }
    // Whatever the process's locale, a written number reads back to the same float.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The pointer from setlocale may refer to storage that a later call overwrites, so the name is
    // copied before the locale changes.
    std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (float v : {0.1f, -37.5f, 1.1f, 3.0f, 1234.567f}) EXPECT_EQ(ParseLayoutNumber(FormatLayoutNumber(v)), v);
    EXPECT_EQ(FormatLayoutNumber(1.5f), "1.5");
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks above are EXPECTs, which do not return early, so a failed one still gets here.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(HudLayoutText, EveryFloatIsWrittenAsItsShortestTextAndReadsBackToItself) {
    // std::to_chars is the reference for the shortest form; the helper itself must not use
    // it, since the web build's library has none for floats.
    for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 65521) {
        float v = 0;
        // The counter has 64 bits so that it can pass 0xffffffff and end the loop; each value used
        // still fits in 32. The step yields about 65,550 patterns across both signs and every
        // exponent.
        const uint32_t b = static_cast<uint32_t>(bits);
        std::memcpy(&v, &b, sizeof v);
        // Infinities and NaNs are left out because ParseLayoutNumber refuses them, so they have no
        // round trip to check.
        if (!std::isfinite(v)) continue;
        char buf[32];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
        ASSERT_EQ(ec, std::errc());
        const std::string text = FormatLayoutNumber(v);
        // std::to_chars writes no terminating zero, so the reference string is bounded by the end
        // pointer.
        ASSERT_EQ(text, std::string(buf, end)) << "bits " << b;
        const std::optional<float> read = ParseLayoutNumber(text);
        ASSERT_TRUE(read) << text;
        // Compares bits, since == holds 0 and -0 to be equal and would miss a lost sign.
        ASSERT_EQ(std::memcmp(&*read, &v, sizeof v), 0) << text;
    }
    // Plain notation wins unless the exponent form is shorter: "100" beats "1e+02", while 1e-7
    // would need nine characters written out. 123456789 has no float of its own and shows its
    // nearest one, 123456792. The smallest float needs a single digit, "1e-45", to read back to
    // itself.
    const std::pair<float, const char*> cases[] = {
        {100.0f, "100"}, {1e20f, "1e+20"}, {1e-7f, "1e-07"}, {0.001f, "0.001"}, {-0.0f, "-0"},
        {123456789.0f, "123456792"}, {3.4028235e38f, "3.4028235e+38"}, {1.4e-45f, "1e-45"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(FormatLayoutNumber(v), text);
}

class SettingsScreen : public ::testing::Test {
protected:
    // Declared before the runtime, which is given its address, so that it is destroyed after the
    // runtime.
    sc::NetHub hub{sc::NetHubSettings::Accepting({})};
    sc::Runtime rt;
    void SetUp() override {
        rt.log().SetMinLevel(sc::LogLevel::Error);
        content::InstallServices(rt, &hub);
        content::RegisterGame(rt);
    }
    // The single step after loading lets the menu start before its button is looked up. Each call
    // loads the scene anew, so references to controls from before it must be fetched again, as the
    // tests do with `again`.
    Settings& Open() {
        rt.LoadScene(0);
        rt.Run(1);
        rt.scene().Find("Settings")->GetComponent<sc::Button>()->Click();
        return *rt.scene().FindObjectOfType<Settings>();
    }
    // False means either a missing object, which is also recorded as a failure by name, or a
    // button that did not take the click. Callers assert on it where later steps depend on the
    // click.
    bool Click(const char* name) {
        sc::GameObject* o = rt.scene().Find(name);
        if (!o) ADD_FAILURE() << name;
        return o && o->GetComponent<sc::Button>()->Click();
    }
    sc::RectTransform& Control(const char* name) { return *rt.scene().Find(name)->GetComponent<sc::RectTransform>(); }
};

TEST_F(SettingsScreen, AFirstRunStoresTheScreenAndRendersAtHalfThenAThird) {
    // The native size has to be set before the screen opens, because opening stores it. The stored
    // size stays 960 by 540 while the rendered one follows the graphics level: 480 by 270, then
    // 320 by 180, then the full width.
    sc::Screen::Of(rt).SetNativeSize(960, 540);
    Open();
    EXPECT_EQ(Get(rt.prefs(), keys::Width), 960);
    EXPECT_EQ(Get(rt.prefs(), keys::Height), 540);
    EXPECT_EQ(Get(rt.prefs(), keys::GFXSetting), 1);
    EXPECT_EQ(Get(rt.prefs(), keys::transparency), 1.0f);
    EXPECT_EQ(Get(rt.prefs(), keys::SensX), 3.0f);
    EXPECT_EQ(sc::Screen::Of(rt).width(), 480);
    EXPECT_EQ(sc::Screen::Of(rt).height(), 270);
    EXPECT_NE(rt.scene().Find("Mid Graphics Mark"), nullptr);
    Click("Low Graphics");
    EXPECT_EQ(sc::Screen::Of(rt).width(), 320);
    EXPECT_EQ(sc::Screen::Of(rt).height(), 180);
    EXPECT_EQ(rt.scene().Find("Mid Graphics Mark"), nullptr);
    EXPECT_NE(rt.scene().Find("Low Graphics Mark"), nullptr);
    Click("High Graphics");
    EXPECT_EQ(sc::Screen::Of(rt).width(), 960);
}

TEST_F(SettingsScreen, SensitivityIsTrimmedAndStoredAndNonsenseIsRefusedWithALine) {
    Open();
    auto* x = rt.scene().Find("Sens X")->GetComponent<sc::InputField>();
    EXPECT_EQ(x->text(), "3");
    // Typing is enough to store a value; no save button is involved, unlike the layout below.
    ASSERT_TRUE(x->Type("2,5"));
    EXPECT_EQ(Get(rt.prefs(), keys::SensX), 2.5f);
    ASSERT_TRUE(x->Type("4.5 "));
    EXPECT_EQ(Get(rt.prefs(), keys::SensX), 4.5f) << "a trailing space is no reason to store 0";
    rt.log().StartCapture();
    // Type returns true for a refused text too, so its result does not tell whether the value was
    // stored.
    ASSERT_TRUE(x->Type("fast"));
    EXPECT_EQ(Get(rt.prefs(), keys::SensX), 4.5f) << "refused: the stored value stays";
    EXPECT_EQ(x->text(), "4.5") << "and the field shows it again";
    EXPECT_TRUE(rt.log().Contains("look sensitivity X 'fast' is not a number; keeping 4.5"));
    // Opening the screen again must leave the stored 4.5 alone and not write the initial 3 over
    // it.
    Open();
    EXPECT_EQ(Get(rt.prefs(), keys::SensX), 4.5f);
}

TEST_F(SettingsScreen, AStoredLayoutPartThatIsNotANumberKeepsThatValueAndSaysSo) {
    Open();
    sc::RectTransform& stick = Control("HUD Joystick");
    // Held by value, so it outlives the scene that the next Open replaces.
    const sc::Vec2 shipped = stick.anchoredPosition();
    Set(rt.prefs(), keys::HUDLayout1, "12I oops I1.5I");
    // Capture begins before the screen opens, since the stored layout is read while it opens. The
    // message quotes the part untrimmed, with both spaces around "oops".
    rt.log().StartCapture();
    Open();
    sc::RectTransform& again = Control("HUD Joystick");
    EXPECT_FLOAT_EQ(again.anchoredPosition().x, 12);
    EXPECT_FLOAT_EQ(again.anchoredPosition().y, shipped.y) << "not moved to 0";
    EXPECT_FLOAT_EQ(again.scale().x, 1.5f);
    EXPECT_TRUE(rt.log().Contains("control 0 y: ' oops ' is not a number"));
}

TEST_F(SettingsScreen, AnEditedLayoutIsSavedKeptAcrossARestartAndResetToTheDefault) {
    Open();
    sc::RectTransform& fire = Control("HUD Fire");
    const sc::Vec2 shipped = fire.anchoredPosition();
    auto& input = sc::Input::Of(rt);
    auto& script = sc::ScriptedInput::Of(input);
    // The click selects the control; the axis and the R key then act on the selected one.
    ASSERT_TRUE(Click("HUD Fire"));
    script.SetAxis("Horizontal", 1);
    rt.Run(3);
    script.SetAxis("Horizontal", 0);
    // One press per step, so that each counts separately: five presses take the scale from 1 to
    // 1.5, or 0.1 a press.
    for (int i = 0; i < 5; ++i) {
        script.PressKey(sc::KeyCode::R);
        rt.Run(1);
    }
    const sc::Vec2 moved = fire.anchoredPosition();
    EXPECT_GT(moved.x, shipped.x + 20);
    EXPECT_NEAR(fire.scale().x, 1.5f, 1e-4);
    ASSERT_TRUE(Click("Save Layout"));

    Open();  // a restart of the menu
    sc::RectTransform& again = Control("HUD Fire");
    EXPECT_NEAR(again.anchoredPosition().x, moved.x, 1e-3);
    EXPECT_NEAR(again.scale().x, 1.5f, 1e-4);
    EXPECT_EQ(again.scale().z, 0.0f);
    // Reset acts on the open editor alone: position and scale return at once while HUDLayout1
    // still holds the edited text. The save after it is what makes the stored text equal to the
    // default.
    ASSERT_TRUE(Click("Reset Layout"));
    EXPECT_NEAR(again.anchoredPosition().x, shipped.x, 1e-3);
    EXPECT_NEAR(again.scale().x, 1.0f, 1e-4);
    EXPECT_NE(Get(rt.prefs(), keys::HUDLayout1), Get(rt.prefs(), keys::DefaultHUD1)) << "nothing stored until saved";
    ASSERT_TRUE(Click("Save Layout"));
    EXPECT_EQ(Get(rt.prefs(), keys::HUDLayout1), Get(rt.prefs(), keys::DefaultHUD1));
}

TEST_F(SettingsScreen, TheMissionsControlsRestWhereTheEditorPutThem) {
    auto restOf = [&](const char* marker) {  // the touch controls are hidden off a touch screen
        // Passing true includes inactive objects. Without a root the loop runs over an empty list,
        // so the failure is reported by name and no null pointer is followed.
        auto* root = rt.scene().FindObjectOfType<sc::TouchControlsRoot>(true);
        for (sc::InitialPositionMarker* m : root ? root->markers() : std::vector<sc::InitialPositionMarker*>{})
            if (m->gameObject().name == marker) return m->GetComponent<sc::RectTransform>()->anchoredPosition();
        ADD_FAILURE() << marker << " in " << rt.scene().name() << (root ? " with" : " without") << " a root";
        return sc::Vec2{};
    };
    // No saved layout yet: every control stays where the scene placed it.
    rt.LoadScene(1);
    rt.Run(3);
    const sc::Vec2 shippedStick = restOf("JoystickMoveMarker"), shippedFire = restOf("AttackMarker");

    Open();
    auto& script = sc::ScriptedInput::Of(sc::Input::Of(rt));
    ASSERT_TRUE(Click("HUD Joystick"));
    script.SetAxis("Horizontal", 1);
    script.SetAxis("Vertical", 1);
    rt.Run(3);  // three steps of 10 editor units on each axis
    script.SetAxis("Horizontal", 0);
    script.SetAxis("Vertical", 0);
    ASSERT_TRUE(Click("Save Layout"));

    rt.LoadScene(1);
    // Two separate runs pin down the frame: after the first the stick still rests at its shipped
    // place, after the second it has moved.
    rt.Run(1);
    EXPECT_NEAR(restOf("JoystickMoveMarker").x, shippedStick.x, 1e-3) << "moved one frame after the start";
    rt.Run(1);
    const sc::Vec2 stick = restOf("JoystickMoveMarker");
    // The axes scale by different factors, so an equal push of 30 editor units becomes 60 across
    // but only about 41.5 up.
    EXPECT_NEAR(stick.x, shippedStick.x + 30 * 1920.0f / 960.0f, 0.5f);
    EXPECT_NEAR(stick.y, shippedStick.y + 30 * 1080.0f / 780.0f, 0.5f);
    EXPECT_NEAR(restOf("AttackMarker").x, shippedFire.x, 0.5f) << "the others stay";
    EXPECT_NEAR(restOf("AttackMarker").y, shippedFire.y, 0.5f);
}

TEST_F(SettingsScreen, EveryEditorControlShowsItsNameClearOfTheSaveAndResetButtons) {
    Open();
    auto rectOf = [&](const std::string& name) { return *Control(name.c_str()).ScreenRect(); };
    const sc::Rect save = rectOf("Save Layout"), reset = rectOf("Reset Layout");
    // Both axes must overlap, and the comparisons are strict, so rectangles that merely share an
    // edge pass: spans 0 to 10 and 10 to 20 do not overlap.
    auto overlap = [](const sc::Rect& a, const sc::Rect& b) {
        return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
    };
    // Runs over the shipped table itself, so a control added there is checked here without a
    // change to the test.
    for (const content::ShippedControl& c : content::kShippedControls) {
        const std::string name = std::string("HUD ") + c.label;
        SCOPED_TRACE(name);
        ASSERT_NE(rt.scene().Find(name), nullptr);
        const sc::Rect r = rectOf(name);
        EXPECT_FALSE(overlap(r, save) || overlap(r, reset)) << "a button lies over the control";
        // Searched below this control, because each control has a child of the same name.
        const sc::Transform* label = rt.scene().Find(name)->transform().Find("Label");
        ASSERT_NE(label, nullptr);
        const sc::Rect l = *label->gameObject().GetComponent<sc::RectTransform>()->ScreenRect();
        EXPECT_LT(l.size().x, r.size().x) << "the caption keeps clear of the rim, so a long one wraps";
    }
    EXPECT_EQ(rt.scene().Find("HUD Hook")->transform().Find("Label")->gameObject().GetComponent<sc::Text>()->text, "Hook")
        << "the jump role fires the grappling hook";
}

TEST_F(SettingsScreen, TheStoredTransparencyFadesTheMissionsControlsButNeverHidesThem) {
    struct Case {
        std::optional<float> stored;
        float alpha;
    };
    // The order matters: preferences last across the rounds, so the case with nothing stored has
    // to come first. A stored 0.5 is used as it is, while 0 is raised to 0.15.
    for (const Case c : {Case{std::nullopt, 1.0f}, Case{0.5f, 0.5f}, Case{0.0f, 0.15f}}) {
        SCOPED_TRACE(c.stored.value_or(-1));
        if (c.stored) Set(rt.prefs(), keys::transparency, *c.stored);
        rt.LoadScene(1);
        rt.Run(2);
        auto* root = rt.scene().FindObjectOfType<sc::TouchControlsRoot>(true);
        ASSERT_NE(root, nullptr);
        EXPECT_FLOAT_EQ(root->alpha(), c.alpha);
    }
}

TEST_F(SettingsScreen, InvokingAMethodThatIsNotThereSaysSo) {
    Settings& settings = Open();
    rt.log().StartCapture();
    // The call is only queued here, so the complaint about the unknown name is looked for after
    // the scene has run.
    settings.InvokeNextFrame("CallHUDINl");
    rt.Run(2);
    EXPECT_TRUE(rt.log().Contains("Trying to invoke CallHUDINl but it doesnt seem to exist"));
}

}  // namespace
}  // namespace game

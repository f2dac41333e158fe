/*
 * Checks how buttons, sliders and input fields turn user input into calls on other components. A
 * control's event holds bindings made by object, component and method name, which are looked up in
 * the method table the target fills in Reflect, as well as plain listeners. The shared fixture
 * supplies a Panel that records the calls it gets, a control object under a canvas object, and log
 * capture for the warnings about bad bindings. Tests add the control they need, drive it and
 * compare Panel's record, including its order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"

namespace sc {
namespace {

// A game-side component whose actions the controls are bound to by name.
class Panel : public Component {
    SC_COMPONENT(Panel)
public:
    std::vector<std::string> calls;
    void Save() { calls.push_back("Save"); }
    void Pick(int i) { calls.push_back("Pick " + std::to_string(i)); }
    // std::to_string writes six decimals, so 0.25 is recorded as "Volume 0.250000".
    void Volume(float v) { calls.push_back("Volume " + std::to_string(v)); }
    void Name(std::string s) { calls.push_back("Name " + s); }
    // Left out of Reflect on purpose: it can be called from C++, but a binding by name must fail
    // to find it.
    void NotListed() { calls.push_back("NotListed"); }
    static void Reflect(TypeBuilder<Panel>& t) {
        t.method("Save", &Panel::Save).method("Pick", &Panel::Pick).method("Volume", &Panel::Volume)
            .method("Name", &Panel::Name);
    }
};

// Members are initialised in the order declared, so the runtime comes first and each object before
// whatever is added to it or placed under it. The names matter too: the warnings are expected to
// say 'Settings' and 'Canvas/Control'.
struct UiFixture : ::testing::Test {
    Runtime rt;
    GameObject& panelObject = rt.scene().CreateObject("Settings");
    Panel& panel = panelObject.AddComponent<Panel>();
    GameObject& canvas = rt.scene().CreateObject("Canvas");
    GameObject& control = rt.scene().CreateObject("Control", &canvas.transform());
    UiFixture() { rt.log().StartCapture(); }
};

using ButtonTest = UiFixture;

TEST_F(ButtonTest, AClickRunsItsBoundActionsThroughTheMethodTableInOrder) {
    auto& b = control.AddComponent<Button>();
    b.onClick.AddCall(panelObject, "Panel", "Save");
    b.onClick.AddCall(panelObject, "Panel", "Pick", {3});
    int fn = 0;
    // A plain listener sits in the same event as the named calls and runs on the same click.
    b.onClick.AddListener([&] { ++fn; });
    EXPECT_TRUE(b.Click());
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"Save", "Pick 3"}));
    EXPECT_EQ(fn, 1);
}

TEST_F(ButtonTest, AButtonThatCannotBeUsedRunsNothing) {
    auto& b = control.AddComponent<Button>();
    b.onClick.AddCall(panelObject, "Panel", "Save");
    // Every lock comes with its undo, so each case meets a button blocked for one reason only. The
    // click after the loop must work, which shows that nothing stayed locked.
    struct Case { const char* what; std::function<void()> lock, unlock; };
    CanvasGroup& group = canvas.AddComponent<CanvasGroup>();
    const Case cases[] = {
        {"not interactable", [&] { b.interactable = false; }, [&] { b.interactable = true; }},
        {"object hidden", [&] { control.SetActive(false); }, [&] { control.SetActive(true); }},
        {"parent hidden", [&] { canvas.SetActive(false); }, [&] { canvas.SetActive(true); }},
        {"button disabled", [&] { b.SetEnabled(false); }, [&] { b.SetEnabled(true); }},
        {"locked by a canvas group", [&] { group.interactable = false; }, [&] { group.interactable = true; }},
    };
    for (const Case& c : cases) {
        c.lock();
        EXPECT_FALSE(b.Click()) << c.what;
        c.unlock();
    }
    EXPECT_TRUE(panel.calls.empty());
    EXPECT_TRUE(b.Click());
    EXPECT_EQ(panel.calls.size(), 1u);
}

TEST_F(ButtonTest, BadBindingsAreLoggedAndSkippedWhileTheRestRun) {
    auto& b = control.AddComponent<Button>();
    GameObject& doomed = rt.scene().CreateObject("Doomed");
    doomed.AddComponent<Panel>();
    b.onClick.AddCall(panelObject, "Panel", "NotListed");
    b.onClick.AddCall(panelObject, "Missing", "Save");
    b.onClick.AddCall(panelObject, "Panel", "Pick");  // needs an int and got none
    b.onClick.AddCall(doomed, "Panel", "Save");
    b.onClick.AddCall(panelObject, "Panel", "Save");
    // Destroyed after it was bound, with a frame run before the click, so the call meets a target
    // that no longer exists.
    rt.scene().Destroy(doomed);
    rt.Frame(1.0f / 60);

    EXPECT_TRUE(b.Click());
    // The good binding was added last, so its call shows that the four failures before it did not
    // stop the event.
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"Save"}));
    EXPECT_TRUE(rt.log().Contains("lists no method 'NotListed'", LogLevel::Warning));
    EXPECT_TRUE(rt.log().Contains("no Missing on 'Settings'", LogLevel::Warning));
    EXPECT_TRUE(rt.log().Contains("Panel.Pick: arguments do not match", LogLevel::Warning));
    EXPECT_TRUE(rt.log().Contains("target object is gone", LogLevel::Warning));
}

// AddCall accepts a bad name and the warning comes at the click; Bind looks the name up at once,
// returns false and adds nothing.
TEST_F(ButtonTest, BindingByNameIsCheckedWhenBoundAndABadOneIsNotBound) {
    auto& b = control.AddComponent<Button>();
    struct Case { const char* component; const char* method; bool binds; const char* line; };
    const Case cases[] = {
        {"Panel", "Save", true, nullptr},
        {"Panel", "NotListed", false,
         "button 'Canvas/Control': cannot bind Panel.NotListed on 'Settings': Panel lists no method 'NotListed'"},
        {"Missing", "Save", false, "button 'Canvas/Control': cannot bind Missing.Save on 'Settings': no Missing there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.component) + "." + c.method);
        // Capture is started again for every case, so that a line is looked for among that case's
        // own messages.
        rt.log().StartCapture();
        EXPECT_EQ(b.Bind(panelObject, c.component, c.method), c.binds);
        if (c.line) EXPECT_TRUE(rt.log().Contains(c.line, LogLevel::Warning));
        else EXPECT_TRUE(rt.log().captured().empty());
    }
    // Of the three attempts only Panel.Save was added; the refused two left no dead entry behind.
    EXPECT_EQ(b.onClick.size(), 1u);
    EXPECT_TRUE(b.Bind(panelObject, "Panel", "Pick", {7}));
    EXPECT_TRUE(b.Click());
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"Save", "Pick 7"}));
}

TEST_F(ButtonTest, ClickIsInTheMethodTableSoOtherBindingsCanPressIt) {
    auto& b = control.AddComponent<Button>();
    b.onClick.AddCall(panelObject, "Panel", "Save");
    EXPECT_TRUE(b.CallMethod("Click"));
    EXPECT_EQ(panel.calls.size(), 1u);
}

using SliderTest = UiFixture;

// Two notices to two bindings make four entries. 7 is cut to the default upper end and reported as
// 1.000000, the value kept and not the one asked for.
TEST_F(SliderTest, ValueIsClampedAndChangesNotifyWithTheValueOrWithout) {
    auto& s = control.AddComponent<Slider>();
    s.onValueChanged.AddCall(panelObject, "Panel", "Volume");  // takes the value
    s.onValueChanged.AddCall(panelObject, "Panel", "Save");    // takes nothing: reads it itself
    s.SetValue(0.25f);
    s.SetValue(0.25f);  // unchanged: no notice
    s.SetValue(7);
    s.SetValueWithoutNotify(0.5f);
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"Volume 0.250000", "Save", "Volume 1.000000", "Save"}));
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
}

TEST_F(SliderTest, RangeAndWholeNumbersConstrainTheValue) {
    auto& s = control.AddComponent<Slider>();
    s.SetRange(10, 2);  // given the wrong way round
    EXPECT_FLOAT_EQ(s.minValue(), 2);
    EXPECT_FLOAT_EQ(s.maxValue(), 10);
    // The value was below the new range and is pulled up to its lower end, 2.
    EXPECT_FLOAT_EQ(s.value(), 2);
    s.wholeNumbers = true;
    // 4.6 is rounded to 5, which lies (5 - 2) / (10 - 2) = 3/8 of the way along the range.
    s.SetValue(4.6f);
    EXPECT_FLOAT_EQ(s.value(), 5);
    EXPECT_FLOAT_EQ(s.normalizedValue(), 3.0f / 8.0f);
    // NaN compares false with every number, so it has to be turned away as such; the slider keeps
    // its 5.
    s.SetValue(NAN);
    EXPECT_FLOAT_EQ(s.value(), 5);
    s.interactable = false;
    // Drag is the user's way in and respects interactable, while the field setter below does not.
    EXPECT_FALSE(s.Drag(6));
    EXPECT_FLOAT_EQ(s.value(), 5);
    const FieldInfo* f = s.type().FindField("value");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->set(s, "9"));  // code and scripts set values of locked sliders
    EXPECT_EQ(f->get(s), "9");
}

using InputFieldTest = UiFixture;

TEST_F(InputFieldTest, TypingReportsTheTextAsTypedThenTheEndOfEditing) {
    auto& f = control.AddComponent<InputField>();
    std::vector<std::string> changed;
    f.onValueChanged.AddListener([&](const Args& a) { changed.push_back(std::get<std::string>(a.at(0))); });
    f.onEndEdit.AddCall(panelObject, "Panel", "Name");
    // The event passes the text, yet a method without parameters can be bound to it as well.
    f.onEndEdit.AddCall(panelObject, "Panel", "Save");

    EXPECT_TRUE(f.Type("Ghost"));
    EXPECT_TRUE(f.Type("Ghost"));  // finishing again with the same text still ends the edit
    // One change but two ends of editing: the second Type brought the same text, so only onEndEdit
    // fired again.
    EXPECT_EQ(changed, (std::vector<std::string>{"Ghost"}));
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"Name Ghost", "Save", "Name Ghost", "Save"}));

    f.SetText("from code");  // code changes the text without ending an edit
    EXPECT_EQ(changed.back(), "from code");
    EXPECT_EQ(panel.calls.size(), 4u);
}

TEST_F(InputFieldTest, TheCharacterLimitAndALockedFieldHold) {
    auto& f = control.AddComponent<InputField>();
    f.characterLimit = 5;
    // The first five characters are kept and the rest dropped; the entry is not refused as a
    // whole.
    f.Type("123456789");
    EXPECT_EQ(f.text(), "12345");
    f.interactable = false;
    EXPECT_FALSE(f.Type("abc"));
    EXPECT_EQ(f.text(), "12345");
    f.interactable = true;
    // Typing an empty text is a real edit that clears the field.
    f.Type("");
    EXPECT_EQ(f.text(), "");
}

}  // namespace
}  // namespace sc

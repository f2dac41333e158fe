/*
 * Feeds a Pointer presses, moves, releases and typed text at chosen points, then checks what the
 * controls under those points report. The base fixture places controls on a canvas by their offset
 * from its centre, so a control at (x, y) is pressed at (960 + x, 540 + y). The touch fixture adds
 * a look area, a stick and a fire button to that canvas and reads them back through Input, running
 * a frame between moving a finger and reading an axis.
 */
#include "client/ui/Pointer.h"

#include <gtest/gtest.h>

#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/TouchControls.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiBuild.h"

namespace strikecell {
namespace {

struct PointerFixture : ::testing::Test {
    sc::Runtime rt;
    // Built from rt, so it has to be declared after it: members are constructed in this order and
    // destroyed in reverse.
    Pointer pointer{rt};
    sc::GameObject* canvas = nullptr;
    void SetUp() override {
        rt.log().SetSink([](sc::LogLevel, std::string_view) {});
        canvas = &sc::CreateCanvas(rt.scene(), "Canvas");  // 1920 × 1080, centre (960, 540)
    }
    // The offset runs from the parent's centre to the control's centre, and size is the full
    // extent: {0, 0} with {200, 100} covers x 860 to 1060 and y 490 to 590. Without a parent the
    // control hangs on the canvas.
    template <class T> T& Control(const std::string& name, sc::Vec2 at, sc::Vec2 size, sc::Transform* parent = nullptr) {
        auto& e = sc::CreateElement(rt.scene(), name, parent ? *parent : canvas->transform(), at, size);
        return e.gameObject().AddComponent<T>();
    }
    void Tap(sc::Vec2 p) {
        pointer.Down(-1, p);
        pointer.Up(-1, p);
    }
};

TEST_F(PointerFixture, AButtonClicksWhenReleasedOverItself) {
    auto& b = Control<sc::Button>("B", {0, 0}, {200, 100});
    int clicks = 0;
    b.onClick.AddListener([&] { ++clicks; });
    Tap({960, 540});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(pointer.Down(-1, {960, 540}));
    // The button ends at x 1060, so the release that follows is off it and must not count, though
    // the press was taken.
    pointer.Move(-1, {1500, 540});
    pointer.Up(-1, {1500, 540});
    EXPECT_EQ(clicks, 1) << "dragged off before letting go";
    EXPECT_FALSE(pointer.Down(-1, {100, 100})) << "nothing there";
    pointer.Up(-1, {100, 100});

    auto& group = b.gameObject().AddComponent<sc::CanvasGroup>();
    group.interactable = false;
    Tap({960, 540});
    EXPECT_EQ(clicks, 1) << "a locked button takes no clicks";
}

TEST_F(PointerFixture, TheTopmostControlTakesThePress) {
    auto& under = Control<sc::Button>("Under", {0, 0}, {400, 400});
    auto& over = Control<sc::Button>("Over", {0, 0}, {100, 100});
    auto& popup = sc::CreateCanvas(rt.scene(), "Popup");
    popup.GetComponent<sc::Canvas>()->sortingOrder = 5;
    auto& top = Control<sc::Button>("Top", {300, 0}, {100, 100}, &popup.transform());
    std::string hit;
    under.onClick.AddListener([&] { hit += "under "; });
    over.onClick.AddListener([&] { hit += "over "; });
    top.onClick.AddListener([&] { hit += "top "; });
    // Under covers x 760 to 1160, Over 910 to 1010 and Top 1210 to 1310. The taps at 960, 1110 and
    // 1260 therefore meet Over above Under, Under alone, and Top on the second canvas.
    Tap({960, 540});
    Tap({960 + 150, 540});
    Tap({960 + 300, 540});
    EXPECT_EQ(hit, "over under top ");
}

TEST_F(PointerFixture, ASliderFollowsThePointer) {
    auto& s = Control<sc::Slider>("S", {0, 0}, {400, 40});
    s.SetRange(0, 10);
    // The track starts at x 760, so 860 is 100 of its 400 units along: a quarter of the range 0 to
    // 10.
    pointer.Down(-1, {960 - 200 + 100, 540});
    EXPECT_FLOAT_EQ(s.value(), 2.5f);
    // Far outside the slider, yet the press still holds it.
    pointer.Move(-1, {5000, 540});
    EXPECT_FLOAT_EQ(s.value(), 10) << "clamped at the end";
    pointer.Up(-1, {5000, 540});
    pointer.Move(-1, {960, 540});
    EXPECT_FLOAT_EQ(s.value(), 10) << "let go: no longer follows";
}

TEST_F(PointerFixture, AFieldTakesTheKeyboardUntilEnterOrAPressElsewhere) {
    auto& f = Control<sc::InputField>("Code", {0, 0}, {400, 100});
    f.characterLimit = 5;
    std::vector<std::string> ended;
    f.onEndEdit.AddListener([&](const sc::Args& a) { ended.push_back(a.empty() ? "" : std::get<std::string>(a[0])); });
    EXPECT_FALSE(pointer.typing());
    Tap({960, 540});
    ASSERT_TRUE(pointer.typing());
    pointer.Type("12");
    // The é takes two bytes in UTF-8, so a Backspace that removed one byte would leave broken
    // text.
    pointer.Type("3é");
    EXPECT_EQ(f.text(), "123é");
    pointer.Backspace();
    EXPECT_EQ(f.text(), "123") << "a whole character goes";
    // Three characters are held, so only the 4 and the 5 fit.
    pointer.Type("4567");
    EXPECT_EQ(f.text(), "12345") << "the field's limit holds";
    EXPECT_TRUE(ended.empty());
    pointer.Submit();
    EXPECT_FALSE(pointer.typing());
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], "12345");

    Tap({960, 540});
    pointer.Type("9");
    Tap({100, 100});  // elsewhere
    EXPECT_FALSE(pointer.typing());
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[1], "12345") << "the field's own limit kept the text";
}

TEST_F(PointerFixture, ANewSceneDropsWhatWasPressedOrFocused) {
    Control<sc::InputField>("Code", {0, 0}, {400, 100});
    rt.RegisterScene(0, "Empty", [](sc::Scene&) {});
    Tap({960, 540});
    ASSERT_TRUE(pointer.typing());
    // Replaces the scene that held the focused field, so the pointer must let go of it here or
    // later calls would reach a control that is gone.
    rt.LoadScene(0);
    EXPECT_FALSE(pointer.typing());
    pointer.Type("x");  // nothing to type into, nothing breaks
    pointer.Up(-1, {960, 540});
}


// The phone's rig as the mission lays it out: a look area over the right half first, then
// the stick and a fire button over it (a finger goes to the last control under it).
struct TouchPointerFixture : PointerFixture {
    sc::Input& input = sc::Input::Of(rt);
    sc::TouchControlsSource& touch = sc::TouchControlsSource::Of(input, rt);
    sc::TouchLookArea* look = nullptr;
    sc::TouchStick* stick = nullptr;
    sc::TouchButton* fire = nullptr;
    void SetUp() override {
        PointerFixture::SetUp();
        auto& root = sc::CreateElement(rt.scene(), "TouchControls", canvas->transform(), {0, 0}, {1920, 1080});
        root.gameObject().AddComponent<sc::TouchControlsRoot>();
        look = &Control<sc::TouchLookArea>("LookArea", {480, 0}, {960, 1080}, &root.transform());
        auto& marker = sc::CreateElement(rt.scene(), "JoystickMoveMarker", root.transform(), {-700, -280}, {300, 300});
        marker.gameObject().AddComponent<sc::InitialPositionMarker>();
        stick = &Control<sc::TouchStick>("JoystickMove", {0, 0}, {300, 300}, &marker.transform());
        fire = &Control<sc::TouchButton>("Attack", {500, -330}, {190, 190}, &root.transform());
        fire->button = "Fire1";
    }
    void Frame() { rt.Frame(1.0f / 60.0f); }
};

TEST_F(TouchPointerFixture, ThreeFingersMoveLookAndFireTogether) {
    // The stick's centre comes to (260, 260) and the fire button's to (1460, 210). The fire point
    // also lies inside the look area, while the look point is clear of the fire button, which ends
    // at y 305.
    const sc::Vec2 stickHome{960 - 700, 540 - 280}, lookAt{1500, 800}, fireAt{960 + 500, 540 - 330};
    ASSERT_TRUE(pointer.Down(1, stickHome));
    ASSERT_TRUE(pointer.Down(2, lookAt));
    ASSERT_TRUE(pointer.Down(3, fireAt));
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        pointer.Move(1, stickHome + sc::Vec2(0, 40.0f * float(i)));
        // Each step lies 30 units beyond the last, so every frame has fresh movement to the right.
        // The stick's offsets of 40, 80 and 120 stay within its half height of 150.
        pointer.Move(2, lookAt + sc::Vec2(30.0f * float(i), 0));
        Frame();
        EXPECT_GT(input.GetAxisRaw("Vertical"), 0.2f) << "the stick is held forward";
        EXPECT_GT(input.GetAxisRaw("Mouse X"), 0.0f) << "the look finger turns the view in the same frame";
        EXPECT_TRUE(input.GetButton("Fire1"));
    }
    pointer.Up(2, lookAt);
    Frame();
    // Looking follows movement, so with that finger gone the axis is exactly zero, while the stick
    // keeps its value by being held still.
    EXPECT_EQ(input.GetAxisRaw("Mouse X"), 0.0f);
    EXPECT_GT(input.GetAxisRaw("Vertical"), 0.2f) << "lifting the look finger keeps the stick";
    pointer.Up(1, stickHome);
    pointer.Up(3, fireAt);
    Frame();
    EXPECT_EQ(input.GetAxisRaw("Vertical"), 0.0f);
    EXPECT_FALSE(input.GetButton("Fire1"));
}

}  // namespace
}  // namespace strikecell

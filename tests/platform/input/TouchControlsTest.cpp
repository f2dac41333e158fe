#include <gtest/gtest.h>

#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/TouchControls.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiBuild.h"

namespace sc {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// A 960 x 540 screen showing a 1920 x 1080 canvas, with the touch rig of the game.
struct TouchRig : ::testing::Test {
    // Declaration order is initialisation order here: the references below are obtained from rt,
    // and root needs the canvas as its parent.
    Runtime rt;
    Input& input = Input::Of(rt);
    TouchControlsSource& touch = TouchControlsSource::Of(input, rt);
    GameObject& canvas = CreateCanvas(rt.scene(), "Canvas", {1920, 1080}, 0.5f);
    RectTransform& root = CreateElement(rt.scene(), "TouchControls", canvas.transform(), {0, 0}, {1920, 1080});
    TouchControlsRoot& rootControls = root.gameObject().AddComponent<TouchControlsRoot>();

    // Builds a pair: a marker at `at` and the control as its child at (0, 0). The control's
    // localPosition is therefore its offset from rest, and hiding or moving the marker takes the
    // control with it.
    template <class T> T& Control(const std::string& name, Vec2 at, Vec2 size = {200, 200}) {
        RectTransform& m = CreateElement(rt.scene(), name + "Initial", root.transform(), at, size);
        m.gameObject().AddComponent<InitialPositionMarker>();
        RectTransform& c = CreateElement(rt.scene(), name, m.transform(), {0, 0}, size);
        return c.gameObject().template AddComponent<T>();
    }
};

TEST_F(TouchRig, ButtonsDeliverTheirKeyOrButtonAndLetGoWhenHidden) {
    auto& lean = Control<TouchButton>("LeanR", {700, 0});
    lean.key = KeyCode::E;
    auto& fire = Control<TouchButton>("Attack", {700, -300});
    fire.button = "Fire1";

    // Tap and Press differ in the second frame: the tapped key is already up, while the pressed
    // button stays held until something releases it.
    lean.Tap();
    fire.Press();
    rt.Frame(kDt);
    EXPECT_TRUE(input.GetKeyDown(KeyCode::E));
    EXPECT_TRUE(input.GetButtonDown("Fire1"));
    rt.Frame(kDt);
    EXPECT_FALSE(input.GetKey(KeyCode::E));
    EXPECT_TRUE(input.GetButton("Fire1"));

    root.gameObject().SetActive(false);  // the connecting screen hides the rig
    rt.Frame(kDt);
    EXPECT_TRUE(input.GetButtonUp("Fire1"));
    root.gameObject().SetActive(true);
    rt.Frame(kDt);
    EXPECT_FALSE(input.GetButton("Fire1"));  // the finger that held it is long gone
}

TEST_F(TouchRig, APressLetGoBeforeAnyFrameSawItIsATap) {
    auto& reload = Control<TouchButton>("Reload", {700, 0});
    reload.key = KeyCode::R;
    reload.Press();
    reload.Release();
    rt.Frame(kDt);
    EXPECT_TRUE(input.GetKeyDown(KeyCode::R));
    rt.Frame(kDt);
    EXPECT_FALSE(input.GetKey(KeyCode::R));
    reload.Press();
    rt.Frame(kDt);
    reload.Release();
    rt.Frame(kDt);
    EXPECT_TRUE(input.GetKeyUp(KeyCode::R)) << "a press a frame saw is let go, not tapped again";
    EXPECT_FALSE(input.GetKeyDown(KeyCode::R));
}

TEST_F(TouchRig, AControlLockedByACanvasGroupReportsNothing) {
    auto& fire = Control<TouchButton>("Attack", {700, -300});
    fire.button = "Fire2";
    auto& group = root.gameObject().AddComponent<CanvasGroup>();
    group.interactable = false;
    // The group sits on the root, two levels above the button, so the lock has to be inherited.
    // Tap bypasses the finger lookup, which shows that the control itself honours the lock.
    fire.Tap();
    rt.Frame(kDt);
    EXPECT_FALSE(input.GetButtonDown("Fire2"));
}

TEST_F(TouchRig, AButtonLockedWhileHeldLetsGoWhenItsFingerLifts) {
    auto& jump = Control<TouchButton>("Jump", {700, -100});
    jump.button = "Fire1";
    // Canvas (700, -100) halves to (350, -50), and added to the centre that is pixel (830, 220).
    ASSERT_EQ(touch.TouchDown(0, {480 + 350, 270 - 50}), &jump);
    rt.Frame(kDt);
    ASSERT_TRUE(input.GetButton("Fire1"));
    auto& group = root.gameObject().AddComponent<CanvasGroup>();
    group.interactable = false;
    // The finger lifts while the group is locked, and the lock is gone before the next frame. If a
    // locked control ignored the lift, the button would come back as held with no finger on it.
    touch.TouchUp(0);
    group.interactable = true;
    rt.Frame(kDt);
    rt.Frame(kDt);
    EXPECT_FALSE(input.GetButton("Fire1"));
    EXPECT_FALSE(input.GetButtonDown("Fire1"));
}

TEST_F(TouchRig, TheStickDeliversItsValueInsideTheUnitCircleAndMovesItsKnob) {
    auto& stick = Control<TouchStick>("JoystickMove", {-520, -180});
    stick.radius = 80;
    // The vector (3, 4) has length 5 and is cut to (0.6, 0.8); times the radius of 80 that puts
    // the knob at (48, 64).
    stick.SetValue({3, 4});
    rt.Frame(kDt);
    EXPECT_NEAR(input.GetAxisRaw("Horizontal"), 0.6f, 1e-5f);
    EXPECT_NEAR(input.GetAxisRaw("Vertical"), 0.8f, 1e-5f);
    EXPECT_NEAR(stick.transform().localPosition.x, 48, 1e-3f);
    EXPECT_NEAR(stick.transform().localPosition.y, 64, 1e-3f);
    stick.Release();
    rt.Frame(kDt);
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_EQ(stick.transform().localPosition, Vec3::zero());
}

TEST_F(TouchRig, FingersGoToTheControlUnderThemAndStayWithItUntilLifted) {
    auto& stick = Control<TouchStick>("JoystickMove", {-520, -180});
    stick.radius = 100;
    auto& jump = Control<TouchButton>("Jump", {700, -100});
    jump.key = KeyCode::B;
    // The stick rests at (-520, -180) canvas units: pixel (480 - 260, 270 - 90).
    const Vec2 stickHome{220, 180};

    // Ten pixels are 20 canvas units, and 20 over the radius of 100 gives 0.2.
    EXPECT_EQ(touch.TouchDown(0, stickHome + Vec2(10, 0)), &stick);
    EXPECT_NEAR(stick.value().x, 0.2f, 1e-4f);  // 100 units are 50 pixels
    touch.TouchMove(0, stickHome + Vec2(0, -200));  // dragged far outside: clamped, still held
    EXPECT_NEAR(stick.value().y, -1.0f, 1e-4f);
    EXPECT_EQ(touch.TouchDown(1, {480 + 350, 270 - 50}), &jump);
    rt.Frame(kDt);
    EXPECT_NEAR(input.GetAxisRaw("Vertical"), -1.0f, 1e-4f);
    EXPECT_TRUE(input.GetKeyDown(KeyCode::B));
    touch.TouchUp(0);
    touch.TouchUp(1);
    rt.Frame(kDt);
    EXPECT_EQ(input.GetAxisRaw("Vertical"), 0.0f);
    EXPECT_TRUE(input.GetKeyUp(KeyCode::B));
    EXPECT_EQ(touch.TouchDown(2, {480, 270}), nullptr);  // nothing there
}

TEST_F(TouchRig, AControlShownAgainKeepsItsPlaceInSceneOrder) {
    // The look area under everything was created first; hiding and showing it again must
    // not lift it above the button created after it.
    auto& look = Control<TouchLookArea>("Look", {0, 0}, {1920, 1080});
    // Both controls cover pixel (830, 220), and the one created later takes the finger.
    auto& jump = Control<TouchButton>("Jump", {700, -100});
    look.marker()->gameObject().SetActive(false);
    EXPECT_EQ(touch.TouchDown(0, {100, 100}), nullptr);
    look.marker()->gameObject().SetActive(true);
    look.SetEnabled(false);
    look.SetEnabled(true);
    EXPECT_EQ(touch.TouchDown(0, {480 + 350, 270 - 50}), &jump);
    EXPECT_EQ(touch.TouchDown(1, {100, 100}), &look);
    // With the button disabled, the same pixel falls through to the look area, although that
    // already has finger 1.
    jump.SetEnabled(false);
    EXPECT_EQ(touch.TouchDown(2, {480 + 350, 270 - 50}), &look);
}

TEST_F(TouchRig, MovingAMarkerMovesWhereItsControlIsTouched) {
    auto& jump = Control<TouchButton>("Jump", {700, -100});
    jump.key = KeyCode::B;
    // Canvas (-700, 300) is pixel (130, 420); the old spot must stop answering at once, without a
    // frame in between.
    jump.marker()->GetComponent<RectTransform>()->SetAnchoredPosition({-700, 300});
    EXPECT_EQ(touch.TouchDown(0, {480 + 350, 270 - 50}), nullptr);
    EXPECT_EQ(touch.TouchDown(0, {480 - 350, 270 + 150}), &jump);
}

TEST_F(TouchRig, TheLookAreaTurnsFingerMovementIntoOneFrameOfLookDelta) {
    auto& look = Control<TouchLookArea>("Look", {0, 0}, {1920, 1080});
    look.sensitivity = 0.2f;
    // Both moves add up within the frame: 30 pixels right and 5 down, times 0.2, give 6 and -1.
    // The delta is in pixels, not canvas units.
    touch.TouchDown(0, {100, 100});
    touch.TouchMove(0, {110, 95});
    touch.TouchMove(0, {130, 95});
    rt.Frame(kDt);
    EXPECT_NEAR(input.GetAxisRaw("Mouse X"), 6.0f, 1e-4f);
    EXPECT_NEAR(input.GetAxisRaw("Mouse Y"), -1.0f, 1e-4f);
    rt.Frame(kDt);
    EXPECT_EQ(input.GetAxisRaw("Mouse X"), 0.0f);
    touch.TouchUp(0);
    // A move for a finger that has already lifted must turn nothing.
    touch.TouchMove(0, {500, 500});
    rt.Frame(kDt);
    EXPECT_EQ(input.GetAxisRaw("Mouse X"), 0.0f);
}

TEST_F(TouchRig, TheRootListsEveryMarkerAndFadesItsControls) {
    Control<TouchButton>("Jump", {700, -100});
    auto& aim = Control<TouchButton>("Aim", {700, 100});
    auto& picture = aim.gameObject().AddComponent<Image>();
    // A hidden marker must still be listed, in creation order, and its picture must still take the
    // root's alpha.
    aim.marker()->gameObject().SetActive(false);
    auto markers = rootControls.markers();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]->gameObject().name, "JumpInitial");
    EXPECT_EQ(markers[1]->gameObject().name, "AimInitial");
    EXPECT_EQ(rootControls.controls().size(), 2u);
    rootControls.SetAlpha(0.25f);
    EXPECT_FLOAT_EQ(rootControls.alpha(), 0.25f);
    EXPECT_FLOAT_EQ(picture.EffectiveAlpha(), 0.25f);
}

}  // namespace
}  // namespace sc

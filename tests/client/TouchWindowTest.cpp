// The phone's layout in a real window (Xvfb and Mesa's software renderer on machines
// without a display): fingers arrive as SDL finger events, and what the player sees of
// the on-screen controls is checked in the pixels of the frames drawn.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

#include "client/Client.h"
#include "tests/client/GameWindow.h"
#include "client/gl/GlOutput.h"
#include "client/gl/Icons.h"
#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/input/TouchControls.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuild.h"
#include "platform/ui/Slider.h"
#include "player/Player.h"

namespace strikecell {
namespace {

using namespace test;

// Each test opens a device, builds or loads a scene, pushes input, runs Frames and then reads the
// pixels or state of the last frame. Positions are kept in interface units, 1920 x 1080 with y up,
// and go through ToWindow before a pixel is read or a finger is pushed. Pushed events wait in
// SDL's queue, so a check on their effect has to come after a Frames call.
class TouchWindow : public GameWindowTest<> {
protected:
    // Exactly a third of the 1920 x 1080 interface in both directions, so the canvas fills the
    // window without borders: 300 units are 100 pixels.
    static constexpr int kW = 640, kH = 360;

    /// `game`: the game's services and scenes; otherwise a bare device to build a stage on.
    void Open(bool touch = true, bool game = true) {
        if (game) return OpenDevice(kW, kH, touch, GameDevice());
        OpenDevice(kW, kH, touch, [](sc::Runtime& r) {
            r.AddService<sc::Input>(r);
            r.AddService<sc::Screen>(r);
        });
    }
    /// Offline into the lobby, with the local player standing in it.
    game::Player* EnterLobby() {
        // A returning player's settings: the menu stored the look sensitivity.
        game::Set(rt->prefs(), game::keys::Offline, 1);
        game::Set(rt->prefs(), game::keys::SensX, 3.0f);
        game::Set(rt->prefs(), game::keys::SensY, 3.0f);
        rt->LoadScene(1);
        game::Player* p = nullptr;
        // Waits up to 240 frames for the player to appear. If it does not, the result is null, so
        // callers assert on it before going on.
        for (int i = 0; i < 240 && !p; ++i) {
            Frames(1);
            p = rt->scene().FindObjectOfType<game::Player>();
        }
        Frames(30);
        return p;
    }
    using GameWindowTest::At;
    // Drops the fraction of the window point. The using line above keeps the base class's At
    // visible, which this overload would otherwise hide.
    Rgb At(sc::Vec2 window) const { return At(int(window.x), int(window.y)); }
    /// Pixels inside an interface rectangle that pass `test`.
    template <class F> int CountIn(const sc::Rect& ui, F test) const {
        // ToWindow flips y, so the rectangle's lower corner gets the larger window y and the rows
        // run from b.y down to a.y. A rectangle from (0, 0) to (300, 300) gives a = (0, 360) and b
        // = (100, 260): columns 0 to 99, rows 260 to 359.
        const sc::Vec2 a = ToWindow(ui.min), b = ToWindow(ui.max);  // a: bottom left
        int n = 0;
        for (int y = int(b.y); y < int(a.y); ++y)
            for (int x = int(a.x); x < int(b.x); ++x) n += test(At(x, y));
        return n;
    }
    // A missing object fails the test but still returns a default rectangle, because an ASSERT
    // cannot be used in a function that returns a value. An object that is found must have a
    // RectTransform with a screen rectangle, as both are dereferenced unchecked.
    sc::Rect RectOf(const std::string& object) const {
        sc::GameObject* o = rt->scene().Find(object);
        EXPECT_TRUE(o) << object;
        return o ? *o->GetComponent<sc::RectTransform>()->ScreenRect() : sc::Rect{};
    }
    /// The mean colour of a window box.
    Rgb Mean(int x0, int y0, int x1, int y1) const {
        // The box needs at least one pixel, since n is the divisor.
        long r = 0, g = 0, b = 0, n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                const Rgb c = At(x, y);
                r += c.r, g += c.g, b += c.b;
            }
        return {int(r / n), int(g / n), int(b / n)};
    }
    // The three channel differences added up: 0 for equal colours, 765 between black and white.
    static int Distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
    /// Window pixel (y from the top) of an interface point.
    sc::Vec2 ToWindow(sc::Vec2 ui) const { return InterfaceToWindow(ui, kW, kH); }
    sc::Vec2 Centre(const std::string& object) const { return RectOf(object).center(); }
    /// A finger event at an interface point.
    void Finger(Uint32 type, SDL_FingerID id, sc::Vec2 ui) { PushFinger(*window, type, id, ToWindow(ui), kW, kH); }
};

TEST_F(TouchWindow, TwoFingersMoveAndLookAtOnce) {
    Open();
    if (!window) return;
    game::Player* player = EnterLobby();
    ASSERT_NE(player, nullptr);
    const sc::Vec3 start = player->body().transform().position();
    const float yaw = player->body().transform().eulerAngles().y;

    // The look finger lands at window pixel (500, 126), in the right half and away from the stick.
    const sc::Vec2 stick = Centre("JoystickMoveMarker"), look{1500, 700};
    Finger(SDL_FINGERDOWN, 11, stick);
    Finger(SDL_FINGERDOWN, 22, look);
    // The stick finger holds one offset while the look finger slides 8 units a frame, 320 in all.
    // Both send an event before each frame, so the two fingers' input has to be handled side by
    // side.
    for (int i = 1; i <= 40; ++i) {
        Finger(SDL_FINGERMOTION, 11, stick + sc::Vec2(0, 120));
        Finger(SDL_FINGERMOTION, 22, look + sc::Vec2(8.0f * float(i), 0));
        Frames(1);
    }
    Finger(SDL_FINGERUP, 11, stick + sc::Vec2(0, 120));
    Finger(SDL_FINGERUP, 22, look + sc::Vec2(320, 0));
    Frames(2);
    const sc::Vec3 end = player->body().transform().position();
    // Measured on the ground plane, so a change of height does not count as walking. The turn
    // below goes through DeltaAngle because yaw wraps: from 359 to 4 degrees is a turn of 5, not
    // 355.
    EXPECT_GT(sc::Vec2(end.x - start.x, end.z - start.z).magnitude(), 0.5f) << "the stick finger walked the body";
    EXPECT_GT(std::fabs(sc::Mathf::DeltaAngle(yaw, player->body().transform().eulerAngles().y)), 5.0f)
        << "the look finger turned it at the same time";
}


TEST_F(TouchWindow, AQuickTapOnAButtonIsSeenInTheFrameItArrives) {
    Open();
    if (!window) return;
    ASSERT_NE(EnterLobby(), nullptr);
    const sc::Vec2 reload = Centre("Reload");
    // Both events are queued before a single frame runs, so that frame meets the press and the
    // release together. A Frames call between them would test an ordinary press instead.
    Finger(SDL_FINGERDOWN, 5, reload);
    Finger(SDL_FINGERUP, 5, reload);
    Frames(1);
    EXPECT_TRUE(sc::Input::Of(*rt).GetKeyDown(sc::KeyCode::R)) << "down and up between two frames is a tap";
    Frames(1);
    EXPECT_FALSE(sc::Input::Of(*rt).GetKey(sc::KeyCode::R));
}

TEST_F(TouchWindow, TheLookAreaLeavesTheViewClearAndTheStickKnobFollowsItsFinger) {
    Open();
    if (!window) return;
    ASSERT_NE(EnterLobby(), nullptr);
    // The sky over the left and the right half: the look area over the right half must not
    // lighten it, touched or not.
    auto skies = [&] { return Distance(Mean(20, 45, w / 2 - 20, 95), Mean(w / 2 + 20, 45, w - 20, 95)); };
    EXPECT_LT(skies(), 12) << "the right half is not washed out";
    // This point is window pixel (500, 126), under the sampled sky rows 45 to 94 and in the right
    // half.
    Finger(SDL_FINGERDOWN, 7, {1500, 700});
    Frames(2);
    EXPECT_LT(skies(), 12) << "a finger on the look area shows no more than an outline";
    Finger(SDL_FINGERUP, 7, {1500, 700});

    // The marker gives the resting place, and the knob is a separate object, JoystickMove. Home is
    // taken before the drag so that later checks can look at the spot the knob left.
    const sc::Vec2 home = Centre("JoystickMoveMarker");
    const auto knobWhite = [](Rgb c) { return c.r > 190 && c.g > 190 && c.b > 200; };
    Frames(1);
    EXPECT_TRUE(knobWhite(At(ToWindow(home)))) << "the knob rests in the middle of its ring";
    Finger(SDL_FINGERDOWN, 8, home);
    // 140 units are about 46 window pixels. The check below asks for more than 80 units, so the
    // knob need not reach the finger itself.
    Finger(SDL_FINGERMOTION, 8, home + sc::Vec2(140, 0));
    Frames(2);
    const sc::Vec2 knob = Centre("JoystickMove");
    EXPECT_GT(knob.x - home.x, 80) << "the knob went with the finger";
    EXPECT_TRUE(knobWhite(At(ToWindow(knob)))) << "and is drawn where it went";
    EXPECT_FALSE(knobWhite(At(ToWindow(home)))) << "not where it rested";
    Finger(SDL_FINGERUP, 8, home + sc::Vec2(140, 0));
    Frames(2);
    EXPECT_TRUE(knobWhite(At(ToWindow(home)))) << "let go, it is back";
}

TEST_F(TouchWindow, ButtonsShowTheirIconsAndTheAbilityButtonItsGadget) {
    // The first class carries grenades on the first ability key: its icon is on the HUD's
    // button at a desk and on the phone's button.
    const auto grenadeGreen = [](Rgb c) { return c.g > c.r + 25 && c.g > c.b + 40 && c.g > 60; };
    const auto fireRed = [](Rgb c) { return c.r > 200 && c.g < 120 && c.b < 110; };
    // Two devices are opened in one test, so the first is torn down by hand before the next Open.
    // GoogleTest calls TearDown once more after the body, which therefore has to work on a device
    // already closed.
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "desk");
        Open(touch);
        if (!window) return;
        ASSERT_NE(EnterLobby(), nullptr);
        EXPECT_GT(CountIn(RectOf("Ability1"), grenadeGreen), 20) << "the grenade on the HUD's first ability";
        if (touch) {
            EXPECT_GT(CountIn(RectOf("Attack"), fireRed), 20) << "the fire button's red sight";
            EXPECT_GT(CountIn(RectOf("Ability1"), grenadeGreen), 20) << "the grenade on the phone's first ability";
        } else {
            // RectOf fails on a missing object, so the Attack button must exist in the scene at a
            // desk too; what differs is that it is not drawn.
            EXPECT_EQ(CountIn(RectOf("Attack"), fireRed), 0) << "no on-screen controls at a desk";
        }
        TearDown();
    }
}

TEST_F(TouchWindow, TheControlsShowUnderAScreenAboveThemAndNotAtAllWhileTheirRootIsHidden) {
    Open();
    if (!window) return;
    ASSERT_NE(EnterLobby(), nullptr);
    const auto fireRed = [](Rgb c) { return c.r > 200 && c.g < 120 && c.b < 110; };
    // Taken while the controls are showing and used for all three counts, so the same pixels are
    // compared. The first count proves the red is there, which gives the later zeros their
    // meaning.
    const sc::Rect fire = RectOf("Attack");
    ASSERT_GT(CountIn(fire, fireRed), 20);
    // A screen on a canvas drawn above, as a finish screen is.
    sc::GameObject& cover = sc::CreateCanvas(rt->scene(), "Cover");
    cover.GetComponent<sc::Canvas>()->sortingOrder = 1;
    // Opaque and as large as the canvas. Its grey is about 26 in each channel, far from the red
    // above 200 that fireRed needs.
    sc::CreateElement(rt->scene(), "Shade", cover.transform(), {0, 0}, {1920, 1080})
        .gameObject()
        .AddComponent<sc::Image>()
        .color = sc::Color(0.1f, 0.1f, 0.1f, 1);
    Frames(1);
    EXPECT_EQ(CountIn(fire, fireRed), 0) << "covered by the screen above";
    // The cover has to go first, or it would hide the button by itself and the hidden root would
    // not be tested.
    cover.SetActive(false);
    rt->scene().FindObjectOfType<sc::TouchControlsRoot>()->gameObject().SetActive(false);
    Frames(1);
    EXPECT_EQ(CountIn(fire, fireRed), 0) << "a hidden root shows nothing";
}

TEST_F(TouchWindow, TheTransparencySliderShowsItsFillAndHandleAtOne) {
    Open(false);
    if (!window) return;
    rt->LoadScene(0);
    Frames(2);
    // Calls the button directly without a mouse event, since the slider is the subject here and
    // not the way to it.
    rt->scene().Find("Settings")->GetComponent<sc::Button>()->Click();
    Frames(2);
    ASSERT_EQ(rt->scene().Find("Transparency")->GetComponent<sc::Slider>()->value(), 1.0f) << "a first run stores 1";
    const sc::Rect track = RectOf("Transparency");
    const auto fill = [](Rgb c) { return c.b > 200 && c.g > 150 && c.r < 140; };
    const auto handle = [](Rgb c) { return c.r > 225 && c.g > 225 && c.b > 225; };
    const float y = track.center().y;
    int filled = 0, samples = 0;
    // Samples the middle line every 8 units, from 10 inside the left end to 40 short of the right,
    // which keeps clear of the handle. Every sample has to show the fill colour.
    for (float x = track.min.x + 10; x < track.max.x - 40; x += 8, ++samples) filled += fill(At(ToWindow({x, y})));
    EXPECT_EQ(filled, samples) << "filled all the way along";
    const sc::Rect end{{track.max.x - 30, track.min.y}, track.max};
    EXPECT_GT(CountIn(end, handle), 20) << "the handle at the right end";
}

TEST(IconInitials, StandForTheWordsOfAnUnknownSpriteName) {
    // The cases fix the rules: a word starts after an underscore or space or at a capital
    // following a small letter, a run of capitals is one word, and at most two initials are kept.
    // Names without letters give an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"AmmoCrate", "AC"}, {"gun_m4", "GM"}, {"x", "X"}, {"", ""}, {"__", ""}, {"ACOG", "A"}, {"night vision goggles", "NV"},
    };
    for (const auto& [sprite, initials] : cases) EXPECT_EQ(IconInitials(sprite), initials) << sprite;
}

TEST_F(TouchWindow, AnUnknownSpriteShowsItsInitialsAndAKnownOneItsPicture) {
    Open(false, false);
    if (!window) return;
    auto& canvas = sc::CreateCanvas(rt->scene(), "Hud");
    // Naming std::tuple in the first entry lets the list's type be deduced; the second can then
    // use plain braces. The squares are 300 wide with centres 800 apart, so neither count reaches
    // into the other's picture.
    for (auto [name, sprite, x] : {std::tuple{"Unknown", "CrateOfThings", -400.0f}, {"Known", "Grenade", 400.0f}})
        sc::CreateElement(rt->scene(), name, canvas.transform(), {x, 0}, {300, 300})
            .gameObject()
            .AddComponent<sc::Image>()
            .sprite = sprite;
    Frames(1);
    const auto white = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    const auto green = [](Rgb c) { return c.g > c.r + 25 && c.g > c.b + 40; };
    EXPECT_GT(CountIn(RectOf("Unknown"), white), 30) << "\"CO\" written on a tile";
    EXPECT_EQ(CountIn(RectOf("Unknown"), green), 0);
    EXPECT_GT(CountIn(RectOf("Known"), green), 200) << "the grenade's body";
    EXPECT_LT(CountIn(RectOf("Known"), white), 30) << "not a white square";
}

TEST_F(TouchWindow, TextsStaySharpWhenThe3DViewRendersAtAFraction) {
    // A board in the world and a text on a canvas, drawn with the 3D view at the window's
    // size and at half of it: the texts' strokes are the same.
    Open(false, false);
    if (!window) return;
    sc::Scene& s = rt->scene();
    auto& eye = s.CreateObject("Eye");
    eye.SetTag("MainCamera");
    // A dark background, about 13, 13 and 26, keeps empty pixels out of the count of bright
    // strokes.
    eye.AddComponent<sc::Camera>().backgroundColor = sc::Color(0.05f, 0.05f, 0.1f);
    auto& board = s.CreateObject("Board");
    board.transform().localPosition = {0, 0.5f, 6};
    auto& label = board.AddComponent<sc::TextMesh>();
    label.text = "Map: Warehouse";
    label.characterSize = 1.2f;
    auto& canvas = sc::CreateCanvas(s, "Hud");
    auto& text = sc::CreateElement(s, "Health", canvas.transform(), {0, -300}, {800, 120}).gameObject().AddComponent<sc::Text>();
    text.text = "Health 100";
    text.fontSize = 40;
    // Counts nearly full-bright pixels. A blurred stroke spreads its light into its neighbours and
    // falls below 235, so lost sharpness shows as a smaller count.
    auto strokes = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) n += At(x, y).r > 235 && At(x, y).b > 235;
        return n;
    };
    auto& screen = sc::Screen::Of(*rt);
    screen.SetResolution(kW, kH);
    Frames(2);
    // The board is counted in rows 0 to 179 and the health text in rows 270 to 359, so neither
    // adds to the other's figure.
    const int board1 = strokes(0, h / 2), hud1 = strokes(h * 3 / 4, h);
    ASSERT_GT(board1, 60) << "the board is drawn";
    ASSERT_GT(hud1, 60) << "the text is drawn";
    // The 3D view drops to 320 x 180 while the same window rows are counted again. Nine tenths of
    // the first count must remain: from 100 strokes, at least 91.
    screen.SetResolution(kW / 2, kH / 2);
    Frames(2);
    EXPECT_GT(strokes(0, h / 2), board1 * 9 / 10) << "the board is not blurred";
    EXPECT_GT(strokes(h * 3 / 4, h), hud1 * 9 / 10) << "the interface is not blurred";
}

}  // namespace
}  // namespace strikecell

TEST(DrawIcon, AMapThumbnailIsDrawnForAnyMapNumberAndNothingElseNamedMap) {
    auto draws = [](const char* sprite) {
        int triangles = 0;
        // The callback receives each triangle of the icon. A name passes if it is recognised and
        // also produces at least one triangle.
        const bool known = strikecell::DrawIcon(sprite, {0, 0}, {64, 64}, sc::Color(1, 1, 1, 1),
                                    [&](sc::Vec2, sc::Vec2, sc::Vec2, sc::Color) { ++triangles; });
        return known && triangles > 0;
    };
    for (const char* map : {"map0", "map8", "map9", "map12"}) EXPECT_TRUE(draws(map)) << map;
    // What follows "map" must be digits and nothing else: no digits, a letter, a trailing letter
    // and a minus sign are each refused.
    for (const char* other : {"map", "mapx", "map1a", "map-1"}) EXPECT_FALSE(draws(other)) << other;
}

// The mission loop as a person plays it in a real window (Xvfb and Mesa's software renderer
// on machines without a display): real mouse clicks, keys and finger taps pushed into the
// window's event queue, at the places the buttons are drawn; what is on screen is checked
// in the pixels of the frames drawn.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "client/Client.h"
#include "client/gl/GlOutput.h"
#include "tests/client/GameWindow.h"
#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "mission/ConnectionStatus.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "player/Player.h"
#include "weapons/GunScript.h"

namespace strikecell {
namespace {

using namespace test;

// The class bought in the loadout: the third of the table, 200 M.
constexpr int kBoughtClass = 2;
constexpr int kStartMoney = 500, kClassPrice = 200;

class LoopWindow : public GameWindowTest<::testing::TestWithParam<bool>> {
protected:
    static constexpr int kW = 640, kH = 360;
    bool touch = false;
    int fingerIds = 0;

    void SetUp() override {
        touch = GetParam();
        OpenDevice(kW, kH, touch, GameDevice(), sc::LogLevel::Error);
        if (HasFatalFailure() || IsSkipped()) return;
        // A returning player's store: full-size rendering and money for a class.
        game::Set(rt->prefs(), game::keys::Width, kW);
        game::Set(rt->prefs(), game::keys::Height, kH);
        game::Set(rt->prefs(), game::keys::GFXSetting, 2);
        game::Set(rt->prefs(), game::keys::Money, kStartMoney);
    }
    void ToWindow(sc::Vec2 ui, float& x, float& y) const {
        const sc::Vec2 p = InterfaceToWindow(ui, kW, kH);
        x = p.x, y = p.y;
    }
    sc::GameObject* Find(const std::string& name) const { return rt->scene().Find(name); }
    sc::Vec2 CentreOf(const std::string& name) const {
        sc::GameObject* o = Find(name);
        EXPECT_TRUE(o) << name;
        if (!o) return {};
        return o->GetComponent<sc::RectTransform>()->ScreenRect()->center();
    }
    /// The window rectangle of an element: x0, y0 (top), x1, y1.
    std::array<int, 4> WindowRect(const std::string& name) const {
        auto r = Find(name)->GetComponent<sc::RectTransform>()->ScreenRect();
        float x0, y0, x1, y1;
        ToWindow(r->min, x0, y1);
        ToWindow(r->max, x1, y0);
        return {std::max(0, int(x0)), std::max(0, int(y0)), std::min(w, int(x1)), std::min(h, int(y1))};
    }
    /// White text strokes inside an element.
    int TextPixels(const std::string& name) const {
        auto [x0, y0, x1, y1] = WindowRect(name);
        int n = 0;
        for (int y = y0 + 2; y < y1 - 2; ++y)
            for (int x = x0 + 2; x < x1 - 2; ++x) {
                const Rgb c = At(x, y);
                n += c.r > 200 && c.g > 200 && c.b > 200;
            }
        return n;
    }
    /// A mouse click, or under --touch a finger tap, at an interface point.
    void Press(sc::Vec2 ui) {
        const sc::Vec2 at = InterfaceToWindow(ui, kW, kH);
        if (touch) {
            const SDL_FingerID finger = ++fingerIds;
            // Down and up in frames of their own, so that a touch control holds for one.
            PushFinger(*window, SDL_FINGERDOWN, finger, at, kW, kH);
            Frames(1);
            PushFinger(*window, SDL_FINGERUP, finger, at, kW, kH);
            return;
        }
        PushClick(*window, at);
    }
    void Press(const std::string& name) { Press(CentreOf(name)); }
    void Key(SDL_Keycode key) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            PushKey(*window, type, key);
            Frames(1);  // down and up in frames of their own, as a person's key press
        }
    }
    game::Manager& Mission() const { return *rt->scene().FindObjectOfType<game::Manager>(); }
    bool Shown(const std::string& name) const {
        sc::GameObject* o = Find(name);
        return o && o->activeInHierarchy();
    }
    /// The screens' buttons each carry their label's strokes, on a plate that is not white.
    void ExpectLabelled(std::initializer_list<const char*> buttons) {
        for (const char* b : buttons) {
            SCOPED_TRACE(b);
            ASSERT_TRUE(Shown(b));
            auto [x0, y0, x1, y1] = WindowRect(b);
            const int area = (x1 - x0) * (y1 - y0);
            const int text = TextPixels(b);
            EXPECT_GT(text, 20) << "the label is drawn";
            EXPECT_LT(text, area / 2) << "on a plate, not a white block";
        }
    }
};

TEST_P(LoopWindow, AClassBoughtAMissionPlayedAndItsRewardShownBackInTheMenu) {
    if (!window) return;
    rt->LoadScene(0);
    Frames(2);

    // The loadout: the third class, bought with the store's money.
    Press("Loadout");
    Frames(2);
    for (int i = 0; i < kBoughtClass; ++i) {
        Press("Guns Right");
        Frames(2);
    }
    Press("Buy Class");
    Frames(2);
    ASSERT_EQ(game::Get(rt->prefs(), game::keys::CurrentClass), kBoughtClass) << "bought and selected";
    ASSERT_EQ(game::Get(rt->prefs(), game::keys::Money), kStartMoney - kClassPrice);
    Press("Loadout Back");
    Frames(2);

    // Single player into the lobby.
    Press("Single Player");
    Frames(2);
    ASSERT_TRUE(Shown("Start Mission"));
    Press("Start Mission");
    for (int i = 0; i < 120 && rt->scene().name() != "MissionScene"; ++i) Frames(1);
    ASSERT_EQ(rt->scene().name(), "MissionScene");
    for (int i = 0; i < 120 && !Mission().player; ++i) Frames(1);
    ASSERT_TRUE(Mission().player);
    Frames(60);  // the gun drawn
    sc::Input& input = sc::Input::Of(*rt);
    auto* local = dynamic_cast<game::Player*>(Mission().player.component());
    ASSERT_NE(local, nullptr);
    auto* gun = dynamic_cast<game::GunScript*>(local->currentGunScript.component());
    ASSERT_NE(gun, nullptr);
    if (!touch) {
        EXPECT_TRUE(input.cursorLocked()) << "nothing interactive is up: the mission has the pointer";
        EXPECT_TRUE(SDL_GetRelativeMouseMode());
    }

    // The HUD's magazine figure: rounds in the gun and in reserve, one fewer after a shot.
    sc::Text& mag = *Find("Magazines")->GetComponent<sc::Text>();
    EXPECT_EQ(mag.text, gun->AmmoText());
    const int inGun = int(gun->currentammo);
    EXPECT_EQ(mag.text, std::to_string(inGun) + " / " + std::to_string(gun->ReserveRounds()));
    const std::vector<uint8_t> before = px;
    if (touch) Press("Attack");
    else Press(sc::Vec2{960, 540});  // the locked pointer's click is the trigger
    Frames(3);
    EXPECT_EQ(mag.text, std::to_string(inGun - 1) + " / " + std::to_string(gun->ReserveRounds()));
    {
        auto [x0, y0, x1, y1] = WindowRect("Magazines");
        int changed = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
                changed += std::abs(int(before[i]) - int(px[i])) + std::abs(int(before[i + 1]) - int(px[i + 1])) > 40;
            }
        EXPECT_GT(changed, 3) << "the figure drawn changed";
    }

    // Pause: Escape on a desktop, the pause button under touch. The process goes on, the
    // world alone stops, and the pointer is the interface's.
    if (touch) Press("PauseButton");
    else Key(SDLK_ESCAPE);
    Frames(2);
    ASSERT_TRUE(Mission().pause->activeSelf()) << "the pause panel is up";
    EXPECT_FALSE(rt->quitRequested());
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
    EXPECT_FALSE(Shown("Crosshair"));
    game::ConnectionStatus& status = *rt->scene().FindObjectOfType<game::ConnectionStatus>();
    EXPECT_FALSE(status.touchRig->activeSelf()) << "no on-screen controls over the panel";
    const double paused = rt->time().time();
    const int ammo = int(gun->currentammo);
    Press(sc::Vec2{200, 200});  // beside the panel's buttons: no shot
    Frames(20);
    EXPECT_EQ(rt->time().time(), paused) << "offline, the mission's time stops";
    EXPECT_EQ(int(gun->currentammo), ammo);
    ExpectLabelled({"PauseResume", "PauseRestart", "PauseMainMenu"});
    EXPECT_GT(TextPixels("PauseTitle"), 20);
    if (touch) Press("PauseResume");
    else Key(SDLK_ESCAPE);
    Frames(2);
    EXPECT_FALSE(Mission().pause->activeSelf());
    EXPECT_GT(rt->time().time(), paused);
    EXPECT_TRUE(status.touchRig->activeSelf());
    if (!touch) {
        EXPECT_TRUE(SDL_GetRelativeMouseMode()) << "the mission has the pointer again";
    }

    // Into the vehicle and to the objective through the game's own calls.
    game::Manager& m = Mission();
    m.player->PlaceBody(sc::Vec3{0, 1.1f, -64}, sc::Quat::Euler(0, 180, 0));  // the start zone
    for (int i = 0; i < 120 && !m.gameStart; ++i) Frames(1);
    ASSERT_TRUE(m.gameStart);
    const int bags = m.BagsNeeded;
    for (int i = 0; i < bags; ++i) m.CountBag();
    for (int i = 0; i < 200 && !m.LevelFinishScreen->activeSelf(); ++i) Frames(1);
    ASSERT_TRUE(m.LevelFinishScreen->activeSelf());
    Frames(2);
    EXPECT_EQ(m.LevelFinishText->text, "Mission Complete");
    EXPECT_EQ(m.ProgressBar->text, "Intel 5/5");
    ExpectLabelled({"FinishMainMenu", "FinishRestart", "AdMoney"});
    EXPECT_GT(TextPixels("LevelFinishText"), 40);
    EXPECT_FALSE(Shown("Crosshair"));
    EXPECT_FALSE(status.touchRig->activeSelf());
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
    // The results sit on a dark backdrop: the edges of the frame show no scene.
    int dark = 0, samples = 0;
    for (int y = 0; y < h; y += 7)
        for (int x : {2, 20, 40, w - 40, w - 20, w - 3}) {
            const Rgb c = At(x, y);
            ++samples;
            dark += c.r < 40 && c.g < 40 && c.b < 40;
        }
    EXPECT_EQ(dark, samples) << "the backdrop covers the mission";

    // A real click on "Main Menu", and the menu shows the new balance.
    Press("FinishMainMenu");
    for (int i = 0; i < 120 && rt->scene().name() != "MenuScene"; ++i) Frames(1);
    ASSERT_EQ(rt->scene().name(), "MenuScene");
    Frames(2);
    const int expected = kStartMoney - kClassPrice + bags * 20 + 200;
    EXPECT_EQ(game::Get(rt->prefs(), game::keys::Money), expected);
    EXPECT_EQ(Find("Money")->GetComponent<sc::Text>()->text, std::to_string(expected) + " M");
    auto [x0, y0, x1, y1] = WindowRect("Money");
    int green = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb c = At(x, y);
            green += c.g > 180 && c.r < 140 && c.b < 160;
        }
    EXPECT_GT(green, 30) << "the balance is drawn";
}

INSTANTIATE_TEST_SUITE_P(MouseAndTouch, LoopWindow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Touch" : "Mouse"; });

}  // namespace
}  // namespace strikecell

// The menu in a real window (Xvfb and Mesa's software renderer on machines without a
// display): clicks and Escape arrive as SDL events, what the player reads is checked in
// the pixels drawn.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "client/Client.h"
#include "tests/client/GameWindow.h"
#include "client/gl/GlOutput.h"
#include "content/Content.h"
#include "content/GunRecords.h"
#include "frontend/ManagerMenu.h"
#include "frontend/StoredKeys.h"
#include "mission/Rejoin.h"
#include "platform/app/Runtime.h"
#include "platform/input/Application.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace strikecell {
namespace {

using namespace test;

// Drives the menu of scene 0 in a 960 x 540 mouse window and checks both the scene's objects and
// the drawn pixels. SetUp opens the device, stores the settings and loads the scene; the tests
// then click elements by name. Click and Escape run frames themselves, so px, w and h already hold
// the result when Mask reads them. Mask gives one flag per pixel of an element, which the tests
// count or compare whole. A test that changes a label or reloads the scene itself has to call
// Frames before it reads pixels again.
class MenuWindow : public GameWindowTest<> {
protected:
    static constexpr int kW = 960, kH = 540;

    void SetUp() override {
        OpenDevice(kW, kH, false, GameDevice(), sc::LogLevel::Error);
        // The skip or failed assertion inside OpenDevice returns only from OpenDevice. Without
        // this check SetUp would go on to use a runtime that may not exist.
        if (HasFatalFailure() || IsSkipped()) return;
        // The desktop's Escape steps back through the menu.
        sc::Application::Of(*rt).SetBackKeyRole(sc::BackKeyRole::PauseAndBack);
        game::Set(rt->prefs(), game::keys::Width, kW);
        game::Set(rt->prefs(), game::keys::Height, kH);
        game::Set(rt->prefs(), game::keys::GFXSetting, 2);
        rt->LoadScene(0);
        // These frames also set w and h, which are 0 until the first read; Click needs them to
        // turn an interface point into a window point.
        Frames(3);
    }
    void ToWindow(sc::Vec2 ui, float& x, float& y) const {
        const sc::Vec2 p = InterfaceToWindow(ui, w, h);
        x = p.x, y = p.y;
    }
    // A missing element ends only this helper: the failure is recorded, but the calling test goes
    // on with its next line.
    void Click(const char* object) {
        sc::GameObject* o = rt->scene().Find(object);
        ASSERT_NE(o, nullptr) << object << " is not shown";
        PushClick(*window, InterfaceToWindow(o->GetComponent<sc::RectTransform>()->ScreenRect()->center(), w, h));
        Frames(3);
    }
    // Press and release are pushed separately with two frames after each, so the release never
    // shares a frame with the press.
    void Escape() {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            PushKey(*window, type, SDLK_ESCAPE);
            Frames(2);
        }
    }
    /// The pixels inside an element's rectangle that pass `test`, as a mask.
    template <class Test> std::vector<bool> Mask(const char* object, Test test) {
        sc::GameObject* o = rt->scene().Find(object);
        EXPECT_TRUE(o) << object;
        if (!o) return {};
        auto r = o->GetComponent<sc::RectTransform>()->ScreenRect();
        float x0, y0, x1, y1;
        // Interface y grows upwards and window y downwards, so the minimum corner gives the bottom
        // edge y1 and the maximum corner the top edge y0. Mixed up, the loops below would find no
        // rows.
        ToWindow(r->min, x0, y1);
        ToWindow(r->max, x1, y0);
        std::vector<bool> out;
        // Clamped to the frame, so an element partly outside gives only its visible pixels and one
        // wholly outside an empty mask. The order is row by row from the top, which lets two masks
        // of the same rectangle be compared with ==.
        for (int y = std::max(0, int(y0)); y < std::min(h, int(y1)); ++y)
            for (int x = std::max(0, int(x0)); x < std::min(w, int(x1)); ++x) {
                // Four bytes a pixel, the fourth ignored: at a width of 960, pixel (10, 2) starts
                // at (2 * 960 + 10) * 4 = 7720.
                const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
                out.push_back(test(p[0], p[1], p[2]));
            }
        return out;
    }
    static int Count(const std::vector<bool>& mask) { return int(std::count(mask.begin(), mask.end(), true)); }
    static bool White(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }
};

TEST_F(MenuWindow, EscapeInTheLoadoutReturnsToTheMainMenu) {
    Click("Loadout");
    ASSERT_NE(rt->scene().Find("Class Name"), nullptr) << "the loadout opened";
    Escape();
    EXPECT_EQ(rt->scene().Find("Class Name"), nullptr) << "the loadout closed";
    ASSERT_NE(rt->scene().Find("Quick Play"), nullptr);
    EXPECT_GT(Count(Mask("Quick Play", White)), 40) << "the main menu is drawn again";
    EXPECT_EQ(rt->scene().Find("Quit Confirm"), nullptr) << "one step back, not two";
    EXPECT_FALSE(rt->quitRequested());
}

// A device started again after a drop: the menu offers its held seat, and a click takes it.
TEST_F(MenuWindow, RejoinIsOfferedOnlyWhileASeatIsHeldAndAClickGoesBackToIt) {
    // Looked up anew on each call, because the test loads the scene a second time and the button
    // of the first load must not be used after that.
    auto button = [&] {
        game::RejoinOffer* offer = rt->scene().FindObjectOfType<game::RejoinOffer>(true);
        return offer ? offer->button.get() : nullptr;
    };
    ASSERT_NE(button(), nullptr);
    EXPECT_FALSE(button()->activeInHierarchy()) << "no seat held, no offer";

    // Keep is handed no room code, so this one has to be in the store before the call; it is the
    // value the click must bring back.
    game::Set(rt->prefs(), game::keys::Code, std::string("31415"));
    game::Set(rt->prefs(), game::keys::Server, 1);
    sc::RejoinTicket ticket;
    ticket.room = 7;
    ticket.actor = 2;
    ticket.secret = sc::NewSeatSecret();
    ticket.grace = 60;
    game::Rejoin::Keep(*rt, ticket);
    game::Set(rt->prefs(), game::keys::Code, std::string("11111"));  // the menu moved on since
    rt->LoadScene(0);
    Frames(3);
    ASSERT_TRUE(button() && button()->activeInHierarchy()) << "the held seat is offered";
    EXPECT_GT(Count(Mask("Rejoin", White)), 20) << "its label is drawn";

    Click("Rejoin");
    EXPECT_EQ(game::Get(rt->prefs(), game::keys::Code), "31415") << "the held room's code is joined again";
    EXPECT_EQ(game::Get(rt->prefs(), game::keys::Offline), 0);
}

TEST_F(MenuWindow, CreateRoomShowsAFiveDigitCode) {
    Click("Multiplayer");
    Click("Create Room");
    const std::string code = game::Get(rt->prefs(), game::keys::Code);
    ASSERT_EQ(code.size(), 5u);
    EXPECT_TRUE(code[0] >= '1' && code[0] <= '4') << code;
    auto gold = [](int r, int g, int b) { return r > 200 && g > 170 && b < 120; };
    // Counted before the label is changed below, as the next frame overwrites px.
    const int shown = Count(Mask("Code", gold));
    // The same label without the digits: what the code adds is drawn.
    sc::Text* label = rt->scene().Find("Code")->GetComponent<sc::Text>();
    ASSERT_EQ(label->text, "Code: " + code);
    label->text = "Code: ";
    Frames(1);
    const int bare = Count(Mask("Code", gold));
    EXPECT_GT(bare, 20) << "the label is drawn";
    // With 100 gold pixels for the bare label, the full one needs at least 201.
    EXPECT_GT(shown, bare * 2) << "five digits after \"Code: \"";
}

TEST_F(MenuWindow, TheLoadoutShowsTheGunOfTheClassShown) {
    Click("Loadout");
    auto* menu = rt->scene().FindObjectOfType<game::ManagerMenu>();
    ASSERT_NE(menu, nullptr);
    const auto& guns = *game::content::Guns(*rt);
    Click("Guns Right");  // the second class, carrying another gun than the first
    ASSERT_EQ(menu->currentClassIndex, 1);
    const game::content::GunRecord* gun = guns.At(menu->classes[1].GunIndex);
    ASSERT_NE(gun, nullptr);
    const std::vector<bool> drawn = Mask("Gun Text", White);
    EXPECT_GT(Count(drawn), 40);
    // The drawn strokes are the record's label, and not the first class's gun.
    sc::Text* text = rt->scene().Find("Gun Text")->GetComponent<sc::Text>();
    const game::content::GunRecord* other = guns.At(menu->classes[0].GunIndex);
    // With equal labels the second round of the loop below could not draw anything different.
    ASSERT_NE(other->label, gun->label);
    // The first round writes the expected label by hand and must reproduce the mask bit for bit,
    // which shows that rewriting the text changes no pixels by itself. The second round writes the
    // first class's gun and must differ.
    for (auto [label, same] : {std::pair{gun->label, true}, std::pair{other->label, false}}) {
        SCOPED_TRACE(label);
        text->text = "Gun: " + label;
        Frames(1);
        EXPECT_EQ(Mask("Gun Text", White) == drawn, same);
    }
}

}  // namespace
}  // namespace strikecell

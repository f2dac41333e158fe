// The seat controls of the play-mode menu in a real window: single player's "Play with
// bots" count and a room host's "fill empty seats" switch, clicked with SDL mouse events;
// the store takes the choice and the window shows it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "frontend/ManagerMenu.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/ui/RectTransform.h"
#include "tests/client/GameWindow.h"

namespace strikecell {
namespace {

using namespace test;

class SeatsWindow : public GameWindowTest<> {
protected:
    static constexpr int kW = 640, kH = 360;

    void SetUp() override {
        OpenDevice(kW, kH, false, GameDevice(), sc::LogLevel::Error);
        if (HasFatalFailure() || IsSkipped()) return;
        rt->LoadScene(0);
        Frames(2);
    }
    void Click(const char* object) {
        sc::GameObject* o = rt->scene().Find(object);
        ASSERT_NE(o, nullptr) << object << " is not shown";
        PushClick(*window, InterfaceToWindow(o->GetComponent<sc::RectTransform>()->ScreenRect()->center(), w, h));
        Frames(2);
    }
    /// The bright (text) pixels inside an element's rectangle, as a mask.
    std::vector<bool> Glyphs(const char* object) {
        sc::GameObject* o = rt->scene().Find(object);
        EXPECT_NE(o, nullptr) << object;
        if (!o) return {};
        auto r = o->GetComponent<sc::RectTransform>()->ScreenRect();
        const sc::Vec2 lo = InterfaceToWindow(r->min, w, h), hi = InterfaceToWindow(r->max, w, h);
        std::vector<bool> out;
        for (int y = std::max(0, int(std::min(lo.y, hi.y))); y < std::min(h, int(std::max(lo.y, hi.y))); ++y)
            for (int x = std::max(0, int(lo.x)); x < std::min(w, int(hi.x)); ++x) {
                const Rgb p = At(x, y);
                out.push_back(p.r + p.g + p.b > 450);
            }
        return out;
    }
    static int Count(const std::vector<bool>& m) { return int(std::count(m.begin(), m.end(), true)); }
    int Stored(game::IntKey key) const { return game::Get(rt->prefs(), key); }
};

TEST_F(SeatsWindow, ClicksChooseTheBotsOfSinglePlayerAndTheFillingOfRooms) {
    // The main panel offers the switch for quick play and created rooms; it starts off.
    ASSERT_NE(rt->scene().Find("Fill Seats"), nullptr);
    EXPECT_EQ(rt->scene().Find("Bot Options"), nullptr) << "the bot count is single player's";
    const std::vector<bool> off = Glyphs("Fill Seats");
    Click("Fill Seats");
    EXPECT_EQ(Stored(game::keys::FillSeats), 1);
    const std::vector<bool> on = Glyphs("Fill Seats");
    EXPECT_GT(Count(off), 0) << "the switch is written on";
    EXPECT_NE(on, off) << "the switch reads otherwise once clicked";

    Click("Single Player");
    ASSERT_NE(rt->scene().Find("Bot Options"), nullptr);
    EXPECT_EQ(rt->scene().Find("Fill Seats"), nullptr) << "single player has no room to fill";
    const std::vector<bool> none = Glyphs("Bot Count");
    for (int i = 0; i < 4; ++i) Click("Bots Up");  // the fourth is past the squad
    EXPECT_EQ(Stored(game::keys::Bots), 3);
    const std::vector<bool> three = Glyphs("Bot Count");
    EXPECT_GT(Count(three), 0);
    EXPECT_NE(three, none) << "the count shown follows the clicks";
    Click("Bots Down");
    EXPECT_EQ(Stored(game::keys::Bots), 2);
}

}  // namespace
}  // namespace strikecell

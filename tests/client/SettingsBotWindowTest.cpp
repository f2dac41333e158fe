// The bots' difficulty on the settings screen, in a real window: a click arrives as SDL
// mouse events, the choice is stored, and the mark under the chosen level is what the
// player sees move.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "client/Client.h"
#include "tests/client/GameWindow.h"
#include "client/gl/GlOutput.h"
#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/ui/RectTransform.h"

namespace strikecell {
namespace {

using namespace test;

class SettingsBotWindow : public GameWindowTest<> {
protected:
    static constexpr int kW = 640, kH = 360;

    void Click(const char* object) {
        sc::GameObject* o = rt->scene().Find(object);
        ASSERT_NE(o, nullptr) << object << " is not shown";
        PushClick(*window, InterfaceToWindow(o->GetComponent<sc::RectTransform>()->ScreenRect()->center(), w, h));
        Frames(3);
    }
    /// The mark's green is drawn across the middle of its bar.
    bool Marked(const std::string& level) {
        sc::GameObject* o = rt->scene().Find("Bots " + level + " Mark");
        if (!o || !o->activeInHierarchy()) return false;
        const sc::Vec2 at = InterfaceToWindow(o->GetComponent<sc::RectTransform>()->ScreenRect()->center(), w, h);
        const Rgb c = At(int(at.x), int(at.y));
        return c.g > 180 && c.r < 150 && c.b < 170;
    }
};

TEST_F(SettingsBotWindow, ClickingALevelStoresItAndMovesItsMark) {
    OpenDevice(kW, kH, false, GameDevice(), sc::LogLevel::Error);
    if (!window) return;
    rt->LoadScene(0);
    Frames(3);
    Click("Settings");
    EXPECT_TRUE(Marked("Normal")) << "a first run plays normal";
    EXPECT_FALSE(Marked("Hard"));
    Click("Bots Hard");
    EXPECT_EQ(game::Get(rt->prefs(), game::keys::BotDifficulty), "hard");
    EXPECT_TRUE(Marked("Hard"));
    EXPECT_FALSE(Marked("Normal"));
    Click("Bots Easy");
    EXPECT_EQ(game::Get(rt->prefs(), game::keys::BotDifficulty), "easy");
    EXPECT_TRUE(Marked("Easy"));
    EXPECT_FALSE(Marked("Hard"));
}

}  // namespace
}  // namespace strikecell

// The phone's layout in a real window (Xvfb and Mesa's software renderer on machines
// without a display): fingers arrive as SDL finger events, and what the player sees of
// the on-screen controls is checked in the pixels of the frames drawn.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "client/Client.h"
#include "client/gl/GlOutput.h"
#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/input/TouchControls.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "player/Player.h"

namespace strikecell {
namespace {

struct Rgb {
    int r, g, b;
};

class TouchWindow : public ::testing::Test {
protected:
    static constexpr int kW = 640, kH = 360;
    std::unique_ptr<Window> window;
    std::unique_ptr<sc::Runtime> rt;
    std::unique_ptr<Client> client;
    std::vector<uint8_t> px;
    int w = 0, h = 0;

    void Open(bool touch = true) {
        WindowSettings s;
        s.touch = touch;
        s.width = kW;
        s.height = kH;
        s.vsync = false;
        std::string why;
        window = Window::Open(s, &why);
        if (!window) GTEST_SKIP() << "no display: " << why;
        rt = std::make_unique<sc::Runtime>();
        rt->log().SetMinLevel(sc::LogLevel::Warning);
        game::content::InstallServices(*rt);
        game::content::RegisterGame(*rt);
        client = Client::Install(*rt, *window, s, &why);
        ASSERT_TRUE(client) << why;
    }
    void TearDown() override {
        client.reset();
        rt.reset();
        window.reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Frame(1.0f / 60.0f);
        ASSERT_TRUE(client->output().ReadPixels(px, w, h));
    }
    /// Offline into the lobby, with the local player standing in it.
    game::Player* EnterLobby() {
        // A returning player's settings: the menu stored the look sensitivity.
        game::Set(rt->prefs(), game::keys::Offline, 1);
        game::Set(rt->prefs(), game::keys::SensX, 3.0f);
        game::Set(rt->prefs(), game::keys::SensY, 3.0f);
        rt->LoadScene(1);
        game::Player* p = nullptr;
        for (int i = 0; i < 240 && !p; ++i) {
            Frames(1);
            p = rt->scene().FindObjectOfType<game::Player>();
        }
        Frames(30);
        return p;
    }
    Rgb At(int x, int y) const {  // y from the top
        const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    /// Window pixel (y from the top) of an interface point.
    sc::Vec2 ToWindow(sc::Vec2 ui) const {
        const float scale = std::min(float(kW) / 1920.0f, float(kH) / 1080.0f);
        return {ui.x * scale + (float(kW) - 1920 * scale) / 2, float(kH) - (ui.y * scale + (float(kH) - 1080 * scale) / 2)};
    }
    sc::Vec2 Centre(const std::string& object) const {
        sc::GameObject* o = rt->scene().Find(object);
        EXPECT_TRUE(o) << object;
        return o ? o->GetComponent<sc::RectTransform>()->ScreenRect()->center() : sc::Vec2();
    }
    /// A finger event at an interface point.
    void Finger(Uint32 type, SDL_FingerID id, sc::Vec2 ui) {
        const sc::Vec2 p = ToWindow(ui);
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = p.x / float(kW);
        e.tfinger.y = p.y / float(kH);
        e.tfinger.pressure = 1;
        e.tfinger.windowID = SDL_GetWindowID(window->sdl());
        SDL_PushEvent(&e);
    }
};

TEST_F(TouchWindow, TwoFingersMoveAndLookAtOnce) {
    Open();
    if (!window) return;
    game::Player* player = EnterLobby();
    ASSERT_NE(player, nullptr);
    const sc::Vec3 start = player->body().transform().position();
    const float yaw = player->body().transform().eulerAngles().y;

    const sc::Vec2 stick = Centre("JoystickMoveMarker"), look{1500, 700};
    Finger(SDL_FINGERDOWN, 11, stick);
    Finger(SDL_FINGERDOWN, 22, look);
    for (int i = 1; i <= 40; ++i) {
        Finger(SDL_FINGERMOTION, 11, stick + sc::Vec2(0, 120));
        Finger(SDL_FINGERMOTION, 22, look + sc::Vec2(8.0f * float(i), 0));
        Frames(1);
    }
    Finger(SDL_FINGERUP, 11, stick + sc::Vec2(0, 120));
    Finger(SDL_FINGERUP, 22, look + sc::Vec2(320, 0));
    Frames(2);
    const sc::Vec3 end = player->body().transform().position();
    EXPECT_GT(sc::Vec2(end.x - start.x, end.z - start.z).magnitude(), 0.5f) << "the stick finger walked the body";
    EXPECT_GT(std::fabs(sc::Mathf::DeltaAngle(yaw, player->body().transform().eulerAngles().y)), 5.0f)
        << "the look finger turned it at the same time";
}

}  // namespace
}  // namespace strikecell

// A real window (Xvfb and Mesa's software renderer on machines without a display): what
// the player sees is checked in the pixels of the frames drawn.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <memory>

#include "client/Client.h"
#include "tests/client/GameWindow.h"
#include "client/gl/GlOutput.h"
#include "content/Content.h"
#include "content/MissionScene.h"
#include "frontend/StoredKeys.h"
#include "weapons/GunScript.h"
#include "platform/app/Runtime.h"
#include "platform/input/Application.h"
#include "platform/input/Input.h"
#include "platform/input/TouchControls.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetHub.h"
#include "platform/net/NetView.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/ImageEffect.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "mission/Manager.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"
#include "tests/player/GadgetAccess.h"

namespace strikecell {
namespace {

using namespace test;

class WindowFixture : public GameWindowTest<> {
protected:
    static constexpr int kW = 640, kH = 360;

    /// `hub`: the in-process room service the game's device joins (none: its own).
    void Open(bool game, bool touch = false, sc::NetHub* hub = nullptr) {
        if (game) return OpenDevice(kW, kH, touch, GameDevice(hub));
        OpenDevice(kW, kH, touch, [](sc::Runtime& r) {
            r.AddService<sc::Input>(r);
            r.AddService<sc::Application>(r);
            r.AddService<sc::Screen>(r);
        });
    }
    /// The highest graphics level, stored as a returning player would have it: the frame
    /// renders at the window's full size (the first run renders at half).
    void HighGraphics() {
        game::Set(rt->prefs(), game::keys::Width, kW);
        game::Set(rt->prefs(), game::keys::Height, kH);
        game::Set(rt->prefs(), game::keys::GFXSetting, 2);
    }
    /// From the menu through "Single Player" and "Start Mission" into the lobby.
    void EnterLobby() {
        rt->LoadScene(0);
        Frames(2);
        Click(rt->scene().Find("Single Player")->GetComponent<sc::RectTransform>()->ScreenRect()->center());
        Frames(2);
        ASSERT_NE(rt->scene().Find("Start Mission"), nullptr) << "single player opens the mission start";
        Click(rt->scene().Find("Start Mission")->GetComponent<sc::RectTransform>()->ScreenRect()->center());
        for (int i = 0; i < 120 && rt->scene().name() != "MissionScene"; ++i) Frames(1);
        ASSERT_EQ(rt->scene().name(), "MissionScene");
    }
    /// Pixels of the box [x0, x1) x [y0, y1) whose red and green moved by more than 12 in
    /// all since the frame `before`.
    int Changed(const std::vector<uint8_t>& before, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
                n += std::abs(int(before[i]) - int(px[i])) + std::abs(int(before[i + 1]) - int(px[i + 1])) > 12;
            }
        return n;
    }
    static bool Near(Rgb a, sc::Color c, int tol = 3) {
        return std::abs(a.r - int(std::lround(c.r * 255))) <= tol && std::abs(a.g - int(std::lround(c.g * 255))) <= tol &&
               std::abs(a.b - int(std::lround(c.b * 255))) <= tol;
    }
    // Window pixel (y from the top) of an interface point.
    void ToWindow(sc::Vec2 ui, float& x, float& y) const {
        const sc::Vec2 p = InterfaceToWindow(ui, w, h);
        x = p.x, y = p.y;
    }
    // Pixels inside an element's rectangle that are white text, and that are not.
    std::pair<int, int> Count(const std::string& object) {
        sc::GameObject* o = rt->scene().Find(object);
        EXPECT_TRUE(o) << object;
        if (!o) return {0, 0};
        auto r = o->GetComponent<sc::RectTransform>()->ScreenRect();
        float x0, y0, x1, y1;
        ToWindow(r->min, x0, y1);
        ToWindow(r->max, x1, y0);
        int text = 0, other = 0;
        for (int y = int(y0) + 3; y < int(y1) - 3; ++y)
            for (int x = int(x0) + 3; x < int(x1) - 3; ++x) {
                Rgb c = At(x, y);
                (c.r > 200 && c.g > 200 && c.b > 200 ? text : other)++;
            }
        return {text, other};
    }
    void Click(sc::Vec2 ui) { PushClick(*window, InterfaceToWindow(ui, w, h)); }
};

TEST_F(WindowFixture, TheMenuShowsItsButtonsTexts) {
    Open(true);
    rt->LoadScene(0);
    Frames(2);
    for (const char* name : {"Quick Play", "Single Player", "Multiplayer", "Loadout", "Settings", "Title",
                             "Region Label"}) {
        auto [text, other] = Count(name);
        EXPECT_GT(text, 40) << name << ": the label's strokes are there";
        EXPECT_GT(other, text) << name << ": on a panel, not a white block";
    }
    // The balances: money in green, gold in yellow.
    auto tinted = [&](const char* name, auto test) {
        // Works like Count, but the caller chooses the colour test and the rectangle is taken
        // without a margin.
        auto r = rt->scene().Find(name)->GetComponent<sc::RectTransform>()->ScreenRect();
        float x0, y0, x1, y1;
        ToWindow(r->min, x0, y1);
        ToWindow(r->max, x1, y0);
        int n = 0;
        for (int y = int(y0); y < int(y1); ++y)
            for (int x = int(x0); x < int(x1); ++x) n += test(At(x, y));
        return n;
    };
    EXPECT_GT(tinted("Money", [](Rgb c) { return c.g > 180 && c.r < 140 && c.b < 160; }), 30) << "0 M in green";
    EXPECT_GT(tinted("Gold", [](Rgb c) { return c.r > 200 && c.g > 170 && c.b < 100; }), 30) << "0 G in yellow";

    // The loadout: the class, its gun and health, the buy or selected line, the scope.
    auto r = rt->scene().Find("Loadout")->GetComponent<sc::RectTransform>()->ScreenRect();
    // The loadout is part of the same scene, so a click and two frames are enough to reach it.
    Click(r->center());
    Frames(2);
    ASSERT_NE(rt->scene().Find("Class Name"), nullptr) << "the loadout screen opened";
    for (const char* name : {"Gun Text", "Ability1", "Scope Name", "Loadout Back"})
        EXPECT_GT(Count(name).first, 30) << name;
    EXPECT_GT(tinted("Class Selected", [](Rgb c) { return c.g > 180 && c.r < 140; }), 30) << "class 0 is owned";
    EXPECT_GT(tinted("Class Name", [](Rgb c) { return c.b > 200 && c.r < 180; }), 30) << "the class name";
}

TEST_F(WindowFixture, AnAdvertOfferSlidesInWithItsTextAndSlidesOutOnClose) {
    Open(true);
    rt->LoadScene(0);
    Frames(2);
    auto shownText = [&] {  // white text strokes inside the popup's resting rectangle
        float x0, y0, x1, y1;
        // The region is fixed in interface points, not taken from the popup, because the popup
        // moves. At 640 × 360 it covers columns 186 to 452 and rows 133 to 165; the first corner
        // is the lower one, so the rows run from y1 to y0.
        ToWindow({1920 / 2 - 400, 1080 / 2 + 40}, x0, y0);
        ToWindow({1920 / 2 + 400, 1080 / 2 + 140}, x1, y1);
        int n = 0;
        for (int y = int(y1); y < int(y0); ++y)
            for (int x = int(x0); x < int(x1); ++x) {
                Rgb c = At(x, y);
                n += c.r > 200 && c.g > 200 && c.b > 200;
            }
        return n;
    };
    // The menu behind may have white strokes here too, so the later counts are compared with this
    // one.
    const int before = shownText();
    Click(rt->scene().Find("Free Gold")->GetComponent<sc::RectTransform>()->ScreenRect()->center());
    // Half a second for the slide to finish; the pixels are read after the last of these frames.
    Frames(30);
    EXPECT_GT(shownText(), before + 40) << "\"Watch Ad for 10 G\" is on screen";
    Click(rt->scene().Find("Ad No")->GetComponent<sc::RectTransform>()->ScreenRect()->center());
    Frames(30);
    EXPECT_LE(shownText(), before + 5) << "the popup left the screen";
}

TEST_F(WindowFixture, AClickOnSinglePlayerReachesTheLobbyUnderItsSky) {
    Open(true);
    HighGraphics();
    EnterLobby();
    Frames(30);
    const sc::DrawList& list = sc::Rendering::Of(*rt).lastList();
    ASSERT_TRUE(list.mainCamera()) << "the lobby is seen through the player's camera";
    // A scene may have a sky of its own; otherwise the camera's background fills the empty part of
    // the view.
    sc::Color sky = list.hasSky ? list.sky : list.mainCamera()->background;
    int skyPixels = 0, samples = 0;
    // Six rows across the left three quarters, sampled at every seventh column. At 640 wide that
    // is 6 * 69 = 414 samples, and each of them must match.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < w * 3 / 4; x += 7, ++samples) skyPixels += Near(At(x, y), sky);
    EXPECT_EQ(skyPixels, samples) << "the top rows are the sky";
    ASSERT_FALSE(list.labels.empty());
    int board = 0;
    // Searches the second quarter from the top, in the middle half of the width, for pixels bright
    // in red and green.
    for (int y = h / 4; y < h / 2; ++y)
        for (int x = w / 4; x < w * 3 / 4; ++x) board += At(x, y).r > 200 && At(x, y).g > 200;
    EXPECT_GT(board, 200) << "the lobby boards are drawn";
}

// F3, pressed as a key: the overlay shows the frame's own simulation time (a fraction of the
// frame) and the room's round trip as measured, never "n/a"; F3 again hides it.
TEST_F(WindowFixture, F3ShowsTheSimulationTimeAndTheRoundTrip) {
    sc::NetHub hub{sc::NetHubSettings::Accepting({})};
    Open(true, false, &hub);
    EnterLobby();
    Frames(30);
    auto press = [&](SDL_Keycode key) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) PushKey(*window, type, key);
    };
    press(SDLK_F3);
    Frames(3);
    const std::vector<std::string>& lines = client->output().overlay;
    ASSERT_GE(lines.size(), 4u);
    float sim = -1, draw = -1;
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "simulation %f ms  drawing %f ms", &sim, &draw), 2) << lines[1];
    EXPECT_GT(sim, 0.0f);
    EXPECT_LT(sim, 1000.0f / 5) << "the simulation alone, not the whole frame";
    EXPECT_NE(lines[3].find("round trip none"), std::string::npos) << lines[3] << ": an offline room has no wire";
    EXPECT_EQ(lines[3].find("n/a"), std::string::npos) << lines[3];
    press(SDLK_F3);
    Frames(2);
    EXPECT_TRUE(client->output().overlay.empty());
}

TEST_F(WindowFixture, UnderTouchTheOnScreenControlsAreDrawnWhereTheyRest) {
    // The same lobby frame with and without the phone's controls: every control's resting
    // place changes colour under --touch, and nothing else does much.
    std::vector<std::vector<Rgb>> samples;
    std::vector<sc::Vec2> centres;
    for (bool touch : {false, true}) {
        Open(true, touch);
        if (!window) return;
        sc::Runtime& r = *rt;
        EnterLobby();
        Frames(30);
        if (centres.empty())
            for (sc::TouchControl* c : sc::Registry<sc::TouchControl>::Of(r.scene()).items())
                if (auto* rect = c->GetComponent<sc::RectTransform>();
                    rect && c->usable() && !dynamic_cast<sc::TouchLookArea*>(c)) {  // drawn only while touched
                    auto corners = rect->GetWorldCorners();
                    // On the control's rim, clear of the icon the HUD may show under it.
                    centres.push_back({corners[0].x + (corners[2].x - corners[0].x) * 0.97f,
                                       (corners[0].y + corners[2].y) / 2});
                }
        std::vector<Rgb> at;
        for (sc::Vec2 c : centres) {
            float x, y;
            ToWindow(c, x, y);
            at.push_back(At(std::clamp(int(x), 0, w - 1), std::clamp(int(y), 0, h - 1)));
        }
        samples.push_back(at);
        TearDown();
    }
    ASSERT_GE(centres.size(), 4u) << "the stick and the buttons";
    for (size_t i = 0; i < centres.size(); ++i) {
        SCOPED_TRACE(i);
        const Rgb a = samples[0][i], b = samples[1][i];
        // A translucent disc cannot lighten what is already white (the HUD's ability icons).
        const bool white = a.r > 240 && a.g > 240 && a.b > 240;
        EXPECT_TRUE(white || std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24)
            << "each control is drawn at its resting place";
    }
}

TEST_F(WindowFixture, TheHealthTextAndTheGadgetCountShow) {
    Open(true);
    HighGraphics();
    EnterLobby();
    Frames(30);
    auto* player = rt->scene().FindObjectOfType<game::Player>();
    ASSERT_TRUE(player);
    auto [text, other] = Count("HealthText");
    EXPECT_GT(text, 40) << "the health figure is drawn";
    // The first class carries two grenades: the count under the first ability button; the
    // second, with nothing bound, shows none.
    ASSERT_EQ(game::test::Gadget<game::GrenadeThrow>(*player).amount, 2);
    EXPECT_EQ(rt->scene().Find("Ability1Stock")->GetComponent<sc::Text>()->text, "2");
    EXPECT_GT(Count("Ability1Stock").first, 6) << "the count is drawn";
    EXPECT_EQ(Count("Ability2Stock").first, 0) << "no gadget, no count";

    // What a hit shows is the feedback window test's; here the figure follows it.
    player->TakeDamage(40);
    Frames(2);
    EXPECT_EQ(rt->scene().FindWithTag("canvas_hp")->GetComponent<sc::Text>()->text, std::to_string(player->health));
}

// The lobby as a person arriving sees it: a floor under the boards, in the floor's colour.
TEST_F(WindowFixture, TheLobbyShowsItsFloorInTheLowerHalf) {
    Open(true);
    // With this set, scene 1 can be loaded directly, without going through the menu or a room
    // service.
    Set(rt->prefs(), game::keys::Offline, 1);
    rt->LoadScene(1);
    Frames(60);
    ASSERT_TRUE(sc::Rendering::Of(*rt).lastList().mainCamera()) << "seen through the player's camera";
    const sc::Color floor = game::content::kLobbyFloorColor;
    int floorPixels = 0, samples = 0;
    for (int y = h / 2 + 4; y < h; y += 5)
        for (int x = 0; x < w; x += 7, ++samples) {
            // Light scales the three channels together, so green / red and blue / red stay those
            // of the material. Pixels with little red are left out first: their ratios would be
            // coarse, and red may be zero.
            const Rgb c = At(x, y);
            // Lit, so darker or brighter, but in the material's proportions.
            floorPixels += c.r > 30 && std::fabs(double(c.g) / c.r - floor.g / floor.r) < 0.06 &&
                           std::fabs(double(c.b) / c.r - floor.b / floor.r) < 0.06;
        }
    EXPECT_GT(floorPixels, samples / 2) << floorPixels << " of " << samples << " samples";
}

TEST_F(WindowFixture, TheClassGunIsDrawnInTheLowerRightOfTheFirstPersonView) {
    Open(true);
    Set(rt->prefs(), game::keys::Offline, 1);
    rt->LoadScene(1);
    // The gun appears some frames after the scene, so it is waited for, up to 2 s.
    for (int i = 0; i < 120 && !rt->scene().FindObjectOfType<game::GunScript>(); ++i) Frames(1);
    game::GunScript* gun = rt->scene().FindObjectOfType<game::GunScript>();
    ASSERT_NE(gun, nullptr) << "the local player carries its class's gun";
    Frames(40);  // drawn
    const std::vector<uint8_t> shown = px;
    // Hiding just the gun's renderers and drawing one more frame leaves little else to differ, so
    // the changed pixels outline the gun.
    for (auto& r : gun->rend2) r->SetEnabled(false);
    Frames(1);
    // Where the frames differ is where the gun is.
    auto changed = [&](int x0, int y0, int x1, int y1) { return Changed(shown, x0, y0, x1, y1); };
    const int lowerRight = changed(w / 2, h / 2, w, h);
    // A hundredth of the frame, 2304 pixels at 640 × 360. The opposite quarter may change by less
    // than a tenth of what is found here, which allows for small movements elsewhere.
    EXPECT_GT(lowerRight, w * h / 100) << "the gun covers part of the lower right";
    EXPECT_LT(changed(0, 0, w / 2, h / 2), lowerRight / 10) << "and stays out of the upper left";
}

TEST_F(WindowFixture, AnotherPlayersBodyIsDrawnWhereItStandsInTheWorld) {
    // Two devices in one room of an in-process service: this window's and a second one
    // without a window, whose body stands in front of this player's camera.
    const std::string net = R"({"net": {"applications": {"second": "app"}, "defaultApplication": "second"}})";
    // Must exist before both runtimes and outlive them, since both are given its address.
    sc::NetHub hub{sc::NetHubSettings::Accepting({"app"})};
    Open(true, false, &hub);
    // Without a window Open has made no runtime, and its skip does not end this test.
    if (!rt) return;
    sc::RuntimeSettings settings;
    settings.name = "other";
    auto other = std::make_unique<sc::Runtime>(settings);
    other->log().SetMinLevel(sc::LogLevel::Error);
    game::content::InstallServices(*other, &hub);
    game::content::RegisterGame(*other);
    for (sc::Runtime* d : {rt.get(), other.get()}) {
        // Both devices get the same application and the same room code, so that they meet in one
        // room.
        d->config().LoadText(net, d->log());
        game::Set(d->prefs(), game::keys::Code, "11111");
    }
    HighGraphics();
    rt->LoadScene(1);
    // This device opens the room, the other joins it.
    for (int i = 0; i < 120 && !rt->GetService<sc::NetClient>()->InRoom(); ++i) Frames(1);
    ASSERT_TRUE(rt->GetService<sc::NetClient>()->InRoom());
    // Loaded only once the first device is in the room, so that this one finds a room to join.
    other->LoadScene(1);
    auto both = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // The two devices take turns frame by frame, so messages pass between them through the
            // hub as the loop runs. Running just one would leave the other's side unanswered.
            other->Frame(1.0f / 60.0f);
            Frames(1);
        }
    };
    auto localPlayer = [](sc::Runtime& d) -> game::Player* {
        game::Manager* m = d.scene().FindObjectOfType<game::Manager>();
        // Null until the manager exists and has its player, so callers keep stepping until both
        // devices have one.
        return m ? dynamic_cast<game::Player*>(m->player.component()) : nullptr;
    };
    game::PlayerGFX* copy = nullptr;
    // Up to 300 frames for both players to appear and for the other's body to reach this scene.
    // That body is recognised by its network view not belonging to this device.
    for (int i = 0; i < 300 && !copy; ++i) {
        both(1);
        if (!localPlayer(*rt) || !localPlayer(*other)) continue;
        for (game::PlayerGFX* g : rt->scene().FindObjectsOfType<game::PlayerGFX>())
            if (!g->GetComponent<sc::NetView>()->IsMine()) copy = g;
    }
    ASSERT_NE(copy, nullptr) << "the other device's body reached this one";
    game::Player& me = *localPlayer(*rt);
    const sc::Transform& eye = me.cam->transform();
    // The view direction without its height, so that looking up or down does not lift the body off
    // the floor or sink it.
    const sc::Vec3 ahead = sc::Vec3(eye.forward().x, 0, eye.forward().z).normalized();
    const sc::Vec3 spot = sc::Vec3(eye.position().x, me.body().transform().position().y, eye.position().z) + ahead * 3;
    // The owner moves its body and the network carries the place here; the body is turned to face
    // this player's camera.
    localPlayer(*other)->PlaceBody(spot, sc::Quat::LookRotation(-ahead, {0, 1, 0}));
    // Gives the new place time to travel and the copy time to settle there.
    both(40);
    ASSERT_LT((copy->transform().position() - spot).magnitude(), 0.2f) << "the body stands where its owner put it";
    ASSERT_TRUE(copy->GFXMesh->activeInHierarchy()) << "other peers see the third-person model";

    const std::vector<uint8_t> shown = px;
    // Hides the model on this device alone, so the frames differ where the body was drawn.
    copy->GFXMesh->SetActive(false);
    both(1);
    // Where the frames differ is where the body is: a standing figure in the middle.
    auto changed = [&](int x0, int y0, int x1, int y1) { return Changed(shown, x0, y0, x1, y1); };
    // The middle fifth of the width and the middle half of the height, 128 × 180 pixels at 640 ×
    // 360. More than 2304 of these 23040 must change.
    const int middle = changed(w * 2 / 5, h / 4, w * 3 / 5, h * 3 / 4);
    EXPECT_GT(middle, w * h / 100) << "the body covers the middle of the view";
    EXPECT_LT(changed(0, 0, w / 5, h), middle / 10) << "and not the left edge";
    // The room service goes last.
    client.reset();
    // The hub is local to this test and is gone before TearDown runs, so the runtimes using it are
    // released here. The window is left to TearDown.
    rt.reset();
    other.reset();
}

// Borrowed pointers into the runtime's scene, valid as long as the scene keeps the objects.
struct Stage {
    sc::Camera* camera;
    sc::MeshRenderer* box;
};

// Needs no game content. The camera stays at the origin and looks along positive z, so a box at z
// = 4 is in front of it; the turn of 30 degrees brings a second side into view.
Stage BuildStage(sc::Runtime& rt) {
    sc::Scene& s = rt.scene();
    auto& eye = s.CreateObject("Eye");
    eye.SetTag("MainCamera");
    auto& cam = eye.AddComponent<sc::Camera>();
    cam.backgroundColor = sc::Color(0.1f, 0.2f, 0.3f);
    auto& boxObject = s.CreateObject("Box");
    boxObject.transform().localPosition = {0, 0, 4};
    boxObject.transform().localRotation = sc::Quat::Euler(0, 30, 0);
    auto& box = boxObject.AddComponent<sc::MeshRenderer>();
    box.primitive = sc::PrimitiveType::Cube;
    box.material().color = sc::Color(0.8f, 0.3f, 0.1f);
    return {&cam, &box};
}

TEST_F(WindowFixture, ABoxInFrontOfTheCameraCoversTheCentreInItsColour) {
    Open(false);
    Stage st = BuildStage(*rt);
    Frames(1);
    Rgb c = At(w / 2, h / 2);
    // Lit, so darker or brighter, but in the material's proportions.
    ASSERT_GT(c.r, 60);
    // Proportions are compared because the light is not known: 0.3 / 0.8 = 0.375 and 0.1 / 0.8 =
    // 0.125 hold at any brightness.
    EXPECT_NEAR(double(c.g) / c.r, 0.3 / 0.8, 0.06);
    EXPECT_NEAR(double(c.b) / c.r, 0.1 / 0.8, 0.06);
    EXPECT_TRUE(Near(At(4, 4), st.camera->backgroundColor)) << "around it, the camera's background";

    // The same distance the other way. The centre must then show the background, where a
    // projection that ignored the sign of the depth would still draw the box.
    st.box->transform().localPosition = {0, 0, -4};
    Frames(1);
    EXPECT_TRUE(Near(At(w / 2, h / 2), st.camera->backgroundColor)) << "behind the camera it is not drawn";
}

TEST_F(WindowFixture, AFlashWhitesOutTheFrame) {
    Open(false);
    Stage st = BuildStage(*rt);
    auto& fx = st.camera->gameObject().AddComponent<sc::ImageEffect>();
    // Opaque white, so the effect must cover the box and the background alike.
    fx.material = std::make_shared<sc::Material>(sc::effects::Flash, sc::Color::white());
    Frames(1);
    int white = 0, samples = 0;
    for (int y = 0; y < h; y += 9)
        for (int x = 0; x < w; x += 9, ++samples) white += At(x, y).r >= 250 && At(x, y).g >= 250 && At(x, y).b >= 250;
    EXPECT_EQ(white, samples);

    // The colour's alpha is the strength of the flash. The effect stays attached, and at 0 it must
    // let the picture through unchanged enough for the box to show red at the centre again.
    fx.material->color.a = 0;  // faded out: the scene again
    Frames(1);
    EXPECT_GT(At(w / 2, h / 2).r, At(w / 2, h / 2).b + 40);
}

TEST_F(WindowFixture, ClosingTheWindowQuitsThroughTheApplication) {
    Open(false);
    SDL_Event e{};
    e.type = SDL_QUIT;
    // Goes through the same queue as a real close request. The next frame picks it up and marks
    // the runtime as asked to quit, leaving the end of the loop to whoever runs the frames.
    SDL_PushEvent(&e);
    Frames(1);
    EXPECT_TRUE(rt->quitRequested());
}

}  // namespace
}  // namespace strikecell

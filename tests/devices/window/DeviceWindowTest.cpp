// A real window (Xvfb and Mesa's software renderer on machines without a display): while
// the owner looks through a drone, the window shows what the drone's camera sees.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/Client.h"
#include "client/gl/GlOutput.h"
#include "common/Gadgets.h"
#include "common/Layers.h"
#include "content/Content.h"
#include "platform/app/Runtime.h"
#include "platform/input/Application.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace strikecell {
namespace {

// Opens a real window, runs the client on it and reads the rendered pixels back to see whose view
// is on screen. SetUp() builds the window, then the runtime, then the client that joins them;
// Frames() steps the game and refreshes the pixel copy, which Centre() samples. The test sets a
// red box before the player and a green one before the drone, so the centre colour names the
// camera in use.
struct Rgb {
    int r, g, b;
};

class DroneWindow : public ::testing::Test {
protected:
    std::unique_ptr<Window> window;
    std::unique_ptr<sc::Runtime> rt;
    std::unique_ptr<Client> client;
    std::vector<uint8_t> px;
    int w = 0, h = 0;

    void SetUp() override {
        WindowSettings s;
        s.width = 640;
        s.height = 360;
        s.vsync = false;
        std::string why;
        window = Window::Open(s, &why);
        // Skipping here keeps the test body from running, but TearDown() still runs, and resetting
        // the empty pointers does nothing.
        if (!window) GTEST_SKIP() << "no display: " << why;
        rt = std::make_unique<sc::Runtime>();
        rt->log().SetMinLevel(sc::LogLevel::Warning);
        rt->AddService<sc::Input>(*rt);
        rt->AddService<sc::Application>(*rt);
        rt->AddService<sc::Screen>(*rt);
        client = Client::Install(*rt, *window, s, &why);
        ASSERT_TRUE(client) << why;
        game::content::RegisterDeviceTemplates(*rt);
        game::layers::Setup(rt->scene());
    }
    void TearDown() override {
        // The client was installed on both the runtime and the window, so it goes first and the
        // window last.
        client.reset();
        rt.reset();
        window.reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Frame(1.0f / 60.0f);
        ASSERT_TRUE(client->output().ReadPixels(px, w, h));
    }
    Rgb Centre() const {
        // Four bytes a pixel, the fourth left out. At 640 by 360 the index is (180 * 640 + 320) *
        // 4 = 462080. Frames() must have run first, or `px` is empty.
        const uint8_t* p = &px[(size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4];
        return {p[0], p[1], p[2]};
    }
    void Box(sc::Vec3 at, sc::Color color) {
        auto& o = rt->scene().CreateObject("Box");
        o.transform().localPosition = at;
        o.transform().localScale = {3, 3, 3};
        auto& mesh = o.AddComponent<sc::MeshRenderer>();
        mesh.primitive = sc::PrimitiveType::Cube;
        mesh.material().color = color;
    }
};

TEST_F(DroneWindow, LookingThroughADroneShowsWhatItFacesAndLeavingShowsThePlayersViewAgain) {
    auto& eye = rt->scene().CreateObject("Main Camera");
    eye.SetTag("MainCamera");
    eye.AddComponent<sc::Camera>();
    Box({0, 0, 6}, sc::Color(0.8f, 0.1f, 0.1f));     // ahead of the player: red
    Box({20, 0, -6}, sc::Color(0.1f, 0.8f, 0.1f));   // ahead of the drone: green
    // Turned by 180 degrees the drone faces -z, towards the green box, while the player's camera
    // faces +z towards the red one.
    sc::GameObject* drone = rt->scene().Instantiate("Gadgets/Drone", {20, -0.1f, 0}, sc::Quat::Euler(0, 180, 0));
    ASSERT_NE(drone, nullptr);
    // Keeps the drone from sinking away from its box while the frames run.
    drone->GetComponent<sc::Rigidbody>()->useGravity = false;
    game::RemoteDevice& device = *drone->GetComponent<game::RemoteDevice>();

    Frames(2);
    // The boxes' red and green differ by 0.7, about 178 of 255 before shading; a margin of 40
    // leaves room for lighting and for differences between renderers.
    EXPECT_GT(Centre().r, Centre().g + 40) << "the player's own view";
    device.SetViewActive(true);
    Frames(2);
    EXPECT_GT(Centre().g, Centre().r + 40) << "the drone's view";
    device.SetViewActive(false);
    Frames(2);
    EXPECT_GT(Centre().r, Centre().g + 40) << "the player's view again";
}

}  // namespace
}  // namespace strikecell

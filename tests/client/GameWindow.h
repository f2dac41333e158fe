#pragma once
// The window tests' device: a real window, a runtime and the client drawing into it, and
// the frames read back as pixels. A fixture derives from GameWindowTest<> (or
// GameWindowTest<::testing::TestWithParam<P>>) and opens the device in SetUp or in a test.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/Client.h"
#include "client/gl/GlOutput.h"
#include "client/sdl/Desktop.h"
#include "content/Content.h"
#include "platform/app/Runtime.h"
#include "platform/core/Log.h"
#include "tests/client/WindowKit.h"

namespace strikecell::test {

/// The game's services and scenes, its network client joining `hub` when given.
inline std::function<void(sc::Runtime&)> GameDevice(sc::NetHub* hub = nullptr) {
    return [hub](sc::Runtime& rt) {
        game::content::InstallServices(rt, hub);
        game::content::RegisterGame(rt);
    };
}

template <class Base = ::testing::Test>
class GameWindowTest : public Base {
protected:
    std::unique_ptr<Window> window;
    std::unique_ptr<sc::Runtime> rt;
    std::unique_ptr<Client> client;
    std::vector<uint8_t> px;
    int w = 0, h = 0;

    /// Opens a `width` x `height` window (a touch device's when `touch`) and a device whose
    /// services `install` adds; skips the test when there is no display.
    void OpenDevice(int width, int height, bool touch, const std::function<void(sc::Runtime&)>& install,
                    sc::LogLevel level = sc::LogLevel::Warning) {
        WindowSettings s;
        s.touch = touch;
        s.width = width;
        s.height = height;
        s.vsync = false;
        std::string why;
        window = Window::Open(s, &why);
        if (!window) GTEST_SKIP() << "no display: " << why;
        rt = std::make_unique<sc::Runtime>();
        rt->log().SetMinLevel(level);
        install(*rt);
        client = Client::Install(*rt, *window, s, &why);
        ASSERT_TRUE(client) << why;
    }
    void TearDown() override {
        client.reset();
        rt.reset();
        window.reset();
    }
    /// Runs `n` frames of 1/60 s and reads the last one's pixels.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Frame(1.0f / 60.0f);
        ASSERT_TRUE(client->output().ReadPixels(px, w, h));
    }
    Rgb At(int x, int y) const { return PixelAt(px, w, h, x, y); }  // y from the top
};

}  // namespace strikecell::test

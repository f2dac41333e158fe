/*
 * Tests the application object that belongs to a runtime: focus changes, opening addresses and
 * quitting. Focus changes are queued by SetFocus and delivered to listening components by the next
 * frame, so the tests look both before and after a frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/app/Runtime.h"
#include "platform/input/Application.h"
#include "platform/scene/Scene.h"

namespace sc {
namespace {

class FocusListener : public Component, public AppCallbacks {
    SC_COMPONENT(FocusListener)
public:
    std::vector<bool> heard;
    void OnApplicationFocus(bool focus) override { heard.push_back(focus); }
};

TEST(Application, FocusChangesReachActiveComponentsAtTheNextFrameNotInsideTheCall) {
    Runtime rt;
    auto& app = Application::Of(rt);
    auto& on = rt.scene().CreateObject("on").AddComponent<FocusListener>();
    auto& hiddenObject = rt.scene().CreateObject("hidden");
    auto& hidden = hiddenObject.AddComponent<FocusListener>();
    // One listener sits on an inactive object and the other, below, is itself disabled: two
    // separate ways of being left out.
    hiddenObject.SetActive(false);
    auto& disabled = rt.scene().CreateObject("disabled").AddComponent<FocusListener>();
    disabled.SetEnabled(false);

    app.SetFocus(false);
    app.SetFocus(true);
    app.SetFocus(true);  // no change: nothing more to tell
    EXPECT_TRUE(on.heard.empty());
    rt.Frame(1.0f / 60);
    // Both changes arrive, in order, although the focus ended where it began.
    EXPECT_EQ(on.heard, (std::vector<bool>{false, true}));
    EXPECT_TRUE(hidden.heard.empty());
    EXPECT_TRUE(disabled.heard.empty());
    rt.Frame(1.0f / 60);
    // Still two: the queue was emptied by the first delivery.
    EXPECT_EQ(on.heard.size(), 2u);
}

TEST(Application, OpenUrlIsLoggedAndHandedToTheOpener) {
    Runtime rt;
    auto& app = Application::Of(rt);
    std::vector<std::string> opened;
    app.SetUrlOpener([&](const std::string& u) { opened.push_back(u); });
    rt.log().StartCapture();
    app.OpenURL("https://example.org/channel");
    app.OpenURL("");
    EXPECT_TRUE(rt.log().Contains("open url https://example.org/channel", LogLevel::Info));
    EXPECT_TRUE(rt.log().Contains("empty address", LogLevel::Warning));
    // The empty address is warned about but neither handed on nor recorded.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/channel"}));
    EXPECT_EQ(app.openedUrls(), opened);
}

TEST(Application, QuitStopsTheRuntime) {
    Runtime rt;
    Application::Of(rt).Quit();
    EXPECT_TRUE(rt.quitRequested());
    // Asks for five frames after the quit; none may run, so the count stays at 0.
    rt.Run(5);
    EXPECT_EQ(rt.time().frameCount(), 0u);
}

}  // namespace
}  // namespace sc

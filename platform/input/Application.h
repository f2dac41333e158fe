#pragma once
// Application services of a device: quitting, opening an outside address, and the
// application's focus. The back key is read from Input (Input::backKeyDown()); the log
// is runtime.log().
#include <functional>
#include <string>
#include <vector>

#include "platform/app/Service.h"

namespace sc {

class Runtime;

/// Application notices for components: a component that also derives from this is called
/// when it is active and enabled in the active scene, on the game thread, in the
/// Application service's BeginFrame (between frames).
class AppCallbacks {
public:
    virtual ~AppCallbacks() = default;
    /// The application gained (true) or lost (false) the focus.
    virtual void OnApplicationFocus(bool hasFocus) {}
};

/// What the back key means on this device. A phone's system back button quits (the
/// default); a desktop's Escape pauses a mission and steps back through the menus, and the
/// menus ask before quitting.
enum class BackKeyRole { Quit, PauseAndBack };

class Application : public Service {
public:
    explicit Application(Runtime& runtime);
    /// The device's Application service, added when there is none yet.
    static Application& Of(Runtime& runtime);

    /// Ends the application: logs "application quit" and asks the runtime to stop
    /// (Runtime::quitRequested()).
    void Quit();

    /// Opens an outside address in the browser or store. Logged as "open url <address>"
    /// and kept in openedUrls(); handed to the opener when one is set (the desktop
    /// client). An empty address is logged as a warning and not opened.
    void OpenURL(const std::string& url);
    using UrlOpener = std::function<void(const std::string&)>;
    void SetUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }
    const std::vector<std::string>& openedUrls() const { return urls_; }

    /// Reported by the platform (window, script) at any time; components hear of a change
    /// at the next BeginFrame. Setting the focus it already has does nothing.
    void SetFocus(bool hasFocus);
    bool hasFocus() const { return focus_; }

    /// Set by the platform before the first scene loads (the desktop client: PauseAndBack).
    void SetBackKeyRole(BackKeyRole role) { backKeyRole_ = role; }
    BackKeyRole backKeyRole() const { return backKeyRole_; }

    void BeginFrame() override;

private:
    Runtime& runtime_;
    UrlOpener opener_;
    std::vector<std::string> urls_;
    bool focus_ = true;
    BackKeyRole backKeyRole_ = BackKeyRole::Quit;
    std::vector<bool> pendingFocus_;
};

}  // namespace sc

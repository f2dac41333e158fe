/*
 * Handles quitting, opening addresses and focus changes for one runtime. SetFocus updates the flag
 * at once but queues the notice, and BeginFrame delivers queued notices in order to active
 * components.
 */
#include "platform/input/Application.h"

#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"

namespace sc {

Application::Application(Runtime& runtime) : runtime_(runtime) {}

Application& Application::Of(Runtime& runtime) {
    if (auto* a = runtime.GetService<Application>()) return *a;
    return runtime.AddService<Application>(runtime);
}

void Application::Quit() {
    runtime_.log().Info("application quit");
    runtime_.Quit();
}

void Application::OpenURL(const std::string& url) {
    if (url.empty()) {
        runtime_.log().Warning("OpenURL: empty address; set the link in the configuration");
        return;
    }
    runtime_.log().Info("open url " + url);
    urls_.push_back(url);
    if (opener_) opener_(url);
}

void Application::SetFocus(bool hasFocus) {
    if (hasFocus == focus_) return;
    focus_ = hasFocus;
    // Losing and regaining focus between frames queues both changes, so components hear false and
    // then true.
    pendingFocus_.push_back(hasFocus);
}

void Application::BeginFrame() {
    if (pendingFocus_.empty()) return;
    std::vector<bool> changes;
    // Swapping first means a SetFocus call made inside a callback waits for the next BeginFrame
    // instead of growing the list being walked.
    changes.swap(pendingFocus_);
    for (bool focus : changes) {
        for (AppCallbacks* cb : runtime_.scene().FindObjectsOfType<AppCallbacks>()) {
            auto* c = dynamic_cast<Component*>(cb);
            if (c && c->isActiveAndEnabled()) cb->OnApplicationFocus(focus);
        }
    }
}

}  // namespace sc

/*
 * Holds the rendering and native sizes of a device and renders a scene's cameras. Sizes must be at
 * least 1 before they are stored, which keeps aspect() from dividing by zero. A change of native
 * size runs through SetResolution(), so changes are counted in one place.
 */
#include "platform/render/Screen.h"

#include <string>

#include "platform/app/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"

namespace sc {

Screen::Screen(Runtime& runtime) : runtime_(runtime) {
    int w = runtime.config().GetInt("screen.width", 1920);
    int h = runtime.config().GetInt("screen.height", 1080);
    // The pair is taken or refused as a whole: 800 x 0 leaves all four fields at their 1920 x 1080
    // initial values.
    if (w >= 1 && h >= 1) {
        width_ = nativeWidth_ = w;
        height_ = nativeHeight_ = h;
    } else {
        runtime.log().Warning("Screen: configured size " + std::to_string(w) + " x " + std::to_string(h) +
                              " is not a size; using 1920 x 1080");
    }
}

Screen& Screen::Of(Runtime& runtime) {
    if (auto* s = runtime.GetService<Screen>()) return *s;
    return runtime.AddService<Screen>(runtime);
}

void Screen::SetResolution(int width, int height, bool fullScreen) {
    if (width < 1 || height < 1) {
        runtime_.log().Warning("Screen.SetResolution(" + std::to_string(width) + ", " + std::to_string(height) +
                               "): not a size; resolution unchanged");
        return;
    }
    // Compared before the fields are overwritten. Switching fullScreen alone, or setting the same
    // size again, does not count as a change.
    if (width != width_ || height != height_) ++changes_;
    width_ = width;
    height_ = height;
    fullScreen_ = fullScreen;
}

void Screen::SetNativeSize(int width, int height) {
    if (width < 1 || height < 1) {
        runtime_.log().Warning("Screen.SetNativeSize(" + std::to_string(width) + ", " + std::to_string(height) +
                               "): not a size; ignored");
        return;
    }
    nativeWidth_ = width;
    nativeHeight_ = height;
    // The current flag is passed on because the parameter's default of true would make a windowed
    // screen full-screen.
    SetResolution(width, height, fullScreen_);
}

void Screen::RenderFrame(Scene& scene) {
    for (Camera* c : Camera::allCameras(scene)) c->Render();
}

}  // namespace sc

/*
 * Holds the rendering and native sizes for a Runtime and draws a scene's cameras. Sizes set after
 * construction pass through SetResolution, which counts real changes.
 */
#include "platform/render/Screen.h"

#include <string>

#include "platform/app/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"

namespace sc {

Screen::Screen(Runtime& runtime) : runtime_(runtime) {
    // The window's own bounds (--window); a refused side keeps its default.
    const Range side{64, 16384};
    // The fallback is the member's initial 1920, read before the assignment; changes_ stays 0.
    width_ = nativeWidth_ = runtime.config().GetInt("screen.width", width_, side, runtime.log());
    height_ = nativeHeight_ = runtime.config().GetInt("screen.height", height_, side, runtime.log());
}

Screen& Screen::Of(Runtime& runtime) {
    if (auto* s = runtime.GetService<Screen>()) return *s;
    return runtime.AddService<Screen>(runtime);
}

void Screen::SetResolution(int width, int height, bool fullScreen) {
    // Refusing a zero height also keeps aspect() from dividing by zero.
    if (width < 1 || height < 1) {
        runtime_.log().Warning("Screen.SetResolution(" + std::to_string(width) + ", " + std::to_string(height) +
                               "): not a size; resolution unchanged");
        return;
    }
    // Must compare before the sizes are overwritten. Going from 1920 × 1080 to 1280 × 720 adds
    // one; switching only fullScreen adds none.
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
    // Passes the current mode because the default argument would force full screen.
    SetResolution(width, height, fullScreen_);
}

void Screen::RenderFrame(Scene& scene) {
    for (Camera* c : Camera::allCameras(scene)) c->Render();
}

}  // namespace sc

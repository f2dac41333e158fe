#pragma once
// The device's screen: the display's native size and the resolution the game renders at
// (graphics levels render at a fraction of the native size). Cameras take their aspect
// and pixel size from the rendering resolution.
//
// Headless devices start at the configured "screen.width" × "screen.height" (default
// 1920 × 1080); the desktop client reports its window with SetNativeSize.
#include "platform/app/Service.h"

namespace sc {

class Runtime;
class Scene;

class Screen : public Service {
public:
    explicit Screen(Runtime& runtime);
    /// The device's Screen service, added when there is none yet.
    static Screen& Of(Runtime& runtime);

    /// Rendering resolution in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    bool fullScreen() const { return fullScreen_; }
    /// The display's own size in pixels.
    int nativeWidth() const { return nativeWidth_; }
    int nativeHeight() const { return nativeHeight_; }
    float aspect() const { return static_cast<float>(width_) / static_cast<float>(height_); }

    /// Renders at `width` × `height` from now on. Sizes below 1 are logged and ignored.
    void SetResolution(int width, int height, bool fullScreen = true);
    /// The display (window) changed size: both the native size and the rendering
    /// resolution take it. Sizes below 1 are logged and ignored.
    void SetNativeSize(int width, int height);
    /// Changes of resolution so far (the client re-creates its targets when it moves).
    int resolutionChanges() const { return changes_; }

    /// Renders every enabled camera of `scene` in drawing order (Camera::Render); the
    /// client calls this once per frame after the frame's work.
    void RenderFrame(Scene& scene);

private:
    Runtime& runtime_;
    int width_ = 1920, height_ = 1080;
    int nativeWidth_ = 1920, nativeHeight_ = 1080;
    bool fullScreen_ = true;
    int changes_ = 0;
};

}  // namespace sc

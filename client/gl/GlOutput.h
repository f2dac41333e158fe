#pragma once
// The OpenGL 3.3 drawing of a frame's draw list: the main camera's view of every item
// (instanced, one call per shape and look) and lines at the rendering resolution; world
// labels, the image effects as full-screen passes and the canvases on top (fitted to the
// window) at the window's own resolution. Sprites are drawn as vector icons (Icons.h).
// Needs a current OpenGL 3.3 core context; everything else it reads from the list.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/DrawList.h"

namespace sc {
class Log;
}

namespace strikecell {

class GlFont;

class GlOutput final : public sc::DrawListOutput {
public:
    /// Compiles the programs, makes the shapes and bakes the font. Null (with the reason in
    /// `*error`) when the context lacks what it needs. A missing font is logged: texts are
    /// then left out.
    static std::unique_ptr<GlOutput> Create(sc::Log& log, const std::string& fontPath, std::string* error);
    ~GlOutput() override;

    /// Window size in drawable pixels, and the size the scene renders at.
    void SetWindowSize(int width, int height);
    void SetRenderSize(int width, int height);
    /// Called after each frame is drawn into the window (swaps buffers).
    std::function<void()> present;

    void Draw(const sc::DrawList& list) override;

    /// Lines drawn at the top left of the window over everything (diagnostics).
    std::vector<std::string> overlay;

    /// Window pixel (origin top left, y down) to interface pixel (origin bottom left).
    sc::Vec2 WindowToInterface(sc::Vec2 window) const;

    /// The last frame as shown, RGBA rows from the top. False before the first frame.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
    bool SavePng(const std::string& path, std::string* error) const;

    struct Stats {
        int drawCalls = 0;
        int items = 0;
        double drawMs = 0;
    };
    const Stats& stats() const { return stats_; }

private:
    GlOutput() = default;
    struct Target;
    struct Programs;
    bool Init(sc::Log& log, const std::string& fontPath, std::string* error);
    void DrawScene(const sc::DrawList& list, const sc::DrawCamera* cam);
    void DrawLabels(const sc::DrawList& list, const sc::DrawCamera& cam);
    void DrawEffects(const sc::DrawCamera& cam);
    sc::Mat4 ViewProjection(const sc::DrawCamera& cam) const;
    void DrawInterface(const sc::DrawList& list);
    void DrawOverlay();
    void FlushUi(const float* mvp);

    std::unique_ptr<Programs> gl_;
    std::unique_ptr<GlFont> font_;
    int windowW_ = 1280, windowH_ = 720, renderW_ = 1280, renderH_ = 720;
    // Interface pixels to window pixels: window = interface * scale + offset.
    float uiScale_ = 1, uiOffX_ = 0, uiOffY_ = 0, uiRefH_ = 1080;
    std::vector<float> ui_;  // x y z u v r g b a
    std::vector<float> inst_;
    bool drawn_ = false;
    unsigned noFontTexture_ = 0;
    Stats stats_;
};

}  // namespace strikecell

#pragma once
// One frame as the renderer sees it: plain data, copied out of the scene after the frame's
// work, so that drawing never reads live components. The device builds it once per frame
// (Rendering, below) and hands it to its output: the desktop client draws it, headless
// tests record it.
//
// Screen-space items use interface pixels: the overlay canvases' own pixel space (x right,
// y up, origin bottom-left), which the output fits to its window.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/Service.h"
#include "platform/core/Math.h"
#include "platform/render/Renderer.h"

namespace sc {

class Runtime;
class Scene;

/// Column-major 4 × 4 matrix (m[column * 4 + row]), as OpenGL takes it.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
    Mat4 operator*(const Mat4& b) const;
    Vec3 MultiplyPoint(Vec3 p) const;
    Vec3 translation() const { return {m[12], m[13], m[14]}; }
};

/// A camera's view for the frame.
struct DrawCamera {
    Vec3 position;
    Quat rotation;
    float fieldOfView = 60;
    float nearClip = 0.3f;
    float farClip = 1000;
    float depth = 0;
    /// Width over height the camera projects with.
    float aspect = 16.0f / 9.0f;
    Color background;
    bool main = false;
    /// Full-screen passes over the camera's image, in order (Camera::lastImage()).
    std::vector<std::shared_ptr<const Material>> effects;
    /// An effect had nothing to draw with: the camera's image is black.
    bool blank = false;
};

/// One visible mesh renderer.
struct DrawItem {
    PrimitiveType shape = PrimitiveType::None;
    /// A named mesh (shape None); the output may stand a box in for names it lacks.
    std::string mesh;
    Mat4 world;
    Color color = Color::white();
    /// "_EmissionColor" of the material: drawn unlit at that colour (lamps).
    bool emissive = false;
    Color emission;
    /// Renderer::additive and Renderer::seeThrough.
    bool additive = false;
    bool seeThrough = false;
    /// Groups items of one look together: material identity (the shared material's address
    /// when there is one), shape and mesh, so that each group is one instanced call.
    uint64_t sortKey = 0;
};

/// One visible line renderer, in world space.
struct DrawLine {
    std::vector<Vec3> points;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor = Color::white();
    Color endColor = Color::white();
};

/// A text label in the world (TextMesh).
struct DrawLabel {
    Mat4 world;
    std::string text;
    Color color = Color::white();
    /// World units of one line of text.
    float lineHeight = 1;
};

/// One element of a canvas, in drawing order (parents before children).
struct DrawUiItem {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    /// Corners in interface pixels: bottom-left, top-left, top-right, bottom-right.
    Vec2 corners[4];
    /// Alpha already multiplied by the canvas groups above.
    Color color = Color::white();
    std::string sprite;
    float fillAmount = 1;
    std::string text;
    /// Text height in interface pixels (font size × scale).
    float fontSize = 14;
    /// The element is a control the pointer can use (a button, a slider, a text field).
    bool control = false;
    /// The element is a control a canvas group or its own flag locks.
    bool locked = false;
};

struct DrawCanvas {
    std::string name;
    int sortingOrder = 0;
    Vec2 pixelSize{1920, 1080};
    std::vector<DrawUiItem> items;
};

struct DrawList {
    uint64_t frame = 0;
    /// The scene's sky material: its colour fills the background and tints the fog.
    bool hasSky = false;
    std::string skyName;
    Color sky;
    Color ambient;
    /// In drawing order: depth, then creation.
    std::vector<DrawCamera> cameras;
    /// Grouped by sortKey (stable within a group): opaque items, then alpha-blended ones
    /// (farthest first), then additive ones, then the see-through ones.
    std::vector<DrawItem> items;
    std::vector<DrawLine> lines;
    std::vector<DrawLabel> labels;
    /// In drawing order: sorting order, then creation.
    std::vector<DrawCanvas> canvases;

    void Clear();
    /// The main camera's entry, or the first camera's; null when there is none.
    const DrawCamera* mainCamera() const;
    /// The camera the screen shows: each camera draws over the whole screen, so the last
    /// one in drawing order (the highest depth: a remote view over the player's own)
    /// covers the rest. Null when there is none.
    const DrawCamera* viewCamera() const;
};

/// Where the frame's list goes.
class DrawListOutput {
public:
    virtual ~DrawListOutput() = default;
    virtual void Draw(const DrawList& list) = 0;
};

/// Keeps the last list and counts frames: what headless tests read.
class RecordingOutput final : public DrawListOutput {
public:
    void Draw(const DrawList& list) override { last = list; ++frames; }
    DrawList last;
    int frames = 0;
};

/// Fills `list` with the scene's cameras (images rendered first, so effects have prepared
/// their passes), sky, visible renderers and lines, from the scene's registries. Canvases
/// and labels come from the extra builders the device adds (the interface layer).
void BuildSceneDrawList(Scene& scene, DrawList& list);

/// The device's drawing: after the frame's work, builds one list and hands it to the
/// output. Without an output nothing is built (headless runs).
class Rendering final : public Service {
public:
    explicit Rendering(Runtime& runtime) : runtime_(runtime) {}
    /// The device's Rendering service, added when there is none yet.
    static Rendering& Of(Runtime& runtime);

    void SetOutput(std::unique_ptr<DrawListOutput> output) { output_ = std::move(output); }
    DrawListOutput* output() const { return output_.get(); }
    /// Adds a step run after the scene's part of every list (canvases, labels).
    using Builder = std::function<void(Scene&, DrawList&)>;
    void AddBuilder(Builder b) { builders_.push_back(std::move(b)); }

    /// Builds this frame's list into `list` (also done by EndFrame).
    void Build(Scene& scene, DrawList& list);
    const DrawList& lastList() const { return list_; }
    void EndFrame() override;

private:
    Runtime& runtime_;
    std::unique_ptr<DrawListOutput> output_;
    std::vector<Builder> builders_;
    DrawList list_;
};

}  // namespace sc

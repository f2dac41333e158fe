#pragma once
// A perspective camera: vertical field of view in degrees, clip planes in metres and a
// drawing depth (higher depths draw later, over lower ones). It looks along its object's
// +z with +y up. Viewport coordinates run from (0, 0) at the bottom left to (1, 1) at
// the top right; screen coordinates are pixels of the device's rendering resolution.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Material.h"
#include "platform/render/Ray.h"
#include "platform/scene/Component.h"

namespace sc {

class Scene;

/// What a camera produced for its last image: its size and the full-screen passes its
/// image effects drew, in order. `blank` when an effect had nothing to draw with.
struct CameraImage {
    uint64_t frame = 0;  // the device frame it was rendered in; 0: never
    int width = 0;
    int height = 0;
    std::vector<std::shared_ptr<const Material>> passes;
    bool blank = false;
};

class Camera final : public Component {
    SC_COMPONENT(Camera)
public:
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;
    Color backgroundColor = Color(0.19f, 0.3f, 0.47f, 1);
    /// Width over height; 0 follows the device's rendering resolution.
    float aspectOverride = 0;

    float aspect() const;
    int pixelWidth() const;
    int pixelHeight() const;

    /// From the near plane through the viewport point (z is ignored).
    Ray ViewportPointToRay(Vec3 viewport) const;
    Ray ScreenPointToRay(Vec3 screen) const;
    /// x, y in viewport units, z the distance in front of the camera along its forward
    /// axis (negative behind it).
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    /// The point at viewport (x, y) that lies z metres in front of the camera.
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    Vec3 ScreenToViewportPoint(Vec3 screen) const;
    Vec3 ViewportToScreenPoint(Vec3 viewport) const;

    /// The first active, enabled camera of `scene` tagged "MainCamera"; nullptr when none.
    static Camera* main(const Scene& scene);
    /// Active, enabled cameras in drawing order (depth, then creation order).
    static std::vector<Camera*> allCameras(const Scene& scene);

    /// One image: each active image effect on this object, in component order, prepares
    /// its pass (ImageEffect::OnRenderImage) and is recorded in `lastImage`.
    void Render();
    const CameraImage& lastImage() const { return image_; }

    /// Enabled cameras are kept in Registry<Camera>.
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<Camera>& t) {
        t.field("fieldOfView", &Camera::fieldOfView, Range{0, 180, true})
            .field("nearClipPlane", &Camera::nearClipPlane, Range{0, 100000, true})
            .field("farClipPlane", &Camera::farClipPlane, Range{0, 100000, true})
            .field("depth", &Camera::depth, Range{-100, 100})
            .field("backgroundColor", &Camera::backgroundColor);
    }

private:
    float TanHalfFov() const;
    CameraImage image_;
};

}  // namespace sc

/*
 * Converts between world, viewport and screen positions for a perspective camera, and collects the
 * passes of its image effects. The conversions share TanHalfFov and aspect() for the view's half
 * extents at distance 1; the screen versions go through viewport coordinates. Enabling and
 * disabling maintain the registry that main() and allCameras() read.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Runtime.h"
#include "platform/render/ImageEffect.h"
#include "platform/render/Screen.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace sc {

float Camera::aspect() const {
    if (aspectOverride > 0) return aspectOverride;
    return Screen::Of(runtime()).aspect();
}

int Camera::pixelWidth() const { return Screen::Of(runtime()).width(); }
int Camera::pixelHeight() const { return Screen::Of(runtime()).height(); }

float Camera::TanHalfFov() const {
    // The clamp keeps the half angle below 90 degrees, where the tangent has no finite value, and
    // above zero, since WorldToViewportPoint divides by the result.
    float fov = Mathf::Clamp(fieldOfView, 1e-3f, 179.0f);
    return std::tan(fov * 0.5f * Mathf::Deg2Rad);
}

Ray Camera::ViewportPointToRay(Vec3 v) const {
    float ty = TanHalfFov(), tx = ty * aspect();
    // The local vector has z = 1, so scaling it by nearClipPlane lands exactly on the near plane.
    Vec3 local((2 * v.x - 1) * tx, (2 * v.y - 1) * ty, 1);
    const Transform& t = transform();
    Quat r = t.rotation();
    return Ray(t.position() + r * (local * nearClipPlane), r * local);
}

Ray Camera::ScreenPointToRay(Vec3 s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    const Transform& t = transform();
    Vec3 local = Quat::Inverse(t.rotation()) * (world - t.position());
    float z = local.z;
    // On the camera's own plane the projection is undefined; keep it finite.
    float zs = std::fabs(z) < 1e-6f ? (z < 0 ? -1e-6f : 1e-6f) : z;
    float ty = TanHalfFov(), tx = ty * aspect();
    // With a 90 degree field of view and aspect 2, ty = 1 and tx = 2; local (2, 0, 2) gives x = (2
    // / 4 + 1) / 2 = 0.75 and y = 0.5. Behind the camera the negative z mirrors x and y, so check
    // z before using them.
    return {(local.x / (zs * tx) + 1) * 0.5f, (local.y / (zs * ty) + 1) * 0.5f, z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vec3 Camera::ViewportToWorldPoint(Vec3 v) const {
    float ty = TanHalfFov(), tx = ty * aspect();
    Vec3 local((2 * v.x - 1) * tx * v.z, (2 * v.y - 1) * ty * v.z, v.z);
    const Transform& t = transform();
    return t.position() + t.rotation() * local;
}

Vec3 Camera::ScreenToViewportPoint(Vec3 s) const {
    // The lower bound of 1 avoids dividing by zero when the screen has no size.
    return {s.x / float(std::max(1, pixelWidth())), s.y / float(std::max(1, pixelHeight())), s.z};
}

Vec3 Camera::ViewportToScreenPoint(Vec3 v) const {
    return {v.x * float(pixelWidth()), v.y * float(pixelHeight()), v.z};
}

// The registry holds exactly the active and enabled cameras, in the order they were enabled.
Camera* Camera::main(const Scene& scene) {
    if (const auto* cameras = scene.findSystem<Registry<Camera>>())
        for (Camera* c : cameras->items())
            if (c->gameObject().CompareTag("MainCamera")) return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras(const Scene& scene) {
    const auto* cameras = scene.findSystem<Registry<Camera>>();
    std::vector<Camera*> out = cameras ? cameras->items() : std::vector<Camera*>{};
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

void Camera::OnEnable() { Registry<Camera>::Of(scene()).Add(*this); }
void Camera::OnDisable() { Registry<Camera>::Of(scene()).Remove(*this); }

void Camera::Render() {
    image_ = {};
    image_.frame = runtime().time().frameCount();
    image_.width = pixelWidth();
    image_.height = pixelHeight();
    for (ImageEffect* e : gameObject().GetComponents<ImageEffect>()) {
        if (!e->isActiveAndEnabled()) continue;
        // The material is read after this call, so an effect may set it while preparing.
        e->OnRenderImage();
        if (!e->material) {
            // An effect without a material discards the passes before it; a later one with a
            // material starts again. For effects with, without and with a material, only the third
            // pass remains and blank is false.
            image_.blank = true;
            image_.passes.clear();
            continue;
        }
        image_.blank = false;
        image_.passes.push_back(e->material);
    }
}

}  // namespace sc

/*
 * Turns the live scene into one frame's plain draw data and hands it to the output. At the end of
 * a frame the rendering service clears its reused list, fills it from the scene's settings and
 * registries, then lets the added builders append to it. Cameras go in before renderers because
 * the depth sort of blended items needs the viewer's position. Each item gets a packed 64-bit key
 * that decides its pass and its neighbours in the list. The matrix code supplies the world
 * transforms stored with the items.
 */
#include "platform/render/DrawList.h"

#include <algorithm>
#include <functional>

#include "platform/app/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace sc {

// Each rotation column is multiplied by one scale factor, so a point is scaled, then rotated, then
// moved. The formula expects a unit quaternion. With no rotation, scale (2, 1, 1) and translation
// (5, 0, 0), the point (1, 0, 0) lands at x = 2 * 1 + 5 = 7.
Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Mat4 r;
    r.m[0] = (1 - 2 * (y * y + z * z)) * s.x;
    r.m[1] = (2 * (x * y + z * w)) * s.x;
    r.m[2] = (2 * (x * z - y * w)) * s.x;
    r.m[3] = 0;
    r.m[4] = (2 * (x * y - z * w)) * s.y;
    r.m[5] = (1 - 2 * (x * x + z * z)) * s.y;
    r.m[6] = (2 * (y * z + x * w)) * s.y;
    r.m[7] = 0;
    r.m[8] = (2 * (x * z + y * w)) * s.z;
    r.m[9] = (2 * (y * z - x * w)) * s.z;
    r.m[10] = (1 - 2 * (x * x + y * y)) * s.z;
    r.m[11] = 0;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    r.m[15] = 1;
    return r;
}

// The product applies `b` first and this matrix second, so swapping the operands changes the
// result.
Mat4 Mat4::operator*(const Mat4& b) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float v = 0;
            for (int k = 0; k < 4; ++k) v += m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = v;
        }
    return r;
}

// Treats p as having w = 1 and ignores the bottom row, so it suits affine matrices but does no
// perspective divide.
Vec3 Mat4::MultiplyPoint(Vec3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// `sky` and `ambient` keep their old values: ambient is overwritten by every scene build, and sky
// means something only while `hasSky` is true.
void DrawList::Clear() {
    frame = 0;
    hasSky = false;
    skyName.clear();
    cameras.clear();
    items.clear();
    lines.clear();
    labels.clear();
    canvases.clear();
}

// The pointer refers into `cameras`, so it is valid only until that vector changes.
const DrawCamera* DrawList::mainCamera() const {
    for (const DrawCamera& c : cameras)
        if (c.main) return &c;
    return cameras.empty() ? nullptr : &cameras.front();
}

const DrawCamera* DrawList::viewCamera() const { return cameras.empty() ? nullptr : &cameras.back(); }

namespace {

// The full matrix, shear of rotated parents included (what lossyScale leaves out).
Mat4 WorldMatrix(const Transform& t) {
    Mat4 local = Mat4::TRS(t.localPosition, t.localRotation, t.localScale);
    // Recurses up to the root with the parent on the left, so the local transform applies first. A
    // child at local x = 1 under an unrotated root at x = 10 with scale 2 ends at 2 * 1 + 10 = 12.
    return t.parent() ? WorldMatrix(*t.parent()) * local : local;
}

// The top bits order the passes: opaque, blended (alpha), additive, see-through.
constexpr int kSeeThroughBit = 63, kAdditiveBit = 62, kTranslucentBit = 61;

// At most one pass bit is set: see-through beats additive, which beats translucent. An additive
// item with alpha 0.5 therefore gets bit 62 alone. Below them sit the shape (bits 55 to 60),
// emissive (54), 22 bits of the mesh name's hash (32 to 53) and 32 bits of the material's address
// (0 to 31). Hash and address are shortened, so equal keys do not prove equal meshes or materials.
uint64_t SortKey(const DrawItem& i, bool translucent, const Material* m) {
    uint64_t key = uint64_t(i.seeThrough) << kSeeThroughBit;
    key |= uint64_t(i.additive && !i.seeThrough) << kAdditiveBit;
    key |= uint64_t(translucent && !i.additive && !i.seeThrough) << kTranslucentBit;
    key |= uint64_t(static_cast<uint8_t>(i.shape) & 0x3fu) << 55;
    key |= uint64_t(i.emissive) << 54;
    if (!i.mesh.empty()) key |= (uint64_t(std::hash<std::string>{}(i.mesh)) & 0x3fffffu) << 32;
    key |= uint64_t(reinterpret_cast<uintptr_t>(m) >> 4) & 0xffffffffu;
    return key;
}

bool Blended(const DrawItem& i) { return (i.sortKey >> kTranslucentBit) & 1u; }

}  // namespace

void BuildSceneDrawList(Scene& scene, DrawList& list) {
    Runtime& rt = scene.runtime();
    list.frame = rt.time().frameCount();
    RenderSettings& settings = RenderSettings::Of(scene);
    list.hasSky = settings.skybox != nullptr;
    if (list.hasSky) {
        list.skyName = settings.skybox->name;
        list.sky = settings.skybox->color;
    }
    list.ambient = settings.ambientLight;

    // Cameras draw by depth, then creation (ids grow with creation).
    std::vector<Camera*> cams = Registry<Camera>::Of(scene).items();
    // Sorts a copy of the pointers, leaving the registry's own order alone.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
        if (a->depth != b->depth) return a->depth < b->depth;
        return a->id().index < b->id().index;
    });
    bool haveMain = false;
    for (Camera* c : cams) {
        // Must run before `lastImage()` is read below, or the passes would be those of an earlier
        // image.
        c->Render();
        const Transform& t = c->transform();
        DrawCamera d;
        d.position = t.position();
        d.rotation = t.rotation();
        d.fieldOfView = c->fieldOfView;
        d.nearClip = c->nearClipPlane;
        d.farClip = c->farClipPlane;
        d.depth = c->depth;
        d.aspect = c->aspect();
        d.background = c->backgroundColor;
        // Only the first tagged camera in drawing order is marked main, even when several carry
        // the tag.
        d.main = !haveMain && c->gameObject().CompareTag("MainCamera");
        haveMain = haveMain || d.main;
        d.effects = c->lastImage().passes;
        d.blank = c->lastImage().blank;
        list.cameras.push_back(std::move(d));
    }

    for (Renderer* r : Registry<Renderer>::Of(scene).items()) {
        if (auto* line = dynamic_cast<LineRenderer*>(r)) {
            // A line needs two points to have a segment.
            if (line->positionCount() < 2) continue;
            list.lines.push_back({line->worldPositions(), line->startWidth, line->endWidth, line->startColor,
                                  line->endColor});
            continue;
        }
        DrawItem item;
        if (auto* m = dynamic_cast<MeshRenderer*>(r)) {
            item.shape = m->primitive;
            item.mesh = m->mesh;
        } else if (auto* s = dynamic_cast<SkinnedMeshRenderer*>(r)) {
            item.shape = s->primitive;
            item.mesh = s->mesh;
        } else {
            continue;
        }
        if (item.shape == PrimitiveType::None && item.mesh.empty()) continue;
        item.world = WorldMatrix(r->transform());
        item.color = r->color();
        const Material* mat = r->sharedMaterial.get();
        if (mat) {
            auto it = mat->properties().find("_EmissionColor");
            if (it != mat->properties().end()) {
                // Only a property holding a Color counts; its mere presence makes the item
                // emissive, even when the colour is black.
                if (auto* e = std::get_if<Color>(&it->second)) {
                    item.emissive = true;
                    item.emission = *e;
                }
            }
        }
        item.additive = r->additive;
        item.seeThrough = r->seeThrough;
        // The key is built last because it reads the shape, mesh and flags set above. Alpha of
        // exactly 1 counts as opaque.
        item.sortKey = SortKey(item, item.color.a < 1, mat);
        list.items.push_back(std::move(item));
    }
    std::stable_sort(list.items.begin(), list.items.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.sortKey < b.sortKey; });
    // Alpha-blended items cover what is behind them: farthest from the viewer first. Opaque,
    // additive and see-through ones stay grouped by shape and material.
    auto firstTranslucent = std::find_if(list.items.begin(), list.items.end(), Blended);
    // The pass bits are the highest in the key, so after the sort the blended items form one
    // unbroken range.
    auto endTranslucent = std::find_if_not(firstTranslucent, list.items.end(), Blended);
    if (firstTranslucent != endTranslucent && !list.cameras.empty()) {
        const DrawCamera* viewer = list.viewCamera();
        const Vec3 eye = viewer->position;
        auto distance = [&](const DrawItem& i) {
            // Squared distance gives the same order without a root: items 3 and 5 away compare as
            // 9 and 25, so the second draws first. It measures to the item's origin, not its
            // nearest surface.
            return (i.world.translation() - eye).sqrMagnitude();
        };
        std::stable_sort(firstTranslucent, endTranslucent,
                         [&](const DrawItem& a, const DrawItem& b) { return distance(a) > distance(b); });
    }
}

Rendering& Rendering::Of(Runtime& runtime) {
    if (auto* r = runtime.GetService<Rendering>()) return *r;
    return runtime.AddService<Rendering>(runtime);
}

void Rendering::Build(Scene& scene, DrawList& list) {
    list.Clear();
    BuildSceneDrawList(scene, list);
    // Builders run in the order they were added and can already read the finished scene part.
    for (auto& b : builders_) b(scene, list);
}

void Rendering::EndFrame() {
    // Without an output the cameras' `Render` calls made by the build are skipped too, and
    // `lastList()` stays as it was.
    if (!output_) return;
    Build(runtime_.scene(), list_);
    output_->Draw(list_);
}

}  // namespace sc

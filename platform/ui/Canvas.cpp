/*
 * Places overlay canvases on the screen, keeps enabled canvases registered, and combines canvas
 * group settings up the hierarchy. Apply derives the transform from size and scaleFactor, so it
 * has to run again once either is changed. The group queries share one upward walk, ForGroups, and
 * store no result, so a changed group or parent counts from the next query on.
 */
#include "platform/ui/Canvas.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Transform.h"

namespace sc {

void Canvas::Apply() {
    if (mode != CanvasMode::ScreenSpaceOverlay) return;
    Transform& t = transform();
    Vec2 half = pixelSize() * 0.5f;
    t.localRotation = Quat::identity();
    t.localScale = Vec3(scaleFactor, scaleFactor, 1.0f);
    // The canvas rect is centred on its origin, so the origin goes to half the pixel size. With
    // size 1920 x 1080 and scaleFactor 0.5 that is (480, 270), and the local corner (-960, -540)
    // lands on pixel (0, 0).
    t.SetPosition(Vec3(half.x, half.y, 0));
}

void Canvas::OnEnable() { Registry<Canvas>::Of(scene()).Add(*this); }
void Canvas::OnDisable() { Registry<Canvas>::Of(scene()).Remove(*this); }

Canvas* Canvas::Of(const GameObject& object) { return object.GetComponentInParent<Canvas>(); }

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.field("mode", "int",
            [](const Canvas& c) { return std::to_string(static_cast<int>(c.mode)); },
            [](Canvas& c, const std::string& s) {
                if (s == "0" || s == "ScreenSpaceOverlay") { c.mode = CanvasMode::ScreenSpaceOverlay; return true; }
                if (s == "1" || s == "WorldSpace") { c.mode = CanvasMode::WorldSpace; return true; }
                return false;
            })
        .unranged("a mode, by its name or its number")
        .field("size", &Canvas::size, Range{0, 16384, true})
        .field("scaleFactor", &Canvas::scaleFactor, Range{0, 100, true})
        .field("sortingOrder", &Canvas::sortingOrder, Range{-32768, 32767})
        .method("Apply", &Canvas::Apply);
}

namespace {
template <class F> void ForGroups(const GameObject& object, F&& f) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        bool stop = false;
        for (CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!f(*g)) return;
            // Only noted here, so that the other groups on the same object still count; the walk
            // ends after them. A disabled group was skipped above and cannot stop it.
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::AlphaOf(const GameObject& object) {
    float a = 1.0f;
    // Each alpha is clamped before it multiplies: groups of 0.5 and 2 give 0.5, not 1. No group at
    // all gives 1.
    ForGroups(object, [&](const CanvasGroup& g) { a *= Mathf::Clamp01(g.alpha); return true; });
    return a;
}

bool CanvasGroup::InteractableOf(const GameObject& object) {
    bool on = true;
    ForGroups(object, [&](const CanvasGroup& g) { on = on && g.interactable; return on; });
    return on;
}

bool CanvasGroup::BlocksRaycastsOf(const GameObject& object) {
    bool on = true;
    ForGroups(object, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; return on; });
    return on;
}

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
    t.field("alpha", &CanvasGroup::alpha, Range{0, 1})
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

}  // namespace sc

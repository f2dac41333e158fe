/*
 * Computes where an interface element lies from its anchors, pivot and size. Sizes come from the
 * top down: rect asks parentRect, which asks the parent's rect, until a canvas or a parent without
 * a RectTransform ends the chain. Nothing is cached, so a changed ancestor shows in the next call,
 * and each call costs a climb up the hierarchy. The only stored position is the transform's
 * localPosition; anchoredPosition is converted from and to it.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"

namespace sc {

namespace {
Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
Vec2 XY(Vec3 v) { return {v.x, v.y}; }
}  // namespace

Rect RectTransform::parentRect() const {
    const Transform* p = transform().parent();
    // An empty parent rect makes the anchors count for nothing: the element's size is then just
    // sizeDelta.
    if (!p) return {};
    if (auto* rt = p->gameObject().GetComponent<RectTransform>()) return rt->rect();
    return {};
}

Rect RectTransform::rect() const {
    Vec2 sz;
    // A canvas takes its own size, centred on its origin, and ignores anchors, pivot and
    // sizeDelta.
    if (auto* canvas = gameObject().GetComponent<Canvas>()) {
        sz = canvas->size;
        return {sz * -0.5f, sz * 0.5f};
    }
    Rect parent = parentRect();
    // sizeDelta is added to the stretch between the anchors. In a parent 200 wide, anchors 0 to 1
    // and sizeDelta -20 give a width of 180; with pivot 0.5 the rect runs from -90 to 90, the
    // pivot being the local origin.
    sz = Mul(parent.size(), anchorMax - anchorMin) + sizeDelta;
    return {Mul(sz, pivot) * -1.0f, Mul(sz, Vec2(1, 1) - pivot)};
}

// The point, in the parent's space, where anchoredPosition is zero. For a parent from -100 to 100,
// anchors 0.25 to 0.75 span -50 to 50, and pivot 0.25 puts the point at -25.
Vec2 RectTransform::AnchorReference() const {
    Rect parent = parentRect();
    Vec2 lo = parent.min + Mul(parent.size(), anchorMin);
    Vec2 hi = parent.min + Mul(parent.size(), anchorMax);
    return lo + Mul(hi - lo, pivot);
}

Vec2 RectTransform::anchoredPosition() const {
    return XY(transform().localPosition) - AnchorReference();
}

// Uses the anchors and pivot as they are now, so set those first; changing them later leaves
// localPosition alone but alters the anchoredPosition read back. Depth z is kept.
void RectTransform::SetAnchoredPosition(Vec2 p) {
    Vec2 local = AnchorReference() + p;
    transform().localPosition = {local.x, local.y, transform().localPosition.z};
}

Vec3 RectTransform::scale() const { return transform().localScale; }
void RectTransform::SetScale(Vec3 s) { transform().localScale = s; }

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
    Rect r = rect();
    const Transform& t = transform();
    // Bottom-left, top-left, top-right, bottom-right. The drawing code relies on corners 0 and 2
    // being opposite.
    return {t.TransformPoint({r.min.x, r.min.y, 0}), t.TransformPoint({r.min.x, r.max.y, 0}),
            t.TransformPoint({r.max.x, r.max.y, 0}), t.TransformPoint({r.max.x, r.min.y, 0})};
}

bool RectTransform::OnOverlay() const {
    Canvas* c = Canvas::Of(gameObject());
    return c && c->mode == CanvasMode::ScreenSpaceOverlay;
}

std::optional<Vec2> RectTransform::ScreenPosition() const {
    if (!OnOverlay()) return std::nullopt;
    return XY(transform().position());
}

std::optional<Rect> RectTransform::ScreenRect() const {
    if (!OnOverlay()) return std::nullopt;
    auto c = GetWorldCorners();
    // Starts from a real corner; an empty rect would stretch the result to include the screen
    // origin.
    Rect out{XY(c[0]), XY(c[0])};
    for (const Vec3& p : c) {
        out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y)};
        out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y)};
    }
    return out;
}

// Tests the upright box around the element, so a rotated element also takes points beside its
// shape but within that box. Off an overlay canvas the answer is false.
bool RectTransform::ContainsScreenPoint(Vec2 pixel) const {
    auto r = ScreenRect();
    return r && r->Contains(pixel);
}

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.field("anchoredPosition", "Vec2",
            [](const RectTransform& r) { return detail::FormatField(r.anchoredPosition()); },
            [](RectTransform& r, const std::string& s) {
                Vec2 v;
                // A string that does not parse is refused before the setter runs, leaving the
                // position unchanged.
                if (!detail::ParseField(s, v)) return false;
                r.SetAnchoredPosition(v);
                return true;
            })
        .range({-100000, 100000})
        .field("scale", "Vec3",
               [](const RectTransform& r) { return detail::FormatField(r.scale()); },
               [](RectTransform& r, const std::string& s) {
                   Vec3 v;
                   if (!detail::ParseField(s, v)) return false;
                   r.SetScale(v);
                   return true;
               })
        .range({-1000, 1000})
        .field("anchorMin", &RectTransform::anchorMin, Range{0, 1})
        .field("anchorMax", &RectTransform::anchorMax, Range{0, 1})
        .field("pivot", &RectTransform::pivot, Range{-10, 10})
        .field("sizeDelta", &RectTransform::sizeDelta, Range{-100000, 100000});
}

}  // namespace sc

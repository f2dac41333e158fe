/*
 * Turns the overlay canvases and world labels of a scene into draw list entries. AppendInterface
 * sorts the canvases and starts one Walk per overlay canvas; Walk goes depth first and appends an
 * item for each shown graphic, then the extra parts of sliders and input fields. The order of the
 * items is the drawing order, so appending earlier or later changes what covers what. Item corners
 * are world positions, which on an overlay canvas are pixels, and item alphas already include the
 * fading by canvas groups.
 */
#include "platform/ui/CanvasDraw.h"

#include <algorithm>

#include "platform/render/DrawList.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"

namespace sc {

namespace {

void Corners(const RectTransform& rt, Vec2 out[4]) {
    auto c = rt.GetWorldCorners();
    for (int i = 0; i < 4; ++i) out[i] = {c[size_t(i)].x, c[size_t(i)].y};
}

// A slider's fill up to its value and its handle, over its track, both inside the track so
// that the ends (0 and 1) show as clearly as the middle.
void AppendSliderParts(const RectTransform& rt, const Slider& slider, DrawCanvas& out) {
    Vec2 c[4];
    Corners(rt, c);
    // Corners 0 and 2 are diagonal opposites. Taking the minimum and maximum keeps lo below hi
    // even when a negative scale mirrors the slider.
    const Vec2 lo(std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y));
    const Vec2 hi(std::max(c[0].x, c[2].x), std::max(c[0].y, c[2].y));
    // A quarter of the height at most, so a thin track keeps at least half its height for the
    // fill. A track 200 x 20 at (0, 0) has inset 4; at value 0.5 its fill runs from x 4 to 100 and
    // from y 4 to 16.
    const float inset = std::min(4.0f, (hi.y - lo.y) / 4);
    const float t = Mathf::Clamp01(slider.normalizedValue());
    const float alpha = CanvasGroup::AlphaOf(slider.gameObject());
    const bool locked = !slider.IsInteractable();
    auto part = [&](Vec2 a, Vec2 b, Color color) {
        DrawUiItem item;
        // Same corner order as GetWorldCorners: bottom-left, top-left, top-right, bottom-right.
        item.corners[0] = a;
        item.corners[1] = {a.x, b.y};
        item.corners[2] = b;
        item.corners[3] = {b.x, a.y};
        item.color = color;
        item.color.a *= alpha;
        item.locked = locked;
        out.items.push_back(item);
    };
    const float x0 = lo.x + inset, x1 = hi.x - inset;
    // At value 0 the fill would have no width, so no item is added for it. It must come before the
    // handle, which is drawn over its end.
    if (t > 0) part({x0, lo.y + inset}, {x0 + (x1 - x0) * t, hi.y - inset}, {0.35f, 0.75f, 1.0f, 1});
    const float handle = std::max(10.0f, (hi.y - lo.y) * 0.6f);
    const float hx = std::clamp(lo.x + (hi.x - lo.x) * t - handle / 2, lo.x, hi.x - handle);
    // The handle reaches past the track by the inset above and below: on a track 20 high it spans
    // y -4 to 24.
    part({hx, lo.y - inset}, {hx + handle, hi.y + inset}, {0.95f, 0.97f, 1.0f, 1});
}

// Appends the items of one object, then those of its children, so children cover their parent and
// later siblings cover earlier ones. An inactive object ends the walk for its whole subtree.
// `root` is true only for the canvas the walk starts from, which would otherwise be skipped as a
// nested one.
void Walk(const GameObject& o, DrawCanvas& out, bool root) {
    if (!o.activeInHierarchy()) return;
    // A nested canvas is drawn as its own.
    if (!root && o.GetComponent<Canvas>()) return;
    const RectTransform* rt = o.GetComponent<RectTransform>();
    const Selectable* control = o.GetComponent<Selectable>();
    const InputField* field = o.GetComponent<InputField>();
    if (rt) {
        // The corners are already in world space but font sizes are in canvas units, so they need
        // the scale: size 14 under a scale of 2 becomes 28.
        const float scale = o.transform().lossyScale().y;
        for (const Graphic* g : o.GetComponents<Graphic>()) {
            if (!g->visible()) continue;
            DrawUiItem item;
            Corners(*rt, item.corners);
            item.color = g->color;
            // Replaces the colour's own alpha, which EffectiveAlpha already includes; multiplying
            // here would apply it twice.
            item.color.a = g->EffectiveAlpha();
            item.control = control != nullptr;
            item.locked = control && !control->IsInteractable();
            if (auto* t = dynamic_cast<const Text*>(g)) {
                item.kind = DrawUiItem::Kind::Text;
                item.text = t->text;
                item.fontSize = float(t->fontSize) * scale;
            } else if (auto* im = dynamic_cast<const Image*>(g)) {
                item.sprite = im->sprite;
                item.fillAmount = im->fillAmount;
            }
            out.items.push_back(std::move(item));
        }
        // The cast gives null both for an object without a control and for a control that is no
        // slider. The parts go over the object's own graphics and under its children.
        if (const auto* slider = dynamic_cast<const Slider*>(control)) AppendSliderParts(*rt, *slider, out);
        // A field shows what was typed in place of its placeholder, brighter than the hint.
        if (field && !field->text().empty()) {
            const Transform* ph = o.transform().Find("Placeholder");
            const Text* placeholder = ph ? ph->gameObject().GetComponent<Text>() : nullptr;
            DrawUiItem item;
            Corners(*rt, item.corners);
            item.kind = DrawUiItem::Kind::Text;
            item.text = field->text();
            // Without a placeholder text to copy the size from, the text takes 0.4 of the field's
            // height: 20 units in a field 50 high.
            item.fontSize = (placeholder ? float(placeholder->fontSize) : rt->size().y * 0.4f) * scale;
            item.color = Color::white();
            item.color.a = CanvasGroup::AlphaOf(o);
            out.items.push_back(std::move(item));
        }
    }
    for (const Transform* c : o.transform().children()) {
        // Skips the hint together with everything under it, since the typed text was added in its
        // place above.
        if (field && !field->text().empty() && c->gameObject().name == "Placeholder") continue;
        Walk(c->gameObject(), out, false);
    }
}

}  // namespace

void AppendInterface(Scene& scene, DrawList& list) {
    // A copy, so sorting leaves the registry's own order alone. The sort is stable: canvases with
    // equal sortingOrder stay in registry order from frame to frame instead of swapping places.
    std::vector<Canvas*> canvases = Registry<Canvas>::Of(scene).items();
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases) {
        if (c->mode != CanvasMode::ScreenSpaceOverlay) continue;
        DrawCanvas d;
        d.name = c->gameObject().name;
        d.sortingOrder = c->sortingOrder;
        d.pixelSize = c->pixelSize();
        Walk(c->gameObject(), d, true);
        list.canvases.push_back(std::move(d));
    }
    for (TextMesh* t : Registry<TextMesh>::Of(scene).items()) {
        const Transform& tr = t->transform();
        DrawLabel l;
        l.world = Mat4::TRS(tr.position(), tr.rotation(), tr.lossyScale());
        l.text = t->text;
        l.color = t->color;
        // Font size 0 is the default size; a line is half a unit at character size 1.
        l.lineHeight = t->characterSize * 0.5f * (t->fontSize > 0 ? float(t->fontSize) / 10.0f : 1.0f);
        list.labels.push_back(std::move(l));
    }
}

void InstallInterfaceDrawing(Rendering& rendering) { rendering.AddBuilder(AppendInterface); }

}  // namespace sc

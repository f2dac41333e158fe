#pragma once
// Layout of an interface element inside its parent's rectangle. The object's Transform
// stays the one source of truth for its pose: the anchored position is read from and
// written to the local position, so moving the transform (for instance to another
// element's world position) and moving the anchored position are the same thing. The
// element's scale is the transform's localScale.
//
// Anchors are fractions of the parent's rectangle; the anchored position is the pivot's
// offset from the anchor reference point (the anchors' rectangle at the pivot fraction).
#include <array>
#include <optional>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/ui/Rect.h"

namespace sc {

class RectTransform : public Component {
    SC_COMPONENT(RectTransform)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    /// Size beyond the anchors' rectangle; with equal anchors, the size itself.
    Vec2 sizeDelta{100, 100};

    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 p);
    /// Scale as the layout editor sees it (the transform's localScale).
    Vec3 scale() const;
    void SetScale(Vec3 s);

    /// The element's rectangle in its own local units, relative to its pivot. A canvas's
    /// element is the canvas itself (its size, pivot at the centre).
    Rect rect() const;
    Vec2 size() const { return rect().size(); }
    /// The parent element's rectangle in the parent's local units; an empty rectangle at
    /// the origin when the parent is not an element.
    Rect parentRect() const;

    /// World corners: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> GetWorldCorners() const;
    /// The element's pivot and rectangle on screen, in pixels, for elements of an overlay
    /// canvas; nullopt under a world-space canvas or no canvas.
    std::optional<Vec2> ScreenPosition() const;
    std::optional<Rect> ScreenRect() const;
    bool ContainsScreenPoint(Vec2 pixel) const;

    static void Reflect(TypeBuilder<RectTransform>& t);

private:
    Vec2 AnchorReference() const;
    bool OnOverlay() const;
};

}  // namespace sc

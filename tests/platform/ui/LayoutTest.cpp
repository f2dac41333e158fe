/*
 * Checks the arithmetic of RectTransform, from anchors, pivot and size to local position and on to
 * screen pixels, and how CanvasGroup alpha combines down the hierarchy. Positions are derived
 * afresh from the transform and its parents, so the tests move or scale an element and read the
 * result straight away, without running a frame. Expected values are mostly written as sums, which
 * keeps the parent's share and the element's own apart.
 */
#include <gtest/gtest.h>

#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuild.h"

namespace sc {
namespace {

void ExpectNear(Vec2 a, Vec2 b, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

// The reference is the point between the two anchors picked out by the pivot, and the anchored
// position is added to it. For the bottom-left case in a 400 x 200 parent that is (-200, -100) +
// (30, 40) = (-170, -60). Between spread anchors sizeDelta is added to the distance they span: 400
// - 20 = 380 wide.
TEST(RectTransform, AnchoredPositionIsThePivotOffsetFromTheAnchorReference) {
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        Vec2 local;  // expected local position in a 400 x 200 parent centred on its pivot
        Vec2 size;   // expected size
    };
    const Case cases[] = {
        {"centre anchors", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 20}, {10, -5}, {10, -5}, {50, 20}},
        {"bottom-left anchors", {0, 0}, {0, 0}, {0.5f, 0.5f}, {50, 20}, {30, 40}, {-170, -60}, {50, 20}},
        {"top-right anchors", {1, 1}, {1, 1}, {0.5f, 0.5f}, {50, 20}, {-30, -40}, {170, 60}, {50, 20}},
        {"stretched horizontally, pivot at the left edge", {0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {-20, 30}, {10, 0},
         {-190, 0}, {380, 30}},
        {"stretched on both axes, pivot at the top-right", {0, 0}, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {200, 100},
         {400, 200}},
    };
    for (const Case& c : cases) {
        Runtime rt;
        GameObject& canvas = CreateCanvas(rt.scene(), "Canvas", {400, 200});
        GameObject& o = rt.scene().CreateObject("e", &canvas.transform());
        auto& r = o.AddComponent<RectTransform>();
        r.anchorMin = c.anchorMin;
        r.anchorMax = c.anchorMax;
        r.pivot = c.pivot;
        r.sizeDelta = c.sizeDelta;
        r.SetAnchoredPosition(c.anchored);
        ExpectNear({o.transform().localPosition.x, o.transform().localPosition.y}, c.local, c.what);
        // Reading back must undo the conversion, which catches an error made in one direction
        // only.
        ExpectNear(r.anchoredPosition(), c.anchored, c.what);
        ExpectNear(r.size(), c.size, c.what);
    }
}

TEST(RectTransform, ElementsOfAnOverlayCanvasSitAtTheirScreenPixels) {
    Runtime rt;
    GameObject& canvas = CreateCanvas(rt.scene(), "Canvas", {1920, 1080}, 0.5f);  // a 960 x 540 screen
    // At scale 0.5 the screen centre is (480, 270) and offsets are halved: (200, 100) becomes
    // (100, 50), so the panel sits at (580, 320). The button's -100 becomes -50 from there, and
    // its 80 x 40 size covers 40 x 20 pixels.
    RectTransform& panel = CreateElement(rt.scene(), "panel", canvas.transform(), {200, 100}, {400, 200});
    RectTransform& button = CreateElement(rt.scene(), "button", panel.transform(), {-100, 0}, {80, 40});

    ExpectNear(*panel.ScreenPosition(), {480 + 100, 270 + 50});
    ExpectNear(*button.ScreenPosition(), {580 - 50, 320});
    Rect r = *button.ScreenRect();
    ExpectNear(r.min, {530 - 20, 320 - 10});
    ExpectNear(r.max, {530 + 20, 320 + 10});
    // The button spans 510 to 550 by 310 to 330, so the first point is inside and the second is 10
    // pixels past its right edge.
    EXPECT_TRUE(button.ContainsScreenPoint({515, 325}));
    EXPECT_FALSE(button.ContainsScreenPoint({560, 320}));

    // A scaled element covers more of the screen around its pivot.
    button.SetScale({2, 2, 1});
    ExpectNear(button.ScreenRect()->min, {530 - 40, 320 - 20});
}

TEST(RectTransform, AWorldSpaceCanvasHasNoScreenPositions) {
    Runtime rt;
    GameObject& canvas = CreateCanvas(rt.scene(), "Board");
    canvas.GetComponent<Canvas>()->mode = CanvasMode::WorldSpace;
    RectTransform& e = CreateElement(rt.scene(), "e", canvas.transform(), {0, 0});
    EXPECT_FALSE(e.ScreenPosition().has_value());
    EXPECT_FALSE(e.ContainsScreenPoint({0, 0}));
    // This one has no canvas above it at all, and gets the same empty answer as an element on a
    // world-space canvas.
    RectTransform& loose = rt.scene().CreateObject("loose").AddComponent<RectTransform>();
    EXPECT_FALSE(loose.ScreenRect().has_value());
}

TEST(RectTransform, PlacingAnElementAtAnotherElementsWorldPositionMovesItsAnchoredPosition) {
    // The layout editor's markers live under another parent than the elements they follow.
    Runtime rt;
    GameObject& canvas = CreateCanvas(rt.scene(), "Canvas", {1600, 900});
    RectTransform& layout = CreateElement(rt.scene(), "JoystickMove", canvas.transform(), {-520, -180});
    RectTransform& root = CreateElement(rt.scene(), "TouchRoot", canvas.transform(), {0, 0}, {1600, 900});
    root.SetScale({1.25f, 1.25f, 1});
    GameObject& marker = rt.scene().CreateObject("JoystickMoveInitial", &root.transform());
    auto& m = marker.AddComponent<RectTransform>();
    // Both anchors sit at the root's lower-left corner, so the anchored position counts from
    // there. The starting (50, 50) is far from the expected result and would show if it were left
    // unchanged.
    m.anchorMin = m.anchorMax = {0, 0};
    m.SetAnchoredPosition({50, 50});

    // The move goes through the plain Transform, not the RectTransform, and the anchored position
    // must still follow it. Dividing by the root's scale gives -520 / 1.25 = -416 and -180 / 1.25
    // = -144.
    marker.transform().SetPosition(layout.transform().position());
    Vec3 p = marker.transform().position(), q = layout.transform().position();
    EXPECT_NEAR(p.x, q.x, 1e-3f);
    EXPECT_NEAR(p.y, q.y, 1e-3f);
    // (-520, -180) in canvas units is (-416, -144) in the scaled root, 800 and 450 from its corner.
    ExpectNear(m.anchoredPosition(), {800 - 416, 450 - 144});
}

TEST(RectTransform, FieldsReadAndWriteThroughTheFieldList) {
    Runtime rt;
    GameObject& canvas = CreateCanvas(rt.scene(), "Canvas");
    RectTransform& e = CreateElement(rt.scene(), "e", canvas.transform(), {0, 0});
    const FieldInfo* f = e.type().FindField("anchoredPosition");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->set(e, "12.5 -3"));
    ExpectNear(e.anchoredPosition(), {12.5f, -3});
    // Text that cannot be read as a vector is refused, and the old value stays in place.
    EXPECT_FALSE(f->set(e, "twelve"));
    ExpectNear(e.anchoredPosition(), {12.5f, -3});
    // "scale" is a field of the RectTransform, but what it writes is the localScale of the
    // object's transform.
    const FieldInfo* s = e.type().FindField("scale");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->set(e, "1.5 1.5 0"));
    EXPECT_EQ(e.transform().localScale, Vec3(1.5f, 1.5f, 0));
}

TEST(CanvasGroup, AlphaMultipliesDownTheHierarchyUntilAGroupIgnoresItsParents) {
    Runtime rt;
    GameObject& root = CreateCanvas(rt.scene(), "Canvas");
    auto& outer = root.AddComponent<CanvasGroup>();
    outer.alpha = 0.5f;
    RectTransform& mid = CreateElement(rt.scene(), "mid", root.transform(), {0, 0});
    auto& inner = mid.gameObject().AddComponent<CanvasGroup>();
    inner.alpha = 0.5f;
    RectTransform& leaf = CreateElement(rt.scene(), "leaf", mid.transform(), {0, 0});
    auto& img = leaf.gameObject().AddComponent<Image>();
    img.color = {1, 1, 1, 0.8f};

    // 0.8 of the image's own times 0.5 for each of the two groups is 0.2; once the inner group
    // ignores its parents, one factor of 0.5 drops out.
    EXPECT_FLOAT_EQ(img.EffectiveAlpha(), 0.2f);
    inner.ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(img.EffectiveAlpha(), 0.4f);
    inner.SetEnabled(false);
    // Still 0.4, but by another route: the inner group's 0.5 and its ignoreParentGroups are both
    // out of play, so the 0.5 is now the outer group's. The next step relies on this, since
    // outer.alpha = 0 hides the image only if the outer group counts.
    EXPECT_FLOAT_EQ(img.EffectiveAlpha(), 0.4f);  // a disabled group counts for nothing
    outer.alpha = 0;
    EXPECT_FALSE(img.visible());
    outer.alpha = 1;
    EXPECT_TRUE(img.visible());
    mid.gameObject().SetActive(false);
    EXPECT_FALSE(img.visible());
}

}  // namespace
}  // namespace sc

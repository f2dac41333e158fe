/*
 * Builds small interfaces in a scene and checks the draw list that AppendInterface makes of them:
 * which items appear, in what order, and with what corners, colours and text. The fixture holds
 * one Runtime per test, and Build reads the scene as it stands into a new list. A list is a
 * snapshot, so a test that changes an element has to build again to see the effect. Positions are
 * compared in canvas units, with the centre of a 1920 × 1080 canvas at (960, 540).
 */
#include "platform/ui/CanvasDraw.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/app/Runtime.h"
#include "platform/render/DrawList.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiBuild.h"

namespace sc {
namespace {

struct CanvasDrawFixture : ::testing::Test {
    Runtime rt;
    // Starts from an empty list each time because AppendInterface adds to what it is given; a
    // reused list would hold the earlier items as well.
    DrawList Build() {
        DrawList l;
        AppendInterface(rt.scene(), l);
        return l;
    }
    // Returns the Text so that a test can go on to change its colour or hide its object. The font
    // size of 40 is the number the later checks rely on.
    Text& AddText(Transform& parent, const std::string& name, Vec2 at, Vec2 size, const std::string& text) {
        auto& e = CreateElement(rt.scene(), name, parent, at, size);
        auto& t = e.gameObject().AddComponent<Text>();
        t.text = text;
        t.fontSize = 40;
        return t;
    }
};

TEST_F(CanvasDrawFixture, ElementsAreDrawnWhereTheLayoutPutsThemParentsFirst) {
    GameObject& canvas = CreateCanvas(rt.scene(), "Menu", {1920, 1080});
    auto& button = CreateElement(rt.scene(), "Play", canvas.transform(), {0, 30}, {420, 100});
    button.gameObject().AddComponent<Image>();
    button.gameObject().AddComponent<Button>();
    AddText(button.transform(), "Label", {0, 0}, {420, 100}, "Play");

    DrawList l = Build();
    ASSERT_EQ(l.canvases.size(), 1u);
    const DrawCanvas& c = l.canvases[0];
    EXPECT_EQ(c.pixelSize, Vec2(1920, 1080));
    // Two items for three components: the Button draws nothing itself but marks the Image on its
    // object as a control.
    ASSERT_EQ(c.items.size(), 2u);
    EXPECT_EQ(c.items[0].kind, DrawUiItem::Kind::Image);
    EXPECT_TRUE(c.items[0].control);
    EXPECT_EQ(c.items[1].kind, DrawUiItem::Kind::Text);
    EXPECT_EQ(c.items[1].text, "Play");
    EXPECT_FLOAT_EQ(c.items[1].fontSize, 40);
    // Centre of a 1920 × 1080 canvas plus (0, 30); 420 × 100 around it.
    EXPECT_NEAR(c.items[0].corners[0].x, 960 - 210, 1e-3f);
    // Corner 0 is the low end in x and y and corner 2 the high end; the element's offset of 30
    // adds to y.
    EXPECT_NEAR(c.items[0].corners[0].y, 540 + 30 - 50, 1e-3f);
    EXPECT_NEAR(c.items[0].corners[2].x, 960 + 210, 1e-3f);
    EXPECT_NEAR(c.items[0].corners[2].y, 540 + 30 + 50, 1e-3f);

    button.transform().localScale = {2, 2, 1};
    // The label is not scaled itself: it inherits the 2 from the button, and 40 × 2 gives 80.
    EXPECT_FLOAT_EQ(Build().canvases[0].items[1].fontSize, 80) << "text grows with its element's scale";
}

TEST_F(CanvasDrawFixture, GroupsFadeAndLockHiddenElementsAreLeftOut) {
    GameObject& canvas = CreateCanvas(rt.scene(), "Hud");
    auto& panel = CreateElement(rt.scene(), "Panel", canvas.transform(), {0, 0}, {200, 200});
    auto& group = panel.gameObject().AddComponent<CanvasGroup>();
    group.alpha = 0.5f;
    group.interactable = false;
    auto& b = CreateElement(rt.scene(), "B", panel.transform(), {0, 0}, {50, 50});
    b.gameObject().AddComponent<Image>().color = Color(1, 0, 0, 0.8f);
    b.gameObject().AddComponent<Button>();
    Text& hidden = AddText(panel.transform(), "Hidden", {0, 0}, {10, 10}, "x");
    hidden.gameObject().SetActive(false);
    // Fully transparent text is dropped like the inactive one above, so only the image of B is
    // left to draw.
    AddText(panel.transform(), "Clear", {0, 0}, {10, 10}, "y").color.a = 0;

    DrawList l = Build();
    ASSERT_EQ(l.canvases[0].items.size(), 1u);
    const DrawUiItem& it = l.canvases[0].items[0];
    // The group's alpha multiplies the image's own, 0.8 × 0.5 = 0.4, and leaves red, green and
    // blue alone.
    EXPECT_NEAR(it.color.a, 0.4f, 1e-5f);
    EXPECT_EQ(it.color.r, 1);
    // The lock comes from the group on the panel, one level above the button that shows it.
    EXPECT_TRUE(it.locked);

    group.alpha = 0;
    EXPECT_TRUE(Build().canvases[0].items.empty()) << "a group faded out shows nothing";
}

TEST_F(CanvasDrawFixture, CanvasesDrawBySortingOrderAndAFieldShowsItsText) {
    GameObject& top = CreateCanvas(rt.scene(), "Top");
    // Top is created first but must come out last, so the order cannot be that of creation.
    top.GetComponent<Canvas>()->sortingOrder = 10;
    GameObject& menu = CreateCanvas(rt.scene(), "Menu");
    GameObject& gone = CreateCanvas(rt.scene(), "Gone");
    // A disabled canvas gives no entry at all, not an empty one, hence two canvases out of three.
    gone.GetComponent<Canvas>()->SetEnabled(false);
    auto& field = CreateElement(rt.scene(), "Code", menu.transform(), {0, 0}, {400, 100});
    field.gameObject().AddComponent<Image>();
    auto& input = field.gameObject().AddComponent<InputField>();
    AddText(field.transform(), "Placeholder", {0, 0}, {400, 100}, "Room code").color = Color(0.6f, 0.6f, 0.6f, 1);

    DrawList l = Build();
    ASSERT_EQ(l.canvases.size(), 2u);
    EXPECT_EQ(l.canvases[0].name, "Menu");
    EXPECT_EQ(l.canvases[1].name, "Top");
    ASSERT_EQ(l.canvases[0].items.size(), 2u);
    EXPECT_EQ(l.canvases[0].items[1].text, "Room code");

    input.SetText("12345");
    // Only the text differs from the first list: the count stays at two and the size is still the
    // placeholder's 40, but the grey of the hint is not taken over.
    l = Build();
    ASSERT_EQ(l.canvases[0].items.size(), 2u) << "the typed text takes the placeholder's place";
    EXPECT_EQ(l.canvases[0].items[1].text, "12345");
    EXPECT_FLOAT_EQ(l.canvases[0].items[1].fontSize, 40);
    EXPECT_EQ(l.canvases[0].items[1].color, Color::white()) << "typed text is brighter than the hint";
}

TEST_F(CanvasDrawFixture, ASliderShowsItsFillAndHandleInsideItsTrackAtEveryValue) {
    GameObject& canvas = CreateCanvas(rt.scene(), "Menu", {1920, 1080});
    auto& track = CreateElement(rt.scene(), "Transparency", canvas.transform(), {0, 0}, {600, 50});
    track.gameObject().AddComponent<Image>();
    auto& slider = track.gameObject().AddComponent<Slider>();
    // The track is 600 wide around the centre, so it runs from 660 to 1260.
    const float left = 960 - 300, right = 960 + 300;
    for (float v : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(v);
        slider.SetValue(v);
        const std::vector<DrawUiItem> items = Build().canvases[0].items;
        ASSERT_EQ(items.size(), v > 0 ? 3u : 2u) << "the track, the fill when there is any, the handle";
        // The handle comes last whether or not there is a fill, so it is drawn over both; items[1]
        // is the fill only when v is above 0.
        const DrawUiItem& handle = items.back();
        const float mid = (handle.corners[0].x + handle.corners[2].x) / 2;
        EXPECT_GE(handle.corners[0].x, left);
        EXPECT_LE(handle.corners[2].x, right);
        // The centre follows the value but stops 15 short of each end, so that the handle stays
        // within the track: 675 at 0, 960 at 0.5 and 1245 at 1.
        EXPECT_NEAR(mid, std::clamp(left + 600 * v, left + 15, right - 15), 1.0f) << "the handle marks the value";
        if (v > 0) {
            // The fill is inset by 4 on each side, which leaves 592 of the 600: at 0.5 it ends at
            // 660 + 4 + 296 = 960, at 1 it ends at 1256.
            EXPECT_NEAR(items[1].corners[2].x, left + 4 + 592 * v, 1e-3f) << "filled up to the value";
        }
    }
}

TEST_F(CanvasDrawFixture, LabelsOfTheWorld) {
    auto& o = rt.scene().CreateObject("Board");
    o.transform().localPosition = {1, 2, 3};
    auto& t = o.AddComponent<TextMesh>();
    t.text = "Map 1";
    t.characterSize = 0.5f;
    // No canvas exists here: text placed in the world goes to the list's labels and carries its
    // world matrix instead of corners.
    DrawList l = Build();
    ASSERT_EQ(l.labels.size(), 1u);
    EXPECT_EQ(l.labels[0].text, "Map 1");
    EXPECT_EQ(l.labels[0].world.translation(), Vec3(1, 2, 3));
    t.SetEnabled(false);
    EXPECT_TRUE(Build().labels.empty());
}

}  // namespace
}  // namespace sc

/*
 * Builds small scenes, runs frames and inspects the draw list that the renderer hands to its
 * output. Rendering::Of owns a recording output, and the tests read the last list through a
 * pointer kept from before the handover. They check which renderers get into the list, what each
 * item carries over from its transform and material, and how items are ordered: opaque, blended
 * from back to front, additive, then see-through. Cameras, sky, lines and effects are checked in
 * the same list. The final test covers a runtime with no output, where a list has to be asked for.
 */
#include "platform/render/DrawList.h"

#include <gtest/gtest.h>

#include "platform/app/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageEffect.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace sc {
namespace {

// Puts a recording output in place before any object exists. `rec` does not own it, so it stays
// valid only as long as the renderer keeps that output.
struct DrawListFixture : ::testing::Test {
    Runtime rt;
    RecordingOutput* rec = nullptr;
    void SetUp() override {
        rt.log().SetSink([](LogLevel, std::string_view) {});
        auto out = std::make_unique<RecordingOutput>();
        // Taken before the move, which leaves `out` empty.
        rec = out.get();
        Rendering::Of(rt).SetOutput(std::move(out));
    }
    // Makes a cube with its own position and colour. `at` is local to `parent`, and thus a world
    // position when no parent is given. The renderer is returned so that a test can set further
    // flags on it.
    MeshRenderer& Box(const std::string& name, Vec3 at, Color c, Transform* parent = nullptr) {
        auto& o = rt.scene().CreateObject(name, parent);
        o.transform().localPosition = at;
        auto& m = o.AddComponent<MeshRenderer>();
        m.primitive = PrimitiveType::Cube;
        m.material().color = c;
        return m;
    }
    // Runs one frame and returns the recorder's own list, not a copy: a reference from an earlier
    // call shows the newer frame after the next one.
    const DrawList& Frame() {
        rt.Frame(1.0f / 60.0f);
        return rec->last;
    }
};

TEST_F(DrawListFixture, TheListHoldsExactlyTheShownRenderers) {
    auto& a = Box("A", {1, 0, 0}, Color::red());
    auto& b = Box("B", {2, 0, 0}, Color::green());
    auto& c = Box("C", {3, 0, 0}, Color::white());
    rt.scene().CreateObject("Named").AddComponent<MeshRenderer>().mesh = "Truck";
    rt.scene().CreateObject("Nothing").AddComponent<MeshRenderer>();  // no shape, no mesh
    // A, B, C and the named mesh make 4; the renderer with neither a shape nor a mesh adds no
    // item.
    EXPECT_EQ(Frame().items.size(), 4u);
    EXPECT_EQ(rec->frames, 1);

    a.SetEnabled(false);
    b.gameObject().SetActive(false);
    rt.scene().Destroy(c.gameObject());
    const DrawList& l = Frame();
    ASSERT_EQ(l.items.size(), 1u) << "disabled, inactive and destroyed renderers leave the list";
    EXPECT_EQ(l.items[0].mesh, "Truck");
    // The registry still holds "Named" and "Nothing", because it tracks what is shown, whether or
    // not it has something to draw.
    EXPECT_EQ(Registry<Renderer>::Of(rt.scene()).items().size(), 2u) << "the shown ones, drawable or not";

    a.SetEnabled(true);
    b.gameObject().SetActive(true);
    EXPECT_EQ(Frame().items.size(), 3u);
}

TEST_F(DrawListFixture, ItemsCarryTheirWorldTransformAndLook) {
    auto& root = rt.scene().CreateObject("Root");
    root.transform().localPosition = {10, 0, 0};
    root.transform().localRotation = Quat::Euler(0, 90, 0);
    root.transform().localScale = {2, 2, 2};
    // The parent doubles the offset of 1 along z and turns it to +x, so the box's centre ends up
    // at (12, 0, 0).
    auto& box = Box("Box", {0, 0, 1}, Color(0.2f, 0.4f, 0.6f), &root.transform());
    box.transform().localScale = {1, 3, 1};
    auto& lamp = Box("Lamp", {0, 5, 0}, Color::white());
    lamp.material().SetColor("_EmissionColor", Color(1, 0.9f, 0.5f));

    const DrawList& l = Frame();
    ASSERT_EQ(l.items.size(), 2u);
    // The order of two opaque items depends on their sort keys, so each is found by its emissive
    // flag instead of its index.
    const DrawItem* b = l.items[0].emissive ? &l.items[1] : &l.items[0];
    const DrawItem* e = l.items[0].emissive ? &l.items[0] : &l.items[1];
    Vec3 world = box.transform().position();
    Vec3 got = b->world.translation();
    EXPECT_NEAR(got.x, world.x, 1e-4f);
    EXPECT_NEAR(got.z, world.z, 1e-4f);
    // The box's top (local y 0.5) sits 0.5 × 3 × 2 above its centre.
    Vec3 top = b->world.MultiplyPoint({0, 0.5f, 0});
    EXPECT_NEAR(top.y - got.y, 3.0f, 1e-4f);
    EXPECT_EQ(b->color, Color(0.2f, 0.4f, 0.6f));
    EXPECT_FALSE(b->emissive);
    EXPECT_TRUE(e->emissive);
    EXPECT_EQ(e->emission, Color(1, 0.9f, 0.5f));
}

TEST_F(DrawListFixture, ItemsOfOneShapeAndMaterialAreGroupedTogether) {
    auto steel = std::make_shared<Material>("Steel", Color(0.5f, 0.5f, 0.5f));
    for (int i = 0; i < 6; ++i) {
        auto& o = rt.scene().CreateObject("Part");
        auto& m = o.AddComponent<MeshRenderer>();
        m.primitive = i % 2 ? PrimitiveType::Sphere : PrimitiveType::Cube;
        // All six share one material object, so their shape is the one thing that can split them
        // into groups.
        m.sharedMaterial = steel;
    }
    const DrawList& l = Frame();
    ASSERT_EQ(l.items.size(), 6u);
    int changes = 0;
    // Creation alternates cube and sphere, which unsorted would give 5 changes of key between
    // neighbours. One change means each shape forms a single run.
    for (size_t i = 1; i < l.items.size(); ++i) changes += l.items[i].sortKey != l.items[i - 1].sortKey;
    EXPECT_EQ(changes, 1) << "two groups: the cubes, then the spheres";
}

TEST_F(DrawListFixture, TranslucentItemsComeLastFarthestFromTheViewerFirst) {
    auto& eye = rt.scene().CreateObject("Eye");
    eye.SetTag("MainCamera");
    eye.AddComponent<Camera>();
    // The panes are created at distances 2, 20 and 8, neither ascending nor descending, so the
    // expected 20, 8, 2 cannot come from creation order or its reverse.
    Box("Near glass", {0, 0, 2}, Color(1, 1, 1, 0.5f));
    Box("Wall", {0, 0, 30}, Color(1, 0, 0));
    Box("Far glass", {0, 0, 20}, Color(1, 1, 1, 0.5f));
    Box("Middle glass", {0, 0, 8}, Color(1, 1, 1, 0.5f));
    const DrawList& l = Frame();
    ASSERT_EQ(l.items.size(), 4u);
    // An alpha of 1 marks the wall, which comes first although it is farther away than the glass.
    EXPECT_EQ(l.items[0].color.a, 1.0f) << "opaque first";
    EXPECT_FLOAT_EQ(l.items[1].world.translation().z, 20);
    EXPECT_FLOAT_EQ(l.items[2].world.translation().z, 8);
    EXPECT_FLOAT_EQ(l.items[3].world.translation().z, 2);
}

// Additive looks add up in any order and see-through ones draw over everything, so both
// come after the blended items and stay out of their back-to-front sort.
TEST_F(DrawListFixture, AdditiveThenSeeThroughItemsFollowTheBlendedOnesWhateverTheirDistance) {
    auto& eye = rt.scene().CreateObject("Eye");
    eye.SetTag("MainCamera");
    eye.AddComponent<Camera>();
    // At 40 it is farther than both panes, so a sort by distance alone would draw it before them.
    Box("Heat", {0, 0, 40}, Color(1, 0.45f, 0.1f)).seeThrough = true;
    Box("Flash far", {0, 0, 30}, Color(1, 1, 0.8f, 0.5f)).additive = true;
    Box("Near glass", {0, 0, 2}, Color(1, 1, 1, 0.5f));
    // Its alpha is 1, yet it must not land among the opaque items: the additive flag decides the
    // group, not the colour.
    Box("Flash near", {0, 0, 3}, Color(1, 1, 0.8f)).additive = true;
    Box("Wall", {0, 0, 50}, Color(1, 0, 0));
    Box("Far glass", {0, 0, 20}, Color(1, 1, 1, 0.5f));
    const DrawList& l = Frame();
    ASSERT_EQ(l.items.size(), 6u);
    // The wall at 50 is opaque; the panes at 20 and 2 follow from back to front.
    const float order[] = {50, 20, 2};
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(l.items[size_t(i)].world.translation().z, order[i]) << i;
    // The two flashes may come in either order, so just their group is checked.
    EXPECT_TRUE(l.items[3].additive && l.items[4].additive);
    EXPECT_FALSE(l.items[3].seeThrough || l.items[4].seeThrough);
    EXPECT_TRUE(l.items[5].seeThrough) << "drawn last, over the scene";
    EXPECT_EQ(l.items[5].color.a, 1.0f) << "in its own colour";
}

TEST_F(DrawListFixture, CamerasSkyLinesAndEffects) {
    // Created first but given depth 5, so it has to come second; creation order would put it
    // first.
    auto& far = rt.scene().CreateObject("Far").AddComponent<Camera>();
    far.depth = 5;
    auto& eye = rt.scene().CreateObject("Eye");
    eye.SetTag("MainCamera");
    eye.transform().localPosition = {0, 2, -3};
    auto& cam = eye.AddComponent<Camera>();
    cam.fieldOfView = 40;
    auto& fx = eye.AddComponent<ImageEffect>();
    fx.material = std::make_shared<Material>("Flash", Color::white());
    RenderSettings::Of(rt.scene()).skybox = std::make_shared<Material>("Night", Color(0.04f, 0.05f, 0.12f));
    auto& line = rt.scene().CreateObject("Rope").AddComponent<LineRenderer>();
    line.SetPositions({{0, 0, 0}, {0, 3, 0}});
    auto& dot = rt.scene().CreateObject("Dot").AddComponent<LineRenderer>();
    // One point has no segment to draw, so this renderer must add no line.
    dot.SetPositionCount(1);

    const DrawList& l = Frame();
    ASSERT_EQ(l.cameras.size(), 2u);
    EXPECT_FLOAT_EQ(l.cameras[0].fieldOfView, 40) << "lower depth first";
    EXPECT_TRUE(l.cameras[0].main);
    EXPECT_FALSE(l.cameras[1].main);
    // Must point to the entry inside the list itself, so it is valid no longer than that list is
    // unchanged.
    EXPECT_EQ(l.mainCamera(), &l.cameras[0]);
    EXPECT_EQ(l.cameras[0].position, Vec3(0, 2, -3));
    ASSERT_EQ(l.cameras[0].effects.size(), 1u);
    EXPECT_EQ(l.cameras[0].effects[0]->name, "Flash");
    EXPECT_TRUE(l.hasSky);
    EXPECT_EQ(l.skyName, "Night");
    EXPECT_EQ(l.sky, Color(0.04f, 0.05f, 0.12f));
    ASSERT_EQ(l.lines.size(), 1u) << "a line of one point draws nothing";
    EXPECT_EQ(l.lines[0].points.size(), 2u);
    EXPECT_TRUE(l.items.empty()) << "line renderers are lines, not meshes";

    cam.SetEnabled(false);
    // The untagged camera at depth 5 is the one that remains.
    EXPECT_EQ(Frame().cameras.size(), 1u);
}

// With no output to receive it, a frame skips building the list. Build still works on request and
// fills the list the caller passes in, here with the one cube.
TEST(DrawListOutputless, WithoutAnOutputNothingIsBuilt) {
    Runtime rt;
    auto& r = Rendering::Of(rt);
    rt.scene().CreateObject("A").AddComponent<MeshRenderer>().primitive = PrimitiveType::Cube;
    rt.Frame(1.0f / 60.0f);
    EXPECT_TRUE(r.lastList().items.empty());
    DrawList l;
    r.Build(rt.scene(), l);
    EXPECT_EQ(l.items.size(), 1u);
}

}  // namespace
}  // namespace sc

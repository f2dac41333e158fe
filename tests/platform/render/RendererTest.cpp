/*
 * Checks that renderers, lines, scene settings and materials keep their state apart and handle bad
 * requests predictably. Most tests share a fixture whose runtime drops log output but captures it,
 * so warnings can be asserted after the call that caused them. The material property test builds
 * its shader and material directly and needs no runtime.
 */
#include "platform/render/Renderer.h"

#include <gtest/gtest.h>

#include "platform/app/Runtime.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/Scene.h"

namespace sc {
namespace {

struct RenderFixture : ::testing::Test {
    Runtime rt;
    void SetUp() override {
        rt.log().SetSink([](LogLevel, std::string_view) {});
        rt.log().StartCapture();
    }
};

TEST_F(RenderFixture, EditingARenderersMaterialLeavesTheSharedOneAlone) {
    auto steel = std::make_shared<Material>("Steel", Color(0.5f, 0.5f, 0.5f));
    auto& a = rt.scene().CreateObject("A").AddComponent<MeshRenderer>();
    auto& b = rt.scene().CreateObject("B").AddComponent<MeshRenderer>();
    a.sharedMaterial = b.sharedMaterial = steel;
    // The first material() call gives a its own copy of steel, so the write lands on the copy
    // while b and steel stay grey.
    a.material().color = Color::red();
    EXPECT_EQ(a.color(), Color::red());
    EXPECT_EQ(b.color(), Color(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(steel->color, Color(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(a.sharedMaterial->name, "Steel");
    Material* own = &a.material();
    EXPECT_EQ(&a.material(), own) << "copied once";

    // With no material assigned, color() falls back to white and material() has to supply one that
    // can be written.
    auto& bare = rt.scene().CreateObject("C").AddComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(bare.color(), Color::white());
    bare.material().color = Color::green();
    EXPECT_EQ(bare.color(), Color::green());
}

TEST_F(RenderFixture, ARendererIsShownWhileEnabledOnAnActiveObject) {
    auto& o = rt.scene().CreateObject("Body");
    auto& r = o.AddComponent<MeshRenderer>();
    r.primitive = PrimitiveType::Capsule;
    EXPECT_TRUE(r.visible());
    r.SetEnabled(false);
    EXPECT_FALSE(r.visible());
    // Enabled again first, so the inactive object is the only reason left to hide it.
    r.SetEnabled(true);
    o.SetActive(false);
    EXPECT_FALSE(r.visible());
}

TEST_F(RenderFixture, LinesHoldTwoPointsOrManyInWorldOrLocalSpace) {
    auto& o = rt.scene().CreateObject("Rope");
    o.transform().localPosition = {0, 10, 0};
    auto& line = o.AddComponent<LineRenderer>();
    ASSERT_EQ(line.positionCount(), 2);
    EXPECT_EQ(line.GetPosition(1), Vec3::zero());
    line.SetPosition(0, {1, 2, 3});
    line.SetPosition(1, {4, 5, 6});
    EXPECT_EQ(line.GetPosition(1), Vec3(4, 5, 6));
    EXPECT_EQ(line.worldPositions()[0], Vec3(1, 2, 3));

    // Valid indexes here are 0 and 1. A set outside them warns and leaves the count at 2 instead
    // of growing the line; a bad get warns and returns zero.
    line.SetPosition(2, {9, 9, 9});
    line.SetPosition(-1, {9, 9, 9});
    EXPECT_EQ(line.GetPosition(5), Vec3::zero());
    EXPECT_TRUE(rt.log().Contains("SetPosition(2) outside its 2 points", LogLevel::Warning));
    EXPECT_TRUE(rt.log().Contains("SetPosition(-1)", LogLevel::Warning));
    EXPECT_TRUE(rt.log().Contains("GetPosition(5)", LogLevel::Warning));
    EXPECT_EQ(line.positionCount(), 2);

    line.SetPositions({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    // In local space the object's position is added: (1, 1, 0) under an object at (0, 10, 0)
    // becomes (1, 11, 0).
    line.useWorldSpace = false;
    std::vector<Vec3> want = {{0, 10, 0}, {1, 10, 0}, {1, 11, 0}};
    EXPECT_EQ(line.worldPositions(), want);
    line.SetPositionCount(1);
    EXPECT_EQ(line.positionCount(), 1);
    line.SetPositionCount(-3);
    EXPECT_EQ(line.positionCount(), 0);

    line.SetWidth(0.02f);
    line.SetColor(Color::red());
    EXPECT_FLOAT_EQ(line.endWidth, 0.02f);
    EXPECT_EQ(line.startColor, Color::red());
}

TEST_F(RenderFixture, EachSceneHasItsOwnSky) {
    rt.RegisterScene(0, "Menu", [](Scene&) {});
    rt.RegisterScene(1, "Mission", [](Scene&) {});
    rt.LoadScene(1);
    auto night = std::make_shared<Material>("Night", Color(0.05f, 0.05f, 0.1f));
    // Settings belong to the scene passed to Of, so the scene loaded next does not inherit this
    // sky.
    RenderSettings::Of(rt.scene()).skybox = night;
    EXPECT_EQ(RenderSettings::Of(rt.scene()).skybox, night);
    rt.LoadScene(0);
    EXPECT_EQ(RenderSettings::Of(rt.scene()).skybox, nullptr) << "a new scene starts without a sky material";
}

TEST(MaterialProperties, AreTypedAndDeclaredByTheShader) {
    auto shader = std::make_shared<Shader>(Shader{"Edges", {"_Threshold", "_Color"}});
    Material m(shader);
    EXPECT_EQ(m.name, "Edges");
    EXPECT_TRUE(m.HasProperty("_Color"));
    EXPECT_FALSE(m.HasProperty("_BackColor"));
    EXPECT_FALSE(Material("plain").HasProperty("_Color"));

    m.SetFloat("_Threshold", 0.25f);
    m.SetColor("_Color", Color(0.5f, 0.5f, 0.5f));
    // The shader does not declare _Dir, yet the value is stored and can be read back.
    m.SetVector("_Dir", {0, 1, 0});
    EXPECT_FLOAT_EQ(m.GetFloat("_Threshold"), 0.25f);
    EXPECT_EQ(m.GetColor("_Color"), Color(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(m.GetVector("_Dir"), Vec3(0, 1, 0));
    // A property stored under another type counts as absent, so the caller's fallback of -1 comes
    // back.
    EXPECT_FLOAT_EQ(m.GetFloat("_Color", -1), -1) << "a colour is not a float";
    EXPECT_EQ(m.GetColor("_Missing", Color::clear()), Color::clear());
    m.SetFloat("_Threshold", 0.5f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Threshold"), 0.5f);
    // Setting _Threshold again replaced its value, so three names give three entries.
    EXPECT_EQ(m.properties().size(), 3u);
}

}  // namespace
}  // namespace sc

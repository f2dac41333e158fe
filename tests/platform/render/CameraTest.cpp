/*
 * Checks how a camera maps between viewport, pixels and world, which cameras are chosen and in
 * what order they draw, and which image-effect passes a rendered image records. Most tests share
 * one camera whose position, turn, field of view and 2:1 resolution keep the expected numbers
 * simple enough to work out by hand. The projection depends on the Screen service through the
 * aspect ratio, so changing the resolution changes the rays. The last tests check that service
 * alone: its configured start, the sizes it refuses, and how native and rendering size relate.
 */
#include "platform/render/Camera.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/app/Runtime.h"
#include "platform/render/ImageEffect.h"
#include "platform/render/Screen.h"
#include "platform/scene/Scene.h"

namespace sc {
namespace {

// Compares by component within a tolerance, since square roots and rotations leave rounding
// errors; `what` tells the cases of a loop apart in a failure message.
void ExpectVec(Vec3 got, Vec3 want, const std::string& what, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

// Gives each test a fresh runtime with a silenced log and one untagged camera. `cam` points into
// the scene that `rt` owns, so it must not outlive the fixture.
struct CameraFixture : ::testing::Test {
    Runtime rt;
    Camera* cam = nullptr;
    void SetUp() override {
        rt.log().SetSink([](LogLevel, std::string_view) {});
        Screen::Of(rt).SetResolution(200, 100);
        auto& o = rt.scene().CreateObject("Cam");
        // At (1, 2, 3), turned 90 degrees right: it looks along +x, its right is -z.
        o.transform().localPosition = {1, 2, 3};
        o.transform().localRotation = Quat::Euler(0, 90, 0);
        cam = &o.AddComponent<Camera>();
        cam->fieldOfView = 90;  // tan(45) = 1 up, aspect 2: tan = 2 across
        cam->nearClipPlane = 0.5f;
    }
};

TEST_F(CameraFixture, ViewportRaysMatchHandComputedValues) {
    // These are the lengths that normalize the expected directions. The top-right corner is local
    // (2, 1, 1), in world (1, 1, -2), whose length is sqrt(1 + 1 + 4).
    const float s6 = std::sqrt(6.0f), s2 = std::sqrt(2.0f);
    struct Case { Vec3 viewport; Vec3 dir; };
    // Camera-local directions (2(x)-1)*2, (2y-1)*1, 1, turned by the yaw: local (a, b, c)
    // lands at world (c, b, -a).
    const Case cases[] = {
        {{0.5f, 0.5f, 0}, {1, 0, 0}},
        {{1, 1, 0}, Vec3(1, 1, -2) / s6},
        {{0, 0, 0}, Vec3(1, -1, 2) / s6},
        {{0.5f, 1, 7}, Vec3(1, 1, 0) / s2},  // z is ignored
        {{0.75f, 0.5f, 0}, Vec3(1, 0, -1) / s2},
    };
    for (const Case& c : cases) {
        // Forward is +x, so the x of a unit direction is its cosine to forward, and 0.5 / x is the
        // length along the ray that reaches depth 0.5. For the top-right corner the origin is (1,
        // 2, 3) + (0.5, 0.5, -1) = (1.5, 2.5, 2).
        Ray r = cam->ViewportPointToRay(c.viewport);
        std::string what = "viewport " + ToString(c.viewport);
        ExpectVec(r.direction, c.dir, what);
        // The ray starts on the near plane: 0.5 m along forward, scaled out to the corner.
        ExpectVec(r.origin, Vec3(1, 2, 3) + c.dir * (0.5f / c.dir.x), what);
    }
    Ray px = cam->ScreenPointToRay({200, 100, 0});
    ExpectVec(px.direction, Vec3(1, 1, -2) / s6, "top-right pixel");
    ExpectVec(cam->ScreenPointToRay({100, 50, 0}).direction, {1, 0, 0}, "centre pixel");
}

TEST_F(CameraFixture, WorldToViewportPointInvertsTheProjection) {
    // 4 m ahead, 1 m up and 2 m to the right (-z): x = (2 / (4 * 2) + 1) / 2, y = (1 / 4 + 1) / 2.
    ExpectVec(cam->WorldToViewportPoint({5, 3, 1}), {0.625f, 0.625f, 4}, "ahead");
    // 0.625 × 200 = 125 and 0.625 × 100 = 62.5; z stays the distance in metres and is not scaled
    // to pixels.
    ExpectVec(cam->WorldToScreenPoint({5, 3, 1}), {125, 62.5f, 4}, "ahead, pixels");
    EXPECT_LT(cam->WorldToViewportPoint({-3, 2, 3}).z, 0) << "behind the camera";
    // This point lies beside the camera at depth 0, where the perspective division has a zero
    // divisor; x and y must still be finite numbers.
    Vec3 onPlane = cam->WorldToViewportPoint({1, 2, 5});
    EXPECT_TRUE(std::isfinite(onPlane.x) && std::isfinite(onPlane.y));

    // Here z is the distance ahead of the camera. The depths 3, 10 and 2 all lie beyond the near
    // plane at 0.5, so the offset from the ray's origin points forward and can be compared with
    // its direction.
    for (Vec3 v : {Vec3(0.1f, 0.9f, 3), Vec3(0.5f, 0.5f, 10), Vec3(1, 0, 2)}) {
        Vec3 w = cam->ViewportToWorldPoint(v);
        ExpectVec(cam->WorldToViewportPoint(w), v, "round trip " + ToString(v), 1e-4f);
        // The ray through the same point passes through it.
        Ray r = cam->ViewportPointToRay(v);
        Vec3 off = w - r.origin;
        ExpectVec(off.normalized(), r.direction, "on the ray " + ToString(v), 1e-4f);
    }
}

TEST_F(CameraFixture, AspectFollowsTheRenderingResolutionUnlessOverridden) {
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
    EXPECT_EQ(cam->pixelWidth(), 200);
    Screen::Of(rt).SetResolution(90, 120);
    EXPECT_FLOAT_EQ(cam->aspect(), 0.75f);
    cam->aspectOverride = 1;
    EXPECT_FLOAT_EQ(cam->aspect(), 1.0f);
    // With an aspect of 1 and tan(45) = 1 the right edge is local (1, 0, 1), which the yaw turns
    // into world (1, 0, -1).
    ExpectVec(cam->ViewportPointToRay({1, 0.5f, 0}).direction, Vec3(1, 0, -1).normalized(), "square");
}

TEST_F(CameraFixture, TheMainCameraIsTheFirstActiveEnabledOneTaggedMainCamera) {
    // The fixture's camera is active and enabled, so the missing tag alone rules it out.
    EXPECT_EQ(Camera::main(rt.scene()), nullptr) << "untagged";
    auto& a = rt.scene().CreateObject("A");
    a.SetTag("MainCamera");
    auto& camA = a.AddComponent<Camera>();
    auto& b = rt.scene().CreateObject("B");
    b.SetTag("MainCamera");
    auto& camB = b.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(rt.scene()), &camA);
    // A disabled component and, further down, an inactive object must both make the search move on
    // to the next candidate.
    camA.SetEnabled(false);
    EXPECT_EQ(Camera::main(rt.scene()), &camB);
    b.SetActive(false);
    EXPECT_EQ(Camera::main(rt.scene()), nullptr);
}

TEST_F(CameraFixture, CamerasDrawInDepthOrder) {
    auto& drone = rt.scene().CreateObject("Drone").AddComponent<Camera>();
    auto& hud = rt.scene().CreateObject("Hud").AddComponent<Camera>();
    drone.depth = 2;
    hud.depth = -1;
    std::vector<Camera*> want = {&hud, cam, &drone};
    EXPECT_EQ(Camera::allCameras(rt.scene()), want);
    // The drone was created before the hud, so on a tie at -1 it moves ahead of it.
    drone.depth = -1;
    want = {&drone, &hud, cam};
    EXPECT_EQ(Camera::allCameras(rt.scene()), want) << "equal depths keep creation order";
}

// Counts the images it is asked to prepare and builds a new material for each. Without a shader it
// clears `material`, which leaves the effect with no pass to add.
struct CountingEffect : ImageEffect {
    int images = 0;
    std::shared_ptr<const Shader> shader;
    void OnRenderImage() override {
        ++images;
        material = shader ? std::make_shared<Material>(shader) : nullptr;
    }
};

TEST_F(CameraFixture, ImageEffectsPrepareAPassForEachImage) {
    auto edges = std::make_shared<Shader>(Shader{"Edges", {"_Threshold"}});
    auto& fx = cam->gameObject().AddComponent<CountingEffect>();
    fx.shader = edges;
    auto& tint = cam->gameObject().AddComponent<ImageEffect>();
    tint.material = std::make_shared<Material>("Tint");

    rt.Frame(1.0f / 60.0f);
    Screen::Of(rt).RenderFrame(rt.scene());
    const CameraImage& img = cam->lastImage();
    EXPECT_EQ(img.frame, 1u);
    EXPECT_EQ(img.width, 200);
    ASSERT_EQ(img.passes.size(), 2u);
    EXPECT_EQ(img.passes[0]->name, "Edges");
    EXPECT_EQ(img.passes[1]->name, "Tint");
    EXPECT_FALSE(img.blank);
    // A copy of the pointer, because `img` refers to the camera's own record. Holding it also
    // keeps the first material alive, so the next one cannot reuse its address and look equal.
    std::shared_ptr<const Material> first = img.passes[0];
    cam->Render();
    EXPECT_EQ(fx.images, 2);
    EXPECT_NE(cam->lastImage().passes[0], first) << "a fresh material for each image";

    tint.SetEnabled(false);
    // With the tint disabled and no shader left, neither effect supplies a pass, and the image has
    // to be marked blank.
    fx.shader = nullptr;
    cam->Render();
    EXPECT_TRUE(cam->lastImage().blank) << "an effect without a shader draws nothing";
    EXPECT_TRUE(cam->lastImage().passes.empty());
}

TEST(ScreenService, StartsFromConfigurationAndRefusesNonSizes) {
    Runtime rt;
    rt.log().SetSink([](LogLevel, std::string_view) {});
    rt.log().StartCapture();
    // The sizes are set before the first Screen::Of, since the service starts from them.
    rt.config().Set("screen.width", "1280");
    rt.config().Set("screen.height", "720");
    Screen& s = Screen::Of(rt);
    EXPECT_EQ(s.width(), 1280);
    EXPECT_EQ(s.nativeHeight(), 720);

    // Integer division gives 426 × 240, the size that the refused calls below must leave
    // untouched.
    s.SetResolution(1280 / 3, 720 / 3);
    EXPECT_EQ(s.width(), 426);
    EXPECT_EQ(s.nativeWidth(), 1280) << "the display keeps its size";
    s.SetResolution(0, 100);
    s.SetNativeSize(-5, 5);
    EXPECT_EQ(s.width(), 426);
    EXPECT_EQ(s.height(), 240);
    EXPECT_TRUE(rt.log().Contains("SetResolution(0, 100)", LogLevel::Warning));
    EXPECT_TRUE(rt.log().Contains("SetNativeSize(-5, 5)", LogLevel::Warning));

    s.SetNativeSize(800, 600);
    // A new native size also resets the rendering size, which had been 426.
    EXPECT_EQ(s.width(), 800);
    EXPECT_EQ(s.nativeWidth(), 800);
    // The two accepted calls count; the two refused ones do not.
    EXPECT_EQ(s.resolutionChanges(), 2);
}

TEST(ScreenService, AConfiguredSideOutsideTheWindowsBoundsIsOneLineAndKeepsItsDefault) {
    // `line` is the part of the message to look for, and `w` and `h` the size that results. A bad
    // side falls back to its own default, 1920 or 1080, while the other keeps its configured
    // value.
    struct Case { const char* width; const char* height; int w, h; const char* line; };
    const Case cases[] = {
        {"-5", "720", 1920, 720, "config: screen.width: -5 refused: must be an integer in [64, 16384]; keeping 1920"},
        {"1280", "100000", 1280, 1080, "config: screen.height: 100000 refused: must be an integer in [64, 16384]; keeping 1080"},
        {"wide", "720", 1920, 720, "config: screen.width: \"wide\" refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        Runtime rt;
        rt.log().SetSink([](LogLevel, std::string_view) {});
        rt.log().StartCapture();
        rt.config().Set("screen.width", c.width);
        rt.config().Set("screen.height", c.height);
        Screen& s = Screen::Of(rt);
        EXPECT_EQ(s.width(), c.w);
        EXPECT_EQ(s.height(), c.h);
        EXPECT_EQ(s.nativeWidth(), c.w);
        // One bad side must give exactly one message, even though both width and height have been
        // read several times by now.
        ASSERT_EQ(rt.log().captured().size(), 1u);
        EXPECT_NE(rt.log().captured()[0].text.find(c.line), std::string::npos) << rt.log().captured()[0].text;
    }
}

}  // namespace
}  // namespace sc

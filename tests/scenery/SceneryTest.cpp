// The decoration components on their own small scenes: each does what a designer who put
// it on an object would see, and nothing when what it drives is missing.
#include <gtest/gtest.h>

#include "TestMath.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/app/Runtime.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/tiles/MultipassTileGenerator.h"
#include "platform/tiles/TileGenerator.h"
#include "scenery/Scenery.h"

namespace game {
namespace {

// Every test builds a tiny scene in its own Runtime, steps it in fixed frames of 1/50 s and checks
// what the components left behind: transforms, velocities, materials, sounds or created tiles.
// Components are wired before the frames that should act on them, because several read their
// surroundings when they start. The edge effects need no frames; their image callback is called
// directly.
constexpr float kDt = 1.0f / 50;

struct Scenery : ::testing::Test {
    sc::Runtime rt;
    // Bound to the scene inside rt, so rt has to stay declared above it: members are initialised
    // in declaration order.
    sc::Scene& s = rt.scene();
    void SetUp() override { rt.log().SetMinLevel(sc::LogLevel::Error); }
};

TEST_F(Scenery, TranslatorDriftsAndForcePushesOnceInTheBodysOwnAxes) {
    auto& drift = s.CreateObject("Cloud").AddComponent<Translator>();
    drift.velocity = {1, 0, -2};
    sc::GameObject& crate = s.CreateObject("Crate");
    crate.transform().SetRotation(sc::Quat::Euler(0, 90, 0));  // local forward is world +x
    auto& rb = crate.AddComponent<sc::Rigidbody>();
    // With gravity off, the push is the only thing that can change the crate's velocity.
    rb.useGravity = false;
    crate.AddComponent<sc::BoxCollider>();
    crate.AddComponent<Force>().forcelocal = {0, 0, 3};
    // 50 frames of 1/50 s make one second, so the drift's displacement equals its velocity. The
    // local push of 3 along z comes out as world +x after the 90 degree turn, and a push repeated
    // each frame would end well above 3.
    rt.Run(50, kDt);
    sc::test::ExpectVec(drift.transform().position(), sc::Vec3(1, 0, -2), 1e-3f);
    sc::test::ExpectVec(rb.velocity(), sc::Vec3(3, 0, 0), 1e-3f);
}

TEST_F(Scenery, LineIsDrawnBetweenWhereBothEndsStoodAtStart) {
    sc::GameObject& a = s.CreateObject("Post");
    a.transform().SetPosition({1, 2, 3});
    sc::GameObject& b = s.CreateObject("Far Post");
    b.transform().SetPosition({4, 2, 3});
    auto& line = a.AddComponent<Line>();
    line.linerend1 = &a.AddComponent<sc::LineRenderer>();
    line.linerend2 = &b;
    rt.Run(1, kDt);
    // Moved only after the first frame: the second point must stay at x = 4, which shows the ends
    // are not followed.
    b.transform().SetPosition({9, 9, 9});
    rt.Run(1, kDt);
    ASSERT_EQ(line.linerend1->positionCount(), 2);
    sc::test::ExpectVec(line.linerend1->GetPosition(0), sc::Vec3(1, 2, 3), 1e-5f);
    sc::test::ExpectVec(line.linerend1->GetPosition(1), sc::Vec3(4, 2, 3), 1e-5f);

    auto& loose = s.CreateObject("Loose").AddComponent<Line>();  // nothing to draw: no fault
    rt.Run(1, kDt);
    EXPECT_FALSE(loose.linerend1);
}

TEST_F(Scenery, ALabelFacesTheMainCameraMirrored) {
    sc::GameObject& camObject = s.CreateObject("Main Camera");
    camObject.AddComponent<sc::Camera>();
    camObject.SetTag("MainCamera");
    camObject.transform().SetPosition({10, 0, 0});
    sc::GameObject& label = s.CreateObject("Name");
    label.AddComponent<LookAtCamera>();
    rt.Run(1, kDt);
    sc::test::ExpectVec(label.transform().localScale, sc::Vec3(-1, 1, 1), 1e-6f);
    sc::test::ExpectVec(label.transform().forward(), sc::Vec3(1, 0, 0), 1e-4f);
    // A second camera position shows that the facing is kept up to date, not just set at start.
    // From the origin, the direction to (0, 0, -5) is (0, 0, -1).
    camObject.transform().SetPosition({0, 0, -5});
    rt.Run(1, kDt);
    sc::test::ExpectVec(label.transform().forward(), sc::Vec3(0, 0, -1), 1e-4f);
}

TEST_F(Scenery, ASoundPlaysEachTimeItsStateIsEnteredAndNotOnceTheScriptIsOff) {
    auto controller = std::make_shared<sc::AnimatorController>("Door");
    auto& layer = controller->AddLayer("Base");
    layer.defaultState = "Closed";
    layer.AddState({.name = "Closed", .length = 1, .loop = true});
    layer.AddState({.name = "Open", .length = 1, .loop = true});
    sc::GameObject& door = s.CreateObject("Door");
    auto& anim = door.AddComponent<sc::Animator>();
    anim.SetController(controller);
    auto& emitter = door.AddComponent<sc::AudioSource>();
    // The script sits on an object without an audio source; the sound is expected from the source
    // on the animator's object.
    auto& sound = s.CreateObject("Open Sound").AddComponent<PlaySoundScript>();
    sound.soundClip = std::make_shared<const sc::AudioClip>(sc::AudioClip{"creak", 0.5f});
    sound.animator = &anim;
    sound.state = "Open";
    rt.Run(1, kDt);
    EXPECT_FALSE(emitter.isPlaying());
    anim.Play("Open");
    rt.Run(1, kDt);
    EXPECT_TRUE(emitter.isPlaying());
    EXPECT_EQ(emitter.clip, sound.soundClip);
    // Silenced by hand, so that a playing emitter at the end could only mean the state triggered
    // the sound again.
    emitter.Stop();
    sound.SetEnabled(false);
    // Passing through Closed makes Open a fresh entry, which would sound if the script were still
    // enabled.
    anim.Play("Closed");
    anim.Play("Open");
    rt.Run(1, kDt);
    EXPECT_FALSE(emitter.isPlaying());
}

TEST_F(Scenery, EdgeEffectsTakeTheirFieldsFromTheNextImageAndDrawNothingWithoutAShader) {
    sc::GameObject& camObject = s.CreateObject("Camera");
    auto& edges = camObject.AddComponent<EdgesPE>();
    auto& blend = camObject.AddComponent<EdgesBlendPE>();
    edges.OnRenderImage();
    blend.OnRenderImage();
    EXPECT_EQ(edges.material, nullptr);
    EXPECT_EQ(blend.material, nullptr);

    edges.Shader = EdgesOnlyShader();
    edges.Threshold = 0.4f;
    edges.OnRenderImage();
    // Held on to so the next image can be shown to use a different material while this one keeps
    // its 0.4.
    auto first = edges.material;
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(first->GetFloat("_Threshold"), 0.4f);
    // White is the fallback for an unset property, so a red of 0 proves the colour was really
    // written.
    EXPECT_EQ(first->GetColor("_BackColor", sc::Color::white()).r, 0.0f);
    edges.Threshold = 0.1f;
    EXPECT_FLOAT_EQ(first->GetFloat("_Threshold"), 0.4f) << "a change waits for the next image";
    edges.OnRenderImage();
    EXPECT_NE(edges.material, first);
    EXPECT_FLOAT_EQ(edges.material->GetFloat("_Threshold"), 0.1f);

    // Declares _Strength alone, so reading _Smooth below has to return the fallback of -1.
    blend.Shader = std::make_shared<const sc::Shader>(sc::Shader{"EdgesBlend", {"_Strength"}});
    blend.Strength = 3;
    blend.OnRenderImage();
    EXPECT_FLOAT_EQ(blend.material->GetFloat("_Strength"), 3);
    EXPECT_FLOAT_EQ(blend.material->GetFloat("_Smooth", -1), -1) << "only what the shader declares is set";
}

// One tile definition whose path must match the template name the generator tests register, or
// there is nothing to instantiate.
std::vector<sc::TileDef> Floor() {
    sc::TileDef t;
    t.name = "Slab";
    t.path = "Tiles/Slab";
    return {t};
}

TEST_F(Scenery, GenerateOnStartRunsEverySingleGeneratorAndClearsTheFirst) {
    rt.templates().Register("Tiles/Slab", [](sc::Scene& sc) -> sc::GameObject& { return sc.CreateObject("Slab"); });
    sc::GameObject& single = s.CreateObject("Yard");
    for (int i = 0; i < 2; ++i) {
        auto& g = single.AddComponent<sc::TileGenerator>();
        g.tiles = Floor();
        // 2 x 1 x 2 cells give the four slabs expected from each generator.
        g.size = {2, 1, 2};
    }
    auto& gen = single.AddComponent<GenerateOnStart>();
    rt.Run(1, kDt);
    for (auto* g : single.GetComponents<sc::TileGenerator>()) EXPECT_EQ(g->createdObjects().size(), 4u);
    gen.Clear();
    auto gens = single.GetComponents<sc::TileGenerator>();
    EXPECT_EQ(gens[0]->createdObjects().size(), 0u) << "the first single generator is cleared";
    EXPECT_EQ(gens[1]->createdObjects().size(), 4u);
}

TEST_F(Scenery, SlidingGeneratorMovesOnByItsDepthAndUsesTheSkyBoxFromTheSecondRun) {
    rt.templates().Register("Tiles/Slab", [](sc::Scene& sc) -> sc::GameObject& { return sc.CreateObject("Slab"); });
    sc::GameObject& road = s.CreateObject("Road");
    auto& g = road.AddComponent<sc::TileGenerator>();
    g.tiles = Floor();
    g.size = {1, 1, 4};
    // Depth is 4 cells of 5 units, so each generation moves the road 20 along z: to 20, then 40.
    g.tileSize = {2, 1, 5};
    auto& slide = road.AddComponent<SlidingGenerator>();
    slide.skyBox.name = "Sky";
    slide.delay = 1;
    // The first generation does not wait for the delay: 5 frames are only 0.1 s.
    rt.Run(5, kDt);
    EXPECT_EQ(slide.generations, 1);
    sc::test::ExpectVec(road.transform().position(), sc::Vec3(0, 0, 20), 1e-4f);
    ASSERT_TRUE(g.skyBox);
    EXPECT_EQ(g.skyBox->name, "Sky");
    // 45 frames in total, 0.9 s, still short of the 1 s delay.
    rt.Run(40, kDt);
    EXPECT_EQ(slide.generations, 1) << "waits its delay";
    // 65 frames in total, 1.3 s: past one delay but not two, so exactly one more generation fits.
    rt.Run(20, kDt);
    EXPECT_EQ(slide.generations, 2);
    sc::test::ExpectVec(road.transform().position(), sc::Vec3(0, 0, 40), 1e-4f);

    // Capture has to begin before the bare object's first frame, since that is when the warning is
    // raised.
    rt.log().StartCapture();
    s.CreateObject("Bare").AddComponent<SlidingGenerator>();
    rt.Run(1, kDt);
    EXPECT_TRUE(rt.log().Contains("no tile generator", sc::LogLevel::Warning));
}

}  // namespace
}  // namespace game

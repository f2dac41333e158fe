// The pooled looks of shots and blasts: a fixed set of objects per kind made once and
// reused, each look hiding at the end of its life, blasts' debris coming to rest on the
// floor, and none of it drawing from the device's seeded sequence.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/app/Runtime.h"
#include "platform/core/Random.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "content/Content.h"
#include "scenery/EffectCue.h"
#include "scenery/EffectPool.h"

namespace game::test {
namespace {

// Plays looks into a scene's effect pool and then counts them in two ways: by the pool's own Made
// and Showing numbers, and by the renderers registered in the scene. The fixture gives each test a
// fresh runtime, so the counts start at zero. Looks age only while rt.Run steps frames, 60 to the
// second, so plays with no Run between them all count as showing at the same moment. The last test
// stands outside the fixture: it installs the game's content and lets the shipped templates and a
// cue component reach the pool by themselves.
class Pool : public ::testing::Test {
protected:
    sc::Runtime rt;
    EffectPool* pool = nullptr;
    void SetUp() override {
        rt.log().SetMinLevel(sc::LogLevel::Error);
        pool = &EffectPool::Of(rt.scene());
    }
    // Shown renderers: the pool's slots are the only ones in this scene.
    int Objects() { return static_cast<int>(sc::Registry<sc::Renderer>::Of(rt.scene()).items().size()); }
};

// Tracer is left out because it is started through its own call with two ends and a speed, not
// through Play at one point. A new kind has to be added here by hand, or the loops below pass it
// by.
constexpr EffectKind kAll[] = {EffectKind::MuzzleFlash, EffectKind::Spark,     EffectKind::Dust,
                               EffectKind::Hole,        EffectKind::Blood,     EffectKind::BlastFlash,
                               EffectKind::Fireball,    EffectKind::Smoke,     EffectKind::Debris,
                               EffectKind::FlashBurst};

TEST_F(Pool, TheSceneHasOnePoolAndEachKindMakesItsSlotsOnceThenReusesTheOldest) {
    EXPECT_EQ(&EffectPool::Of(rt.scene()), pool);
    for (EffectKind kind : kAll) {
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_EQ(pool->Made(kind), 0) << "nothing made before the first play";
        const int cap = EffectPool::Capacity(kind);
        // The x of each play serves as its serial number: 0 to cap - 1 here and from 100 up in the
        // second round, so a slot's position tells which play it shows last.
        for (int i = 0; i < cap; ++i) pool->Play(kind, {float(i), 1, 0});
        // The count includes the renderers of the kinds played earlier in the loop, so the later
        // check compares with this number and not with cap.
        const int made = Objects();
        EXPECT_EQ(pool->Showing(kind), cap);
        // Three times over: no object more, and the newest plays are the ones showing.
        for (int i = 0; i < 3 * cap; ++i) pool->Play(kind, {100.0f + float(i), 1, 0});
        EXPECT_EQ(pool->Made(kind), cap);
        EXPECT_EQ(Objects(), made) << "a full pool reuses its slots";
        EXPECT_EQ(pool->Showing(kind), cap);
    }
    std::set<float> xs;
    for (const sc::Renderer* r : sc::Registry<sc::Renderer>::Of(rt.scene()).items())
        if (r->gameObject().name == "Hole") xs.insert(r->transform().position().x);
    // The set is sorted, so its first element is the oldest play still shown. With a capacity of
    // 4, the twelve plays have x from 100 to 111 and the last four survive, giving 108. A slot
    // left over from the first round would show up as an x below 100.
    EXPECT_EQ(*xs.begin(), 100.0f + float(2 * EffectPool::Capacity(EffectKind::Hole))) << "the oldest went first";
}

TEST_F(Pool, EveryLookHidesAtTheEndOfItsLifeAndIsShownAgainByTheNextPlay) {
    for (EffectKind kind : kAll) pool->Play(kind, {0, 1, 0});
    // 30 m at 250 m/s takes 0.12 s, so the tracer ends long before the run below does.
    pool->Tracer({0, 1, 0}, {0, 1, 30}, 250);
    rt.Run(60 * 13);  // the longest, a hole, lasts 12 s
    for (EffectKind kind : kAll) EXPECT_EQ(pool->Showing(kind), 0) << static_cast<int>(kind);
    EXPECT_EQ(pool->Showing(EffectKind::Tracer), 0);
    EXPECT_EQ(Objects(), 0) << "hidden slots draw nothing";
    pool->Play(EffectKind::Spark, {0, 1, 0});
    // Exactly one renderer returns: the play wakes one slot and leaves the other hidden ones
    // alone.
    EXPECT_EQ(Objects(), 1);
}

TEST_F(Pool, ATracerFliesFromTheMuzzleToTheHitAndNoneIsDrawnForNoFlight) {
    // The three cases without a flight are a path of no length, a speed of zero and a negative
    // speed.
    pool->Tracer({0, 1, 0}, {0, 1, 0}, 250);
    pool->Tracer({0, 1, 0}, {0, 1, 10}, 0);
    pool->Tracer({0, 1, 0}, {0, 1, 10}, -5);
    EXPECT_EQ(pool->Showing(EffectKind::Tracer), 0);
    pool->Tracer({0, 1, 0}, {0, 1, 20}, 100);
    rt.Run(6);  // 0.1 s: 10 m out
    // The tracer is the only look shown in this scene, so the first renderer must be its streak.
    const sc::Renderer* streak = sc::Registry<sc::Renderer>::Of(rt.scene()).items().front();
    // The expected z is 10 - 0.75 = 9.25. One frame at 100 m/s covers about 1.67 m, so the
    // tolerance of 0.3 does not hide a tracer that is a frame early or late.
    EXPECT_NEAR(streak->transform().position().z, 10 - 1.5f / 2, 0.3f);
    // The whole 20 m take 0.2 s, or 12 frames, and 66 have run by the end of this call.
    rt.Run(60);
    EXPECT_EQ(pool->Showing(EffectKind::Tracer), 0) << "gone once it reached the hit";
}

TEST_F(Pool, ABlastShowsFlashFireSmokeAndDebrisThatComesToRestOnTheFloor) {
    pool->Blast({0, 1, 0}, 1.6f, 0);
    EXPECT_EQ(pool->Showing(EffectKind::BlastFlash), 1);
    EXPECT_EQ(pool->Showing(EffectKind::Fireball), 1);
    EXPECT_GE(pool->Showing(EffectKind::Smoke), 3);
    EXPECT_GE(pool->Showing(EffectKind::Debris), 4);
    // 80 frames are about 1.3 s, late enough for the flash to be over and the debris to have
    // landed, yet early enough for smoke and debris to be still showing.
    rt.Run(80);
    EXPECT_EQ(pool->Showing(EffectKind::BlastFlash), 0) << "the flash is brief";
    EXPECT_GE(pool->Showing(EffectKind::Debris), 4) << "the pieces lie a moment";
    EXPECT_GE(pool->Showing(EffectKind::Smoke), 3) << "the smoke lingers";
    for (const sc::Renderer* r : sc::Registry<sc::Renderer>::Of(rt.scene()).items())
        if (r->gameObject().name == "Debris") {
            // Near zero this comparison allows practically no error, so a piece must lie on the
            // floor height itself and not merely close to it.
            EXPECT_FLOAT_EQ(r->transform().position().y, 0) << "at rest on the floor";
        }
}

TEST_F(Pool, PlayingLooksLeavesTheDevicesSeededSequenceAsItWas) {
    // The second runtime is the control: it runs the same number of frames but plays no look.
    sc::Runtime other;
    pool->Blast({0, 1, 0}, 2, 0);
    for (int i = 0; i < 10; ++i) pool->Play(EffectKind::MuzzleFlash, {0, 1, 0});
    rt.Run(3);
    other.Run(3);
    // Both sequences must give the same next number. A single extra draw by a look would shift one
    // of them, and the wide range makes an accidental match very unlikely.
    EXPECT_EQ(rt.random().Range(0, 1 << 30), other.random().Range(0, 1 << 30));
}

// The shipped blast and flash templates show the pool's looks instead of a coloured ball.
TEST(EffectCue, TheShippedBlastAndFlashTemplatesShowTheirLooksAndAnUnknownLookIsLogged) {
    sc::Runtime rt;
    std::vector<std::string> warnings;
    rt.log().SetSink([&](sc::LogLevel l, std::string_view m) {
        if (l == sc::LogLevel::Warning) warnings.emplace_back(m);
    });
    content::InstallServices(rt);
    content::RegisterGame(rt);
    // Warnings from the setup are dropped, so the count checked at the end covers only the two
    // templates and the odd cue.
    warnings.clear();
    ASSERT_TRUE(rt.scene().Instantiate("Explosion", {0, 1, 0}));
    ASSERT_TRUE(rt.scene().Instantiate("FlashParticle", {5, 1, 0}));
    rt.Run(1);
    EffectPool& fx = EffectPool::Of(rt.scene());
    for (EffectKind k : {EffectKind::BlastFlash, EffectKind::Fireball, EffectKind::Smoke, EffectKind::Debris,
                         EffectKind::FlashBurst})
        EXPECT_GE(fx.Showing(k), 1) << static_cast<int>(k);

    sc::GameObject& odd = rt.scene().CreateObject("Odd");
    // The look is assigned after AddComponent has returned, so the cue must read it later, in the
    // frame run next.
    odd.AddComponent<EffectCue>().look = "sparkle";
    rt.Run(1);
    // Exactly one warning also proves that the two shipped templates logged none.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"sparkle\" is no look"), std::string::npos) << warnings[0];
}

}  // namespace
}  // namespace game::test

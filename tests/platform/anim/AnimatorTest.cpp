/*
 * Checks the scene component around the state machine: the runtime's frames, not direct Advance
 * calls, move its time on. The fixture puts an Animator on an object named Gun, and the tests
 * change time scale or the enabled flag, run frames and read the state back.
 */
#include "platform/anim/Animator.h"

#include <gtest/gtest.h>

#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"

namespace sc {
namespace {

std::shared_ptr<AnimatorController> ShotController() {
    auto c = std::make_shared<AnimatorController>("Shot");
    c->AddLayer("Base")
        .AddState({.name = "Idle", .length = 1.0f, .loop = true})
        .AddState({.name = "fire", .length = 0.5f, .next = "Idle"});
    return c;
}

struct AnimatorComponent : ::testing::Test {
    Runtime rt;
    Animator* anim = nullptr;
    void SetUp() override {
        rt.log().SetSink([](LogLevel, std::string_view) {});
        anim = &rt.scene().CreateObject("Gun").AddComponent<Animator>();
        anim->SetController(ShotController());
    }
};

TEST_F(AnimatorComponent, AdvancesByScaledFrameTimeWhileEnabled) {
    anim->Play("fire", 0, 0);
    rt.Run(15, 1.0f / 60.0f);  // 0.25 s
    EXPECT_TRUE(anim->IsInState(0, "fire"));
    EXPECT_NEAR(anim->normalizedTime(0), 0.5f, 1e-3f);

    rt.time().timeScale = 0.5f;
    // 30 frames are 0.5 s, halved to 0.25 s, which just finishes the shot. Unscaled time would
    // leave Idle at 0.25 instead of 0.
    rt.Run(30, 1.0f / 60.0f);  // 0.25 s of game time
    EXPECT_TRUE(anim->IsInState(0, "Idle"));
    EXPECT_NEAR(anim->normalizedTime(0), 0.0f, 1e-3f);
}

TEST_F(AnimatorComponent, SwitchedOffItFreezesButStillTakesPlays) {
    anim->Play("fire", 0, 0);
    anim->SetEnabled(false);
    rt.Run(120, 1.0f / 60.0f);
    EXPECT_TRUE(anim->IsInState(0, "fire"));
    EXPECT_FLOAT_EQ(anim->normalizedTime(0), 0.0f);
    anim->Play("fire", 0, 0.5f);
    EXPECT_FLOAT_EQ(anim->normalizedTime(0), 0.5f);

    anim->SetEnabled(true);
    // 0.25 s of the shot remain, or 15 frames; the sixteenth keeps rounding from deciding the
    // result.
    rt.Run(16, 1.0f / 60.0f);
    EXPECT_TRUE(anim->IsInState(0, "Idle"));
}

TEST_F(AnimatorComponent, WarnsThroughItsDevicesLog) {
    rt.log().StartCapture();
    anim->Play("Missing");
    EXPECT_TRUE(rt.log().Contains("Animator on 'Gun' (Shot): layer \"Base\" has no state \"Missing\"", LogLevel::Warning));
}

}  // namespace
}  // namespace sc

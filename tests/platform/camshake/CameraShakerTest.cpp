/*
 * Drives a camera shaker through whole frames of a runtime, and tests two parts alone: the fade
 * envelope of a single shake and the noise function. The shaker lays the summed offsets of its
 * running shakes over a rest pose and writes the result to the camera's transform, so the fixture
 * tests compare that transform with the pose chosen in SetUp. Time moves only by fixed steps,
 * which lets fade lengths be checked as step counts. The runtime's seed fixes the shaker's random
 * draws, so a run can be repeated.
 */
#include "platform/camshake/CameraShaker.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/app/Runtime.h"
#include "platform/camshake/PerlinNoise.h"
#include "platform/scene/Scene.h"

namespace sc {
namespace {

constexpr float kDt = 1.0f / 60.0f;

RuntimeSettings Seeded(uint64_t seed) {
    RuntimeSettings s;
    s.seed = seed;
    return s;
}

struct ShakerFixture : ::testing::Test {
    // Declared first because cam and shaker point at objects in its scene; they are valid only
    // while rt lives.
    Runtime rt{Seeded(7)};
    GameObject* cam = nullptr;
    CameraShaker* shaker = nullptr;
    const Vec3 restPos{0, 1.6f, 0};
    const Quat restRot = Quat::Euler(10, 0, 0);
    void SetUp() override {
        // The pose is set before the shaker is added and before a frame runs, so the shaker never
        // sees another one.
        cam = &rt.scene().CreateObject("Camera");
        cam->transform().localPosition = restPos;
        cam->transform().localRotation = restRot;
        shaker = &cam->AddComponent<CameraShaker>();
    }
    // Counts the frames run until the shaker has dropped its last shake. At least one frame runs,
    // so the result starts at 1; -1 after the limit makes the callers' EXPECT_NEAR fail instead of
    // looping forever.
    int FramesUntilStill(int limit = 600) {
        for (int i = 1; i <= limit; ++i) {
            rt.Frame(kDt);
            if (shaker->shakeInstances().empty()) return i;
        }
        return -1;
    }
};

TEST_F(ShakerFixture, AOneTimeShakeFadesToZeroAndLeavesTheRestPoseExactly) {
    shaker->ShakeOnce(2, 5, 0, 0.5f);
    rt.Frame(kDt);
    EXPECT_GT(shaker->rotationOffset().magnitude(), 0.0f);
    EXPECT_NE(cam->transform().localPosition, restPos);
    // 0.5 s at 60 frames a second is 30 frames, and one has already run. The tolerance of 1
    // absorbs float rounding in the summed steps.
    EXPECT_NEAR(FramesUntilStill(), 29, 1) << "0.5 s of fade-out";
    rt.Frame(kDt);
    // Exact equality on purpose: a rest pose recovered by subtracting the offset could be off by a
    // rounding error, which repeated shakes would add up.
    EXPECT_EQ(shaker->positionOffset(), Vec3::zero());
    EXPECT_EQ(cam->transform().localPosition, restPos);
    EXPECT_EQ(cam->transform().localRotation, restRot);
}

TEST(ShakeEnvelope, RisesHoldsAndFallsAsConfigured) {
    struct Case { float fadeIn, fadeOut; float at; float fade; CameraShakeInstance::State state; };
    using S = CameraShakeInstance::State;
    // With steps of 0.01 s, a 0.4 s fade-out loses 0.025 a step. Step 20 reaches the top and
    // already takes off the first 0.025, giving 0.975; 20 steps later the fade is 0.975 - 0.5 =
    // 0.475, and by step 61 it has run out.
    const Case cases[] = {
        {0.2f, 0.4f, 0.1f, 0.5f, S::FadingIn},
        // The step that reaches the top shows full strength and starts the fade-out.
        {0.2f, 0.4f, 0.2f, 0.975f, S::FadingOut},
        {0.2f, 0.4f, 0.4f, 0.475f, S::FadingOut},
        {0.2f, 0.4f, 0.61f, 0.0f, S::Inactive},
        {0.0f, 0.5f, 0.25f, 0.5f, S::FadingOut},
        {0.3f, 0.0f, 0.3f, 0.0f, S::Inactive},  // no fade-out: gone at the top
        {0.0f, 0.0f, 0.01f, 0.0f, S::Inactive},
    };
    for (const Case& c : cases) {
        CameraShakeInstance s(1, 1, c.fadeIn, c.fadeOut, 0.3f);
        // Rounded, not truncated: a float quotient just below a whole number would otherwise lose
        // a step and shift the expected fade.
        int steps = static_cast<int>(std::lround(c.at / 0.01f));
        for (int i = 0; i < steps; ++i) s.Update(0.01f);
        EXPECT_NEAR(s.fade(), c.fade, 1e-3f) << c.fadeIn << "/" << c.fadeOut << " at " << c.at;
        EXPECT_EQ(s.state(), c.state) << c.fadeIn << "/" << c.fadeOut << " at " << c.at;
    }
}

TEST(ShakeEnvelope, AShakeWithoutFadeTimesStillShakesForOneStep) {
    CameraShakeInstance s(3, 4, 0, 0, 12.3f);
    // The first Update must return an offset even though the same call ends the shake; otherwise a
    // shake with no fade times would never be seen.
    EXPECT_GT(s.Update(kDt).magnitude(), 0.0f);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(s.Update(kDt), Vec3::zero());
}

TEST_F(ShakerFixture, ASustainedShakeHoldsUntilToldToFadeOut) {
    shaker->StartShake(1, 3, 0.1f);
    // Two seconds, far beyond the 0.1 s fade-in: a sustained shake has no end of its own.
    rt.Run(120, kDt);
    ASSERT_EQ(shaker->shakeInstances().size(), 1u);
    EXPECT_EQ(shaker->shakeInstances()[0].state(), CameraShakeInstance::State::Sustained);
    EXPECT_FLOAT_EQ(shaker->shakeInstances()[0].fade(), 1.0f);
    shaker->shakeInstances()[0].StartFadeOut(0.2f);
    // 0.2 s at 60 frames a second is 12 frames.
    EXPECT_NEAR(FramesUntilStill(), 12, 1);
}

TEST_F(ShakerFixture, OffsetsAreTheSumOfInstancesWithinTheirBounds) {
    // The last two arguments scale position and rotation per axis. Magnitude 4 times noise of ±0.5
    // gives ±2, so z may reach 2 × 2 = 4 and the rotation about y 2 × 3 = 6. The second shake
    // takes the default scales, 0.15 for position and 1 for rotation.
    shaker->ShakeOnce(4, 8, 0, 10, {1, 0, 2}, {0, 3, 0});
    shaker->ShakeOnce(1, 2, 0, 10);
    float maxPos = 0, maxRot = 0;
    bool moved = false;
    // 300 frames are 5 s of the 10 s fade-out, so both shakes run throughout and keep at least
    // about half their strength.
    for (int i = 0; i < 300; ++i) {
        rt.Frame(kDt);
        Vec3 p = shaker->positionOffset(), r = shaker->rotationOffset();
        // Noise stays within ±0.5 per axis: first ±2 × (1, 0, 2), second ±0.5 × 0.15.
        EXPECT_LE(std::fabs(p.x), 2.0f + 0.075f + 1e-4f);
        EXPECT_LE(std::fabs(p.y), 0.075f + 1e-4f);
        EXPECT_LE(std::fabs(p.z), 4.0f + 0.075f + 1e-4f);
        EXPECT_LE(std::fabs(r.x), 0.5f + 1e-4f);
        EXPECT_LE(std::fabs(r.y), 6.0f + 0.5f + 1e-4f);
        maxPos = std::max(maxPos, p.magnitude());
        maxRot = std::max(maxRot, r.magnitude());
        moved = moved || cam->transform().localPosition != restPos;
        Vec3 expectPos = restPos + p;
        EXPECT_EQ(cam->transform().localPosition, expectPos);
    }
    EXPECT_TRUE(moved);
    EXPECT_GT(maxPos, 0.5f) << "the noise reaches a fair part of its range";
    EXPECT_GT(maxRot, 1.0f);
}

TEST_F(ShakerFixture, TheRestPoseFollowsWhatOtherCodeSets) {
    shaker->ShakeOnce(2, 5, 0, 1);
    rt.Run(5, kDt);
    // A look controller turns the camera in its Update: the shake is laid over the new pose.
    Quat look = Quat::Euler(0, 45, 0);
    // Written between frames, on top of a shaken pose. The shaker has to tell this from its own
    // last output and take it as the new rest.
    cam->transform().localRotation = look;
    cam->transform().localPosition = {0, 1.2f, 0};
    rt.Frame(kDt);
    EXPECT_EQ(shaker->restRotation(), look);
    EXPECT_EQ(shaker->restPosition(), Vec3(0, 1.2f, 0));
    // Magnitude 2 turns the camera by at most 1 degree about each axis, so 3 degrees leaves room
    // for all three together.
    EXPECT_LT(Quat::Angle(cam->transform().localRotation, look), 3.0f);
    FramesUntilStill();
    rt.Frame(kDt);
    EXPECT_EQ(cam->transform().localRotation, look);
    EXPECT_EQ(cam->transform().localPosition, Vec3(0, 1.2f, 0));
}

TEST_F(ShakerFixture, CodeThatWritesOnlyTheRotationLeavesThePositionsRestAlone) {
    struct Look : Component {
        // Writes the rotation every frame but never the position, which therefore still holds the
        // shaken value from the frame before. Taking that value as the new rest would move the
        // camera a little further each frame.
        void Update() override { transform().localRotation = Quat::Euler(0, 30, 0); }
    };
    cam->AddComponent<Look>();
    shaker->ShakeOnce(4, 10, 0, 2);
    FramesUntilStill();
    rt.Frame(kDt);
    EXPECT_EQ(cam->transform().localPosition, restPos) << "the shake must not drift the camera";
}

TEST_F(ShakerFixture, SwitchingTheShakerOffLeavesTheObjectAtRest) {
    shaker->ShakeOnce(2, 5, 0, 1);
    rt.Run(5, kDt);
    shaker->SetEnabled(false);
    // No frame runs after SetEnabled, so the rest pose must be restored within that call.
    EXPECT_EQ(cam->transform().localPosition, restPos);
    EXPECT_EQ(cam->transform().localRotation, restRot);
    EXPECT_TRUE(shaker->shakeInstances().empty());
}

TEST(ShakeSeeding, EachShakeTakesOneDrawFromTheDevicesRandom) {
    // Builds a fresh runtime per call, so the seed is the only thing that differs between two
    // results.
    auto offsetsAfter = [](uint64_t seed) {
        Runtime rt{Seeded(seed)};
        auto& s = rt.scene().CreateObject("Cam").AddComponent<CameraShaker>();
        s.ShakeOnce(2, 5, 0, 1);
        rt.Run(10, kDt);
        return s.positionOffset();
    };
    EXPECT_EQ(offsetsAfter(3), offsetsAfter(3));
    EXPECT_NE(offsetsAfter(3), offsetsAfter(4));

    Runtime rt{Seeded(11)};
    auto& s = rt.scene().CreateObject("Cam").AddComponent<CameraShaker>();
    s.ShakeOnce(1, 1, 0, 1);
    Random reference(11);
    // Stands for the one draw made by ShakeOnce. Had the shake drawn twice or not at all, the
    // generators would be at different places in the sequence and the next values would differ.
    reference.Range(-100.0f, 100.0f);
    EXPECT_EQ(rt.random().NextU32(), reference.NextU32());
}

TEST(Perlin, IsSmoothBoundedAndHalfOnTheLattice) {
    float lo = 1, hi = 0;
    // Runs through negative, zero and positive coordinates and past 256 on both sides, in steps
    // that rarely land on whole numbers, where the noise is always one half.
    for (float x = -300; x < 300; x += 0.37f) {
        float y = x * 0.61f + 5;
        float n = PerlinNoise(x, y);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
        // A step of 0.001 may change the value by less than 0.01, so a jump at a cell border would
        // show.
        EXPECT_LT(std::fabs(PerlinNoise(x + 1e-3f, y) - n), 0.01f) << "continuous at " << x;
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, 0.25f);
    EXPECT_GT(hi, 0.75f);
    for (float p : {-17.0f, 0.0f, 3.0f, 255.0f, 256.0f}) EXPECT_FLOAT_EQ(PerlinNoise(p, p), 0.5f);
    EXPECT_FLOAT_EQ(PerlinNoise(NAN, 1), 0.5f);
    // 3e9 does not fit a 32-bit int, so a plain cast to find the cell would be undefined. A NaN
    // result would fail here too, as it compares false.
    EXPECT_GE(PerlinNoise(3e9f, -3e9f), 0.0f);
}

}  // namespace
}  // namespace sc

// Transform curves on states: read from data, eased between keys, sampled by the Animator
// onto its own object as the state plays.
#include "platform/anim/TransformCurve.h"

#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"

namespace sc {
namespace {

// Start has curves and lasts 4 s, as long as its last keys. Idle and Parked have none, so tests
// can see what happens to the object before and after the ride.
constexpr const char* kRide = R"({"name": "Ride", "layers": [{"states": [
    {"name": "Idle", "loop": true},
    {"name": "Start", "length": 4, "next": "Parked",
     "position": [[0, 0, 0, 0], [2, 0, 0, 10], [4, 10, 0, 20]],
     "rotation": [[0, 0, 0, 0], [4, 0, 90, 0]]},
    {"name": "Parked", "loop": true}]}]})";

TEST(TransformCurve, PassesItsKeysEasesInAndOutAndHoldsBeyondThem) {
    const std::vector<TransformKey> keys = {{0, {0, 0, 0}}, {2, {0, 0, 10}}, {4, {10, 0, 20}}};
    struct Case { float time; Vec3 want; float tolerance; };
    // The case at time 1 is half way through a 2 s leg of a cubic Hermite curve, where the end
    // value weighs 1/2 and the end tangent -1/8 times the leg's duration. With the tangent (2.5,
    // 0, 5), x is -1/8 * 2 * 2.5 = -0.625 and z is 5 - 1.25 = 3.75.
    const Case cases[] = {
        {-1, {0, 0, 0}, 1e-5f}, {0, {0, 0, 0}, 1e-5f}, {2, {0, 0, 10}, 1e-5f},
        {4, {10, 0, 20}, 1e-5f}, {9, {10, 0, 20}, 1e-5f},
        // Between the keys the path runs through the neighbours' direction (the middle
        // key's tangent is (10, 0, 20) / 4 per second), not straight at the next key.
        {1, {-0.625f, 0, 5.0f - 1.25f}, 1e-4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const Vec3 got = SampleCurve(keys, c.time);
        // Only x and z are compared, because y is 0 in all three keys.
        EXPECT_NEAR(got.x, c.want.x, c.tolerance);
        EXPECT_NEAR(got.z, c.want.z, c.tolerance);
    }
    // Zero speed at both ends: a ride starts and stops without a jolt.
    EXPECT_LT(Vec3::Distance(SampleCurve(keys, 0.01f), keys[0].value), 0.01f);
    // At a constant rate this leg, about 14.1 units in 2 s, would still be 0.07 short here, so the
    // bound of 0.01 demands that the speed fades out.
    EXPECT_LT(Vec3::Distance(SampleCurve(keys, 3.99f), keys[2].value), 0.01f);
    // A single key gives its value even before its own time.
    EXPECT_EQ(SampleCurve({{1, {3, 4, 5}}}, 0.5f), (Vec3{3, 4, 5}));
}

TEST(TransformCurve, TheAnimatorMovesItsObjectAlongThePlayingStateAndLeavesItWhereItEnds) {
    Runtime rt;
    rt.log().SetSink(nullptr);
    rt.log().StartCapture();
    auto controller = AnimatorController::FromJson(kRide, rt.log());
    ASSERT_TRUE(controller);
    GameObject& truck = rt.scene().CreateObject("Truck");
    truck.transform().localPosition = {7, 7, 7};
    auto& anim = truck.AddComponent<Animator>();
    anim.SetController(controller);
    rt.Run(10, 0.1f);
    EXPECT_EQ(truck.transform().localPosition, (Vec3{7, 7, 7})) << "a state without curves leaves the object alone";

    anim.Play("Start", 0, 0);
    rt.Run(20, 0.1f);  // 2 s into the ride
    EXPECT_NEAR(truck.transform().localPosition.z, 10.0f, 0.01f);
    // The rotation has just two keys and eases alike at both ends, so half the time gives half of
    // the 90 degrees.
    EXPECT_NEAR(truck.transform().localEulerAngles().y, 45.0f, 0.5f);
    // Parked has no curves to place the object, so the final pose has to come from Start even
    // though a frame passes its end.
    rt.Run(30, 0.1f);  // past the end: handed over to Parked
    EXPECT_TRUE(anim.IsInState(0, "Parked"));
    EXPECT_LT(Vec3::Distance(truck.transform().localPosition, {10, 0, 20}), 1e-3f);
    EXPECT_NEAR(truck.transform().localEulerAngles().y, 90.0f, 0.01f);
    EXPECT_FALSE(rt.log().Contains("", LogLevel::Warning));
}

TEST(TransformCurve, ABadKeyLeavesItsStateOutWithALineNamingIt) {
    struct Case { const char* curve; const char* needle; };
    // The state built below lasts 4 s, which puts the rotation key at 9 beyond its end, and the
    // second position case repeats time 0 where the times must rise. Indices in the needles count
    // the time as element 0, so rotation[0][2] is the y value.
    const Case cases[] = {
        {R"("position": [[0, 1, 2]])", "states[0].position[0]: must be [time, x, y, z]"},
        {R"("position": [[0, 0, 0, 0], [0, 1, 1, 1]])", "states[0].position[1]: time"},
        {R"("rotation": [[0, 0, 0, 0], [9, 1, 1, 1]])", "states[0].rotation[1]: time"},
        {R"("rotation": [[0, 0, "up", 0]])", "states[0].rotation[0][2]"},
        {R"("position": 3)", "states[0].position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve);
        Log log;
        log.SetSink(nullptr);
        log.StartCapture();
        const std::string json =
            std::string(R"({"layers": [{"states": [{"name": "Start", "length": 4, )") + c.curve + "}]}]}";
        auto ctrl = AnimatorController::FromJson(json, log);
        // A bad curve costs only its own state: the controller is still returned, and the lookup
        // below finds no Start in it.
        ASSERT_TRUE(ctrl);
        EXPECT_TRUE(log.Contains(c.needle, LogLevel::Error));
        EXPECT_EQ(ctrl->layers[0].FindState("Start"), -1) << "half a path would put the object where no one meant";
    }
}

}  // namespace
}  // namespace sc

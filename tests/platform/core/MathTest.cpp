#include <gtest/gtest.h>

#include "TestMath.h"

#include "platform/core/Math.h"
#include "platform/core/Random.h"

using namespace sc;

using sc::test::ExpectVec;

namespace {
// Holds only for a turn purely about y, where q.y = sin(yaw / 2) and q.w = cos(yaw / 2).
float YawOf(Quat q) { return 2.0f * std::atan2(q.y, q.w) * Mathf::Rad2Deg; }
}  // namespace

TEST(Quat, EulerRotatesAboutZThenXThenY) {
    struct Case { Vec3 euler; Vec3 in; Vec3 out; };
    // The first three cases fix the sign of each axis, the last two the order. For {90, 90, 0},
    // the pitch leaves right where it is and the yaw takes it to (0, 0, -1); in the opposite order
    // it would end at (0, 1, 0).
    const Case cases[] = {
        {{90, 0, 0}, Vec3::forward(), {0, -1, 0}},   // pitch down
        {{0, 90, 0}, Vec3::forward(), {1, 0, 0}},    // yaw right
        {{0, 0, 90}, Vec3::right(), {0, 1, 0}},      // roll
        {{90, 90, 0}, Vec3::right(), {0, 0, -1}},    // x first, then y
        {{0, 90, 90}, Vec3::up(), {0, 0, 1}},        // z first, then y
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.euler));
        ExpectVec(Quat::Euler(c.euler) * c.in, c.out);
    }
}

TEST(Quat, EulerAnglesInvertEulerWithinZeroTo360) {
    struct Case { Vec3 in; Vec3 out; };
    // The pitches stay within 90 degrees of level, where one rotation has a single set of angles;
    // -40 comes back as 360 - 40 = 320.
    const Case cases[] = {
        {{30, 200, -40}, {30, 200, 320}},
        {{-10, 0, 0}, {350, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{45, 45, 45}, {45, 45, 45}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.in));
        ExpectVec(Quat::Euler(c.in).eulerAngles(), c.out, 1e-2f);
    }
}

TEST(Quat, LookRotationMapsForwardAndKeepsUp) {
    ExpectVec(Quat::LookRotation({1, 0, 0}).eulerAngles(), {0, 90, 0}, 1e-3f);
    ExpectVec(Quat::LookRotation({0, 0, -1}).eulerAngles(), {0, 180, 0}, 1e-3f);
    ExpectVec(Quat::LookRotation({0, -1, 1}).eulerAngles(), {45, 0, 0}, 1e-3f);
    Quat q = Quat::LookRotation({3, 4, 5});
    ExpectVec(q * Vec3::forward(), Vec3{3, 4, 5}.normalized());
    EXPECT_NEAR(Vec3::Dot(q * Vec3::right(), Vec3::up()), 0.0f, 1e-5f);  // no roll
    // A zero vector has no direction to look along, so the result is no rotation rather than NaN.
    EXPECT_EQ(Quat::LookRotation(Vec3::zero()), Quat::identity());
    ExpectVec(Quat::LookRotation(Vec3::up()) * Vec3::forward(), Vec3::up());  // degenerate up
}

TEST(Quat, ProductAppliesRightOperandFirst) {
    Quat yaw = Quat::Euler(0, 90, 0), pitch = Quat::Euler(90, 0, 0);
    ExpectVec((yaw * pitch) * Vec3::right(), yaw * (pitch * Vec3::right()));
    ExpectVec((yaw * pitch) * Vec3::right(), {0, 0, -1});
    ExpectVec((pitch * yaw) * Vec3::right(), {0, 1, 0});
}

TEST(Quat, AngleAxisInverseAndAngle) {
    Quat a = Quat::AngleAxis(90, Vec3::up());
    Quat e = Quat::Euler(0, 90, 0);
    // The absolute value is needed because q and -q are the same rotation, and their dot product
    // is -1.
    EXPECT_NEAR(std::fabs(Quat::Dot(a, e)), 1.0f, 1e-6f);
    Quat q = Quat::Euler(10, 20, 30);
    ExpectVec(Quat::Inverse(q) * (q * Vec3{1, 2, 3}), {1, 2, 3});
    EXPECT_NEAR(Quat::Angle(Quat::identity(), e), 90.0f, 1e-2f);
}

TEST(Quat, SlerpIsUniformButNormalisedLerpIsNot) {
    Quat a = Quat::identity(), b = Quat::Euler(0, 90, 0);
    // A quarter of the way by angle: 0.25 × 90 = 22.5 degrees.
    EXPECT_NEAR(YawOf(Quat::Slerp(a, b, 0.25f)), 22.5f, 1e-3f);
    // Component-wise blend then normalise: 2 atan(0.17678 / 0.92678) = 21.60 degrees.
    EXPECT_NEAR(YawOf(Quat::Lerp(a, b, 0.25f)), 21.60f, 1e-2f);
    // Halfway the two blends agree, because both ends then carry equal weight.
    EXPECT_NEAR(YawOf(Quat::Lerp(a, b, 0.5f)), 45.0f, 1e-3f);
    EXPECT_NEAR(YawOf(Quat::Slerp(a, b, 2.0f)), 90.0f, 1e-3f);  // t clamped
}

TEST(Quat, NormalisedLerpTakesTheShorterArcWhicheverSignEitherEndHas) {
    // Euler yaws past 180 have w < 0, look rotations do not: the blend must not care.
    struct Case { float from, to; };
    const Case cases[] = {{291, 300}, {300, 291}, {10, 350}, {350, 10}, {170, 190}, {95, 85}};
    for (const Case& c : cases) {
        for (float sign : {1.0f, -1.0f}) {
            SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + (sign < 0 ? ", target negated" : ""));
            Quat b = Quat::Euler(0, c.to, 0);
            b = {b.x * sign, b.y * sign, b.z * sign, b.w * sign};
            const Quat mid = Quat::Lerp(Quat::Euler(0, c.from, 0), b, 0.5f);
            float half = c.from + Mathf::DeltaAngle(c.from, c.to) / 2;
            EXPECT_NEAR(Mathf::DeltaAngle(mid.eulerAngles().y, half), 0.0f, 1e-2f);
        }
    }
}

TEST(Mathf, SmoothDampMatchesTheCriticallyDampedStep) {
    float v = 0;
    // omega = 2, x = 0.2, e = 1 / (1 + 0.2 + 0.0192 + 0.00188) = 0.818947
    float out = Mathf::SmoothDamp(0, 10, v, 1.0f, 0.1f);
    EXPECT_NEAR(out, 0.17264f, 1e-4f);
    EXPECT_NEAR(v, 3.27579f, 1e-4f);
    // After one damping time the exact solution stands at 10 (1 - 3 e^-2) = 5.94.
    float x = 0;
    // The velocity is state carried from call to call, so a leftover value would spoil the run
    // from rest.
    v = 0;
    for (int i = 0; i < 100; ++i) x = Mathf::SmoothDamp(x, 10, v, 1.0f, 0.01f);
    EXPECT_NEAR(x, 5.94f, 0.02f);
    // Never overshoots.
    for (int i = 0; i < 1000; ++i) x = Mathf::SmoothDamp(x, 10, v, 1.0f, 0.05f);
    EXPECT_LE(x, 10.0f);
    EXPECT_NEAR(x, 10.0f, 1e-3f);
}

TEST(Mathf, RoundToEvenTakesHalvesToTheEvenNeighbour) {
    struct Case { float in; float out; };
    // -0.5 may round to negative zero, which still compares equal to 0.
    const Case cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-0.5f, 0},
                          {-1.5f, -2}, {-2.5f, -2}, {2.4f, 2}, {2.6f, 3}, {-2.6f, -3}};
    for (const auto& c : cases) EXPECT_EQ(Mathf::RoundToEven(c.in), c.out) << c.in;
}

TEST(Mathf, DeltaAngleWrapsToHalfTurn) {
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20);
    // 540 wraps to 180, and exactly half a turn comes out positive.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0, 540), 180);
}

TEST(TextForms, VectorsRoundTripAndRejectJunk) {
    Vec3 v;
    ASSERT_TRUE(Parse(ToString(Vec3{1.5f, -2, 3.25f}), v));
    EXPECT_EQ(v, (Vec3{1.5f, -2, 3.25f}));
    EXPECT_TRUE(Parse("1,2,3", v));
    // Covers too few and too many numbers as well as nan and inf, which common number parsers
    // accept.
    for (const char* bad : {"", "1 2", "1 2 3 4", "a b c", "1 2 nan", "1 2 inf"})
        EXPECT_FALSE(Parse(bad, v)) << bad;
    Color c;
    EXPECT_TRUE(Parse("1 0 0", c));
    EXPECT_EQ(c, Color::red());
}

TEST(Random, SameSeedSameSequenceAndRangeRules) {
    Random a(42), b(42), c(43);
    bool differs = false;
    // The two equal seeds must agree on every draw; for the third seed one difference is enough,
    // as single values may coincide.
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        differs |= x != c.NextU32();
    }
    EXPECT_TRUE(differs);

    Random r(7);
    bool seen[3] = {};
    for (int i = 0; i < 1000; ++i) {
        int n = r.Range(0, 3);  // upper bound excluded
        // ASSERT, because n is used as an index into seen just below.
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 3);
        seen[n] = true;
        float f = r.Range(-1.0f, 1.0f);  // both ends included
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    // An empty range returns its bound instead of failing.
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(2.0f, 2.0f), 2.0f);
}

TEST(Random, AChanceOfOneInNDecidesAsRangeZeroToNDoesAndTheEndsAreSure) {
    for (int n : {2, 3, 4, 7}) {
        SCOPED_TRACE(n);
        Random a(99), b(99);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(a.Chance(1.0 / n), b.Range(0, n) == 0) << "draw " << i;
    }
    Random r(5);
    for (int i = 0; i < 200; ++i) {
        ASSERT_FALSE(r.Chance(0));
        ASSERT_TRUE(r.Chance(1));
    }
}

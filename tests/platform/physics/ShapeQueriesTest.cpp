/*
 * Tests the geometry helpers directly on ShapeInstance values, with no world, scene or step
 * involved. Small builders make boxes, spheres and capsules, and tables of named cases feed them
 * to Overlap and RayHit; a last test checks Bounds. Many cases sit a few millimetres on either
 * side of contact, so a missing separating axis or a wrong closest point changes the answer.
 * SCOPED_TRACE adds the case name to any failure.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/ShapeQueries.h"

namespace sc::physics_detail {
namespace {

using Kind = ColliderShape::Kind;

// Takes half extents, so a half of 1 makes a box two units wide. Fields that do not apply to a
// kind keep their defaults here and in the other builders.
ShapeInstance Box(Vec3 pos, Vec3 half, Quat rot = Quat::identity()) {
    ShapeInstance s;
    s.kind = Kind::Box;
    s.pos = pos;
    s.half = half;
    s.rot = rot;
    return s;
}
ShapeInstance Sphere(Vec3 pos, float r) {
    ShapeInstance s;
    s.kind = Kind::Sphere;
    s.pos = pos;
    s.radius = r;
    return s;
}
// A capsule of radius r whose cap centres lie `halfSegment` above and below `pos`.
ShapeInstance Capsule(Vec3 pos, float r, float halfSegment, Quat rot = Quat::identity()) {
    ShapeInstance s;
    s.kind = Kind::Capsule;
    s.pos = pos;
    s.radius = r;
    s.halfSegment = halfSegment;
    s.rot = rot;
    return s;
}

struct Case {
    const char* name;
    ShapeInstance a, b;
    // Exact contact counts as overlap: two boxes of half 1 whose centres are 2 apart are expected
    // to be true.
    bool overlap;            // with no slack
    // Differs from the field above only for gaps of up to 1 cm, which is why many cases leave 5
    // mm.
    bool withinCentimetre;   // with 1 cm of slack
};

TEST(ShapeOverlap, PairsOfEveryKind) {
    const Quat yaw45 = Quat::Euler(0, 45, 0);
    const Quat roll90 = Quat::Euler(0, 0, 90);  // a capsule lying along x
    // A unit box turned by 45 degrees reaches this far along an axis, about 0.707 instead of 0.5.
    // Against an unturned unit box, contact therefore begins at a centre distance of about 1.207.
    const float diag = 0.5f * std::sqrt(2.0f);  // half diagonal of a unit square
    // The less obvious gaps work out as follows. The sphere centre (1.5, 1.5, 1.5) is about 0.866
    // from the corner (1, 1, 1), more than its radius of 0.8. The capsule beside a box edge is
    // offset by 0.3 · 0.707 on two axes, so it is 0.3 from the edge and, with radius 0.295, 5 mm
    // clear. The crossed capsules touch below 0.2 + 0.2 = 0.4, so 0.39 overlaps and 0.405 does
    // not. End to end, each reaches 1.5, so 3.1 leaves a gap.
    const Case cases[] = {
        {"boxes overlapping", Box({0, 0, 0}, {1, 1, 1}), Box({1.5f, 0, 0}, {1, 1, 1}), true, true},
        {"boxes face to face", Box({0, 0, 0}, {1, 1, 1}), Box({2, 0, 0}, {1, 1, 1}), true, true},
        {"boxes 5 mm apart", Box({0, 0, 0}, {1, 1, 1}), Box({2.005f, 0, 0}, {1, 1, 1}), false, true},
        {"boxes apart", Box({0, 0, 0}, {1, 1, 1}), Box({2.1f, 0, 0}, {1, 1, 1}), false, false},
        {"box inside box", Box({0, 0, 0}, {5, 5, 5}), Box({1, 1, 1}, {0.1f, 0.1f, 0.1f}), true, true},
        {"turned box reaches with its corner", Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}),
         Box({0.5f + diag - 0.01f, 0, 0}, {0.5f, 0.5f, 0.5f}, yaw45), true, true},
        {"turned box short of the face", Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}),
         Box({0.5f + diag + 0.05f, 0, 0}, {0.5f, 0.5f, 0.5f}, yaw45), false, false},
        // Top edge along z meets bottom edge along x: only the cross axis separates them.
        {"crossed edges 5 mm apart", Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, Quat::Euler(0, 0, 45)),
         Box({0, 2 * diag + 0.005f, 0}, {0.5f, 0.5f, 0.5f}, Quat::Euler(45, 0, 0)), false, true},
        {"crossed edges touching", Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, Quat::Euler(0, 0, 45)),
         Box({0, 2 * diag - 0.005f, 0}, {0.5f, 0.5f, 0.5f}, Quat::Euler(45, 0, 0)), true, true},

        {"sphere at a box corner, touching", Box({0, 0, 0}, {1, 1, 1}),
         Sphere({1.5f, 1.5f, 1}, 0.5f * std::sqrt(2.0f) + 1e-4f), true, true},
        {"sphere off a box corner", Box({0, 0, 0}, {1, 1, 1}), Sphere({1.5f, 1.5f, 1.5f}, 0.8f), false, false},
        {"sphere inside a box", Box({0, 0, 0}, {1, 1, 1}), Sphere({0.2f, 0, 0}, 0.1f), true, true},
        {"sphere near a turned box", Box({0, 0, 0}, {1, 1, 1}, yaw45), Sphere({1.5f, 0, 0}, 0.2f), true, true},

        {"capsule standing on a box", Box({0, -0.5f, 0}, {5, 0.5f, 5}), Capsule({0, 1, 0}, 0.5f, 0.5f), true, true},
        {"capsule 5 mm above a box", Box({0, -0.5f, 0}, {5, 0.5f, 5}), Capsule({0, 1.005f, 0}, 0.5f, 0.5f), false, true},
        {"capsule through a box", Box({0, 0, 0}, {0.1f, 0.1f, 0.1f}), Capsule({0, 0, 0}, 0.01f, 5), true, true},
        {"lying capsule above a turned box", Box({0, 0, 0}, {1, 1, 1}, yaw45),
         Capsule({0, 1.3f, 0}, 0.25f, 3, roll90), false, false},
        {"lying capsule on a turned box", Box({0, 0, 0}, {1, 1, 1}, yaw45),
         Capsule({0, 1.2f, 0}, 0.25f, 3, roll90), true, true},
        // A box on its edge (the ridge runs along z at y = √2) under a capsule along x.
        {"lying capsule 5 mm over a ridge", Box({0, 0, 0}, {1, 1, 1}, Quat::Euler(0, 0, 45)),
         Capsule({0, std::sqrt(2.0f) + 0.255f, 0}, 0.25f, 3, roll90), false, true},
        {"lying capsule on a ridge", Box({0, 0, 0}, {1, 1, 1}, Quat::Euler(0, 0, 45)),
         Capsule({0.5f, std::sqrt(2.0f) + 0.245f, 0}, 0.25f, 3, roll90), true, true},
        {"capsule beside a box edge", Box({0, 0, 0}, {1, 1, 1}),
         Capsule({1 + 0.3f * diag, 0, 1 + 0.3f * diag}, 0.295f, 2), false, true},

        {"spheres touching", Sphere({0, 0, 0}, 1), Sphere({2, 0, 0}, 1), true, true},
        {"spheres apart", Sphere({0, 0, 0}, 1), Sphere({2.02f, 0, 0}, 1), false, false},
        {"sphere by a capsule's side", Sphere({0.9f, 0.7f, 0}, 0.5f), Capsule({0, 0, 0}, 0.5f, 1), true, true},
        {"sphere above a capsule's cap", Sphere({0, 2.1f, 0}, 0.5f), Capsule({0, 0, 0}, 0.5f, 1), false, false},
        {"capsules crossed", Capsule({0, 0, 0}, 0.2f, 2), Capsule({0, 0, 0.39f}, 0.2f, 2, roll90), true, true},
        {"capsules crossed apart", Capsule({0, 0, 0}, 0.2f, 2), Capsule({0, 0, 0.405f}, 0.2f, 2, roll90), false, true},
        {"capsules end to end", Capsule({0, 0, 0}, 0.5f, 1), Capsule({0, 3.1f, 0}, 0.5f, 1), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Overlap(c.a, c.b), c.overlap);
        // Pairs of different kinds must give the same answer whichever shape is passed first.
        EXPECT_EQ(Overlap(c.b, c.a), c.overlap) << "symmetric";
        EXPECT_EQ(Overlap(c.a, c.b, 0.01f), c.withinCentimetre);
    }
}

struct RayCase {
    const char* name;
    ShapeInstance shape;
    Vec3 origin, dir;  // dir unit
    bool hit;
    float distance;
    // Left at zero where the direction is not to be checked, as for a ray that meets a box corner,
    // where two faces are equally valid.
    Vec3 normal;
};

TEST(ShapeRay, FirstEntryDistanceAndNormal) {
    const Quat yaw45 = Quat::Euler(0, 45, 0);
    // Half the diagonal of a square with half side 1: the turned box at x = 5 has its corner at 5
    // - 1.414, about 3.586.
    const float s2 = std::sqrt(2.0f);
    // For the cap hit off axis, the ray runs 0.3 from the axis of a cap of radius 0.5 centred at y
    // = 1. It meets the surface at 1 + √(0.25 - 0.09) = 1.4, so the distance from y = 10 is 8.6,
    // and the normal is (0.3, 0.4) / 0.5 = (0.6, 0.8). Rays that start inside a shape are expected
    // to miss it, whatever its kind.
    const RayCase cases[] = {
        {"box face", Box({5, 0, 0}, {1, 1, 1}), {0, 0, 0}, {1, 0, 0}, true, 4, {-1, 0, 0}},
        {"box from above", Box({0, 0, 0}, {2, 0.5f, 2}), {1, 10, 1}, {0, -1, 0}, true, 9.5f, {0, 1, 0}},
        {"turned box corner first", Box({5, 0, 0}, {1, 1, 1}, yaw45), {0, 0, 0}, {1, 0, 0}, true, 5 - s2, {}},
        {"box passed by", Box({5, 0, 0}, {1, 1, 1}), {0, 1.01f, 0}, {1, 0, 0}, false, 0, {}},
        {"box behind", Box({-5, 0, 0}, {1, 1, 1}), {0, 0, 0}, {1, 0, 0}, false, 0, {}},
        {"inside a box", Box({0, 0, 0}, {1, 1, 1}), {0.5f, 0, 0}, {1, 0, 0}, false, 0, {}},
        {"box beyond reach", Box({50, 0, 0}, {1, 1, 1}), {0, 0, 0}, {1, 0, 0}, false, 0, {}},
        {"sphere", Sphere({0, 0, 10}, 2), {0, 0, 0}, {0, 0, 1}, true, 8, {0, 0, -1}},
        {"inside a sphere", Sphere({0, 0, 0}, 2), {0, 1, 0}, {0, 1, 0}, false, 0, {}},
        {"sphere grazed past", Sphere({0, 2.01f, 10}, 2), {0, 0, 0}, {0, 0, 1}, false, 0, {}},
        {"capsule side", Capsule({5, 0, 0}, 0.5f, 1), {0, 0.8f, 0}, {1, 0, 0}, true, 4.5f, {-1, 0, 0}},
        {"capsule cap from above", Capsule({0, 0, 0}, 0.5f, 1), {0, 10, 0}, {0, -1, 0}, true, 8.5f, {0, 1, 0}},
        {"capsule cap, off axis", Capsule({0, 0, 0}, 0.5f, 1), {0.3f, 10, 0}, {0, -1, 0}, true, 9 - 0.4f, {0.6f, 0.8f, 0}},
        {"lying capsule side", Capsule({0, 0, 5}, 0.5f, 2, Quat::Euler(0, 0, 90)), {1.5f, 0, 0}, {0, 0, 1}, true, 4.5f, {0, 0, -1}},
        {"inside a capsule", Capsule({0, 0, 0}, 0.5f, 1), {0, 1.2f, 0}, {1, 0, 0}, false, 0, {}},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        float d = -1;
        Vec3 n;
        // The reach is 20, so the box whose face is at x = 49 has to be missed. ASSERT ends the
        // test on a wrong answer, because distance and normal would then mean nothing.
        ASSERT_EQ(RayHit(c.shape, c.origin, c.dir, 20, d, n), c.hit);
        // After a miss the two outputs are not looked at, so the table's 0 and {} there are mere
        // fillers.
        if (!c.hit) continue;
        EXPECT_NEAR(d, c.distance, 1e-4f);
        if (c.normal.sqrMagnitude() > 0) {
            EXPECT_NEAR(n.x, c.normal.x, 1e-4f);
            EXPECT_NEAR(n.y, c.normal.y, 1e-4f);
            EXPECT_NEAR(n.z, c.normal.z, 1e-4f);
        }
        // Also runs for the corner case, where the direction is open but the length must still be
        // 1.
        EXPECT_NEAR(n.magnitude(), 1, 1e-4f);
    }
}

TEST(ShapeOverlap, BoundsCoverTurnedShapes) {
    Vec3 lo, hi;
    // Turned by 45 degrees, the corners reach √2 from the centre at x = 1, so the upper bound is
    // about 2.414. The turn is about y, so the height stays at 1.
    Bounds(Box({1, 0, 0}, {1, 1, 1}, Quat::Euler(0, 45, 0)), lo, hi);
    EXPECT_NEAR(hi.x, 1 + std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(lo.y, -1, 1e-5f);
    // Lying along x, the capsule reaches half its segment plus its radius, 1 + 0.5 = 1.5, and only
    // the radius of 0.5 along y. Bounds that ignored the rotation would swap the two.
    Bounds(Capsule({0, 0, 0}, 0.5f, 1, Quat::Euler(0, 0, 90)), lo, hi);
    EXPECT_NEAR(hi.x, 1.5f, 1e-5f);
    EXPECT_NEAR(hi.y, 0.5f, 1e-5f);
}

}  // namespace
}  // namespace sc::physics_detail

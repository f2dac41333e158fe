#pragma once
// Exact overlap tests between the collider shapes in world space, for trigger volumes and
// sphere queries. (Bullet's closest-point path runs GJK and EPA for every pair, which is
// many times slower for the boolean answer these need.) Internal to the physics layer.
#include "platform/core/Math.h"
#include "platform/physics/Collider.h"

namespace sc::physics_detail {

struct ShapeInstance {
    ColliderShape::Kind kind = ColliderShape::Kind::Sphere;
    Vec3 pos;               // centre
    Quat rot;               // unit
    Vec3 half;              // box half extents
    float radius = 0;       // sphere, capsule
    float halfSegment = 0;  // capsule: half the distance between its cap centres, along rot·up
};

/// True when the two shapes touch, overlap or lie within `slack` metres (slack >= 0). For
/// two boxes the slack widens each separating axis, a band slightly more generous than
/// the true distance near edges and corners.
bool Overlap(const ShapeInstance& a, const ShapeInstance& b, float slack = 0);

/// The world-axis box bounding the shape.
void Bounds(const ShapeInstance& s, Vec3& min, Vec3& max);

}  // namespace sc::physics_detail

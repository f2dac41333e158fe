#pragma once
// Exact tests on the collider shapes in world space: overlaps (trigger volumes, sphere
// queries) and ray hits. Bullet finds the candidates; these answer for each. (Bullet's own
// narrow phase runs GJK, EPA or a convex cast per pair, many times slower for the answers
// these need.) Internal to the physics layer.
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

/// Where the ray from `origin` along unit `dir` first enters the shape, within
/// `maxDistance`: distance along the ray and the outward unit normal there. A ray that
/// starts inside (or on the surface of) the shape does not hit it.
bool RayHit(const ShapeInstance& s, Vec3 origin, Vec3 dir, float maxDistance, float& distance, Vec3& normal);

}  // namespace sc::physics_detail

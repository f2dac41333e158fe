/*
 * Answers two geometric questions about boxes, spheres and capsules in world space: whether two of
 * them come within a given slack, and where a ray first enters one. Overlap orders its pair by
 * kind, then reduces spheres to a point and capsules to a segment, and compares a squared distance
 * with the summed radii; two boxes get a separating-axis test instead. RayHit picks a ray routine
 * by kind and applies the range limit. Everything is computed from the arguments, with no shared
 * state.
 */
#include "platform/physics/ShapeQueries.h"

#include <algorithm>
#include <cmath>

namespace sc::physics_detail {

namespace {

using Kind = ColliderShape::Kind;

float Dot(Vec3 a, Vec3 b) { return Vec3::Dot(a, b); }

// Squared distance from a point to a box given in the box's own frame (centre at the
// origin, half extents h).
float PointBoxSq(Vec3 p, Vec3 h) {
    // An axis on which the point lies within the box adds nothing, so any inside point yields 0.
    // For p = (3, 0, 2) and h = (1, 1, 1) the sum is 4 + 0 + 1 = 5.
    float d = 0;
    auto axis = [&](float v, float e) {
        if (v < -e) d += (v + e) * (v + e);
        else if (v > e) d += (v - e) * (v - e);
    };
    axis(p.x, h.x);
    axis(p.y, h.y);
    axis(p.z, h.z);
    return d;
}

float PointSegmentSq(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float len2 = ab.sqrMagnitude();
    // A segment of zero length takes t = 0 and measures to a, which avoids dividing by zero and
    // lets a capsule without a straight part act as a sphere.
    float t = len2 > 0 ? Dot(p - a, ab) / len2 : 0;
    t = Mathf::Clamp01(t);
    return (a + ab * t - p).sqrMagnitude();
}

// Squared distance between segments p1q1 and p2q2 (closest points of two segments).
float SegmentSegmentSq(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
    // Points are p1 + d1·s and p2 + d2·t with s and t in 0..1. Segments too short to have a
    // direction are handled first, since the general solution divides by a and e.
    const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = d1.sqrMagnitude(), e = d2.sqrMagnitude(), f = Dot(d2, r);
    constexpr float eps = 1e-12f;
    float s, t;
    if (a <= eps && e <= eps) return r.sqrMagnitude();
    if (a <= eps) {
        s = 0;
        t = Mathf::Clamp01(f / e);
    } else {
        const float c = Dot(d1, r);
        if (e <= eps) {
            t = 0;
            s = Mathf::Clamp01(-c / a);
        } else {
            const float b = Dot(d1, d2);
            const float denom = a * e - b * b;
            // Parallel segments have no unique closest pair, so s = 0 is picked and t follows from
            // it.
            s = denom > eps ? Mathf::Clamp01((b * f - c * e) / denom) : 0;
            t = (b * s + f) / e;
            // When t leaves 0..1 it is clamped and s must be solved again for that end point, or
            // the pair would no longer be the closest. From (0,0,0)-(4,0,0) to (6,1,0)-(6,3,0), t
            // comes out as -0.5 and becomes 0, s clamps to 1, and the squared distance is 4 + 1 =
            // 5.
            if (t < 0) {
                t = 0;
                s = Mathf::Clamp01(-c / a);
            } else if (t > 1) {
                t = 1;
                s = Mathf::Clamp01((b - c) / a);
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).sqrMagnitude();
}

// Whether segment pq, in the box's frame, passes through the box (slab test).
bool SegmentHitsBox(Vec3 p, Vec3 q, Vec3 h) {
    // t0..t1 is the part of the segment inside all slabs so far. From x = -3 to x = 3 with h.x = 1
    // it shrinks to 1/3..2/3; once it is empty the segment misses.
    float t0 = 0, t1 = 1;
    const float pa[3] = {p.x, p.y, p.z}, da[3] = {q.x - p.x, q.y - p.y, q.z - p.z}, ha[3] = {h.x, h.y, h.z};
    for (int i = 0; i < 3; ++i) {
        // A segment parallel to this slab is inside it along its whole length or not at all, and
        // dividing by its component would blow up.
        if (std::fabs(da[i]) < 1e-12f) {
            if (pa[i] < -ha[i] || pa[i] > ha[i]) return false;
            continue;
        }
        float a = (-ha[i] - pa[i]) / da[i], b = (ha[i] - pa[i]) / da[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

// Squared distance from segment pq to a box, both in the box's frame. Outside the box the
// closest pair involves an end point of the segment or an edge of the box.
float SegmentBoxSq(Vec3 p, Vec3 q, Vec3 h) {
    // Needed first: a segment that pierces two faces can stay clear of all edges and end points,
    // so the search below would report a positive distance for it.
    if (SegmentHitsBox(p, q, h)) return 0;
    float best = std::min(PointBoxSq(p, h), PointBoxSq(q, h));
    // Visits the 12 edges: three directions, with four sign pairs for the other two coordinates.
    for (int axis = 0; axis < 3; ++axis) {
        for (int s1 = -1; s1 <= 1; s1 += 2) {
            for (int s2 = -1; s2 <= 1; s2 += 2) {
                Vec3 a, b;
                switch (axis) {
                    case 0: a = {-h.x, s1 * h.y, s2 * h.z}; b = {h.x, s1 * h.y, s2 * h.z}; break;
                    case 1: a = {s1 * h.x, -h.y, s2 * h.z}; b = {s1 * h.x, h.y, s2 * h.z}; break;
                    default: a = {s1 * h.x, s2 * h.y, -h.z}; b = {s1 * h.x, s2 * h.y, h.z}; break;
                }
                best = std::min(best, SegmentSegmentSq(p, q, a, b));
            }
        }
    }
    return best;
}

// End points of the capsule's core segment in world space; the radius is left to the caller.
void Segment(const ShapeInstance& c, Vec3& a, Vec3& b) {
    const Vec3 up = c.rot * Vec3::up() * c.halfSegment;
    a = c.pos - up;
    b = c.pos + up;
}

// Rotation and translation keep lengths, so distances measured in the box's frame hold in world
// space and need no conversion back.
Vec3 ToBoxFrame(const ShapeInstance& box, Vec3 p) { return Quat::Inverse(box.rot) * (p - box.pos); }

// The sign check matters because squaring would make a negative reach look like a positive one.
bool Within(float distSq, float reach) { return reach >= 0 && distSq <= reach * reach; }

// Separating-axis test of two oriented boxes; `slack` widens every axis.
bool BoxBox(const ShapeInstance& a, const ShapeInstance& b, float slack) {
    const Vec3 ax[3] = {a.rot * Vec3::right(), a.rot * Vec3::up(), a.rot * Vec3::forward()};
    const Vec3 bx[3] = {b.rot * Vec3::right(), b.rot * Vec3::up(), b.rot * Vec3::forward()};
    const float ha[3] = {a.half.x, a.half.y, a.half.z}, hb[3] = {b.half.x, b.half.y, b.half.z};
    float R[3][3], AbsR[3][3];
    constexpr float eps = 1e-6f;  // keeps near-parallel edge axes from reporting false separation
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            R[i][j] = Dot(ax[i], bx[j]);
            AbsR[i][j] = std::fabs(R[i][j]) + eps;
        }
    // The offset between centres is expressed in a's axes, so every test below needs only t, R and
    // the half extents.
    const Vec3 tw = b.pos - a.pos;
    const float t[3] = {Dot(tw, ax[0]), Dot(tw, ax[1]), Dot(tw, ax[2])};
    // The face axes of a: b's extents are projected onto each and compared with the centre
    // distance. One axis with a gap proves separation, so each test may return at once.
    for (int i = 0; i < 3; ++i) {
        const float rb = hb[0] * AbsR[i][0] + hb[1] * AbsR[i][1] + hb[2] * AbsR[i][2];
        if (std::fabs(t[i]) > ha[i] + rb + slack) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ha[0] * AbsR[0][j] + ha[1] * AbsR[1][j] + ha[2] * AbsR[2][j];
        if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + hb[j] + slack) return false;
    }
    // The nine cross products of an edge of a with an edge of b catch boxes that pass edge to
    // edge, where no face axis shows a gap.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra = ha[i1] * AbsR[i2][j] + ha[i2] * AbsR[i1][j];
            const float rb = hb[j1] * AbsR[i][j2] + hb[j2] * AbsR[i][j1];
            const float d = std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]);
            // The cross axis is not unit length: scale the slack with it.
            const float len = std::sqrt(std::max(0.0f, 1 - R[i][j] * R[i][j]));
            if (d > ra + rb + slack * len) return false;
        }
    }
    return true;
}

}  // namespace

bool Overlap(const ShapeInstance& a, const ShapeInstance& b, float slack) {
    slack = std::max(slack, 0.0f);
    // Swapping is sound because the tests are symmetric, and it halves the cases. The comparison
    // is strict, so the call recurses at most once.
    if (static_cast<int>(a.kind) > static_cast<int>(b.kind)) return Overlap(b, a, slack);
    // Now a.kind <= b.kind in the order Box, Sphere, Capsule.
    switch (a.kind) {
        case Kind::Box:
            switch (b.kind) {
                case Kind::Box: return BoxBox(a, b, slack);
                case Kind::Sphere: return Within(PointBoxSq(ToBoxFrame(a, b.pos), a.half), b.radius + slack);
                case Kind::Capsule: {
                    Vec3 p, q;
                    Segment(b, p, q);
                    return Within(SegmentBoxSq(ToBoxFrame(a, p), ToBoxFrame(a, q), a.half), b.radius + slack);
                }
            }
            break;
        case Kind::Sphere:
            switch (b.kind) {
                case Kind::Sphere: return Within((a.pos - b.pos).sqrMagnitude(), a.radius + b.radius + slack);
                case Kind::Capsule: {
                    Vec3 p, q;
                    Segment(b, p, q);
                    return Within(PointSegmentSq(a.pos, p, q), a.radius + b.radius + slack);
                }
                default: break;
            }
            break;
        // With the pair ordered by kind, b can only be a capsule here.
        case Kind::Capsule: {
            Vec3 p1, q1, p2, q2;
            Segment(a, p1, q1);
            Segment(b, p2, q2);
            return Within(SegmentSegmentSq(p1, q1, p2, q2), a.radius + b.radius + slack);
        }
    }
    return false;
}

void Bounds(const ShapeInstance& s, Vec3& min, Vec3& max) {
    Vec3 e;
    switch (s.kind) {
        case Kind::Box: {
            // Each world extent sums the absolute reach of the three rotated half axes. A box of
            // half extents 1 turned 45 degrees about up reaches about 1.414 along x and z and
            // still 1 along y.
            const Vec3 x = s.rot * Vec3::right(), y = s.rot * Vec3::up(), z = s.rot * Vec3::forward();
            e = {std::fabs(x.x) * s.half.x + std::fabs(y.x) * s.half.y + std::fabs(z.x) * s.half.z,
                 std::fabs(x.y) * s.half.x + std::fabs(y.y) * s.half.y + std::fabs(z.y) * s.half.z,
                 std::fabs(x.z) * s.half.x + std::fabs(y.z) * s.half.y + std::fabs(z.z) * s.half.z};
            break;
        }
        case Kind::Sphere: e = {s.radius, s.radius, s.radius}; break;
        case Kind::Capsule: {
            const Vec3 up = s.rot * Vec3::up() * s.halfSegment;
            e = Vec3{std::fabs(up.x), std::fabs(up.y), std::fabs(up.z)} + Vec3{s.radius, s.radius, s.radius};
            break;
        }
    }
    min = s.pos - e;
    max = s.pos + e;
}

namespace {

// Expects d to be a unit vector, as the quadratic's leading term is taken to be 1. From (-3, 0, 0)
// along +x to a unit sphere at the origin: cc = 8, b = -3, disc = 1, so t = 3 - 1 = 2.
bool RaySphere(Vec3 c, float r, Vec3 o, Vec3 d, float& t) {
    const Vec3 m = o - c;
    const float cc = m.sqrMagnitude() - r * r;
    if (cc <= 0) return false;  // starts inside
    const float b = Dot(m, d);
    if (b >= 0) return false;   // outside and pointing away
    const float disc = b * b - cc;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    return true;
}

bool RayBox(const ShapeInstance& box, Vec3 origin, Vec3 dir, float& t, Vec3& normal) {
    const Quat inv = Quat::Inverse(box.rot);
    const Vec3 o = inv * (origin - box.pos), d = inv * dir;
    const float oa[3] = {o.x, o.y, o.z}, da[3] = {d.x, d.y, d.z}, h[3] = {box.half.x, box.half.y, box.half.z};
    // An origin inside or exactly on the surface counts as no hit, matching the other shapes.
    if (std::fabs(o.x) <= h[0] && std::fabs(o.y) <= h[1] && std::fabs(o.z) <= h[2]) return false;
    float tmin = 0, tmax = INFINITY;
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(da[i]) < 1e-12f) {
            if (oa[i] < -h[i] || oa[i] > h[i]) return false;
            continue;
        }
        const float inv_d = 1.0f / da[i];
        float t1 = (-h[i] - oa[i]) * inv_d, t2 = (h[i] - oa[i]) * inv_d;
        float s = -1;  // entering through the -h face
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        // The last slab to be entered is the face actually hit, so its axis and side are kept for
        // the normal. From x = -3 along +x with h = 1, t1 = 2 and s = -1 give the normal (-1, 0,
        // 0).
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
            sign = s;
        }
        tmax = std::min(tmax, t2);
        // Also rejects a box behind the ray: its tmax is negative while tmin never drops below 0.
        if (tmin > tmax) return false;
    }
    if (axis < 0) return false;
    Vec3 n;
    (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
    normal = box.rot * n;
    t = tmin;
    return true;
}

bool RayCapsule(const ShapeInstance& c, Vec3 o, Vec3 d, float& t, Vec3& normal) {
    Vec3 a, b;
    Segment(c, a, b);
    const float r = c.radius;
    if (PointSegmentSq(o, a, b) <= r * r) return false;  // starts inside
    float best = INFINITY;
    Vec3 bestN;
    // The side: solve |(o + d·t - a) x axis|² = r² against the axis through a and b.
    const Vec3 ab = b - a;
    const float len2 = ab.sqrMagnitude();
    if (len2 > 1e-12f) {
        const Vec3 ao = o - a;
        const float abd = Dot(ab, d), abao = Dot(ab, ao);
        // Coefficients are multiplied by len2 to avoid dividing by it, and rely on d being unit
        // length. qb is half the usual linear term, hence no factors 2 and 4 in the root. A ray
        // along the axis makes qa vanish and is left to the caps.
        const float qa = len2 - abd * abd;
        const float qb = len2 * Dot(ao, d) - abao * abd;
        const float qc = len2 * ao.sqrMagnitude() - abao * abao - r * r * len2;
        const float disc = qb * qb - qa * qc;
        if (qa > 1e-12f && disc >= 0) {
            const float ts = (-qb - std::sqrt(disc)) / qa;
            const float y = abao + ts * abd;  // position along the axis, times len2
            // The quadratic describes an endless cylinder, so a root beyond either end of the
            // segment is dropped and the cap spheres decide.
            if (ts >= 0 && y >= 0 && y <= len2) {
                best = ts;
                const Vec3 p = o + d * ts;
                bestN = (p - (a + ab * (y / len2))).normalized();
            }
        }
    }
    // Both caps are tried even after a side hit, and the nearest entry wins.
    for (Vec3 end : {a, b}) {
        float ts;
        if (RaySphere(end, r, o, d, ts) && ts < best) {
            best = ts;
            bestN = (o + d * ts - end).normalized();
        }
    }
    if (!(best < INFINITY)) return false;
    t = best;
    normal = bestN;
    return true;
}

}  // namespace

// dir must be unit length for distance to be in metres. The outputs are written only on a hit, and
// one exactly at maxDistance counts.
bool RayHit(const ShapeInstance& s, Vec3 origin, Vec3 dir, float maxDistance, float& distance, Vec3& normal) {
    float t = 0;
    Vec3 n;
    bool hit = false;
    switch (s.kind) {
        case Kind::Box: hit = RayBox(s, origin, dir, t, n); break;
        case Kind::Sphere:
            hit = RaySphere(s.pos, s.radius, origin, dir, t);
            if (hit) n = (origin + dir * t - s.pos).normalized();
            break;
        case Kind::Capsule: hit = RayCapsule(s, origin, dir, t, n); break;
    }
    if (!hit || t > maxDistance) return false;
    distance = t;
    normal = n;
    return true;
}

}  // namespace sc::physics_detail

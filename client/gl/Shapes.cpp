/*
 * Builds the basic meshes from code, with a normal given for each corner. Cube, Plane and QuadMesh
 * are made of flat quads, while the round shapes turn a profile about the y axis through Lathe.
 * Sphere computes an arc as such a profile, and Capsule and Cylinder append the vertices of
 * several lathed parts.
 */
#include "client/gl/Shapes.h"

#include <cmath>

namespace strikecell {

using sc::Vec2;
using sc::Vec3;

Mesh Cube() {
    Mesh m;
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        for (float s : {-1.0f, 1.0f}) {
            // Places a corner on the face, with u and w along the next two axes in cyclic order:
            // for axis 1 and s = 1, y is 0.5, u is z and w is x.
            auto P = [&](float u, float w) {
                float c[3];
                c[axis] = s * h;
                c[(axis + 1) % 3] = u;
                c[(axis + 2) % 3] = w;
                return Vec3(c[0], c[1], c[2]);
            };
            float nn[3] = {0, 0, 0};
            nn[axis] = s;
            // The corners keep one order for both signs, so on opposite faces they turn opposite
            // ways seen from outside; the normal carries the outward direction.
            m.Quad(P(-h, -h), P(h, -h), P(h, h), P(-h, h), Vec3(nn[0], nn[1], nn[2]));
        }
    return m;
}

// Each profile entry pairs a point (radius, height) with its normal (outward, up). Neighbouring
// entries share a band, so normals blend along it; a hard edge needs separate profiles. Fewer than
// two entries give an empty mesh.
Mesh Lathe(const std::vector<std::pair<Vec2, Vec2>>& profile, int segments) {
    Mesh m;
    for (size_t i = 0; i + 1 < profile.size(); ++i)
        for (int s = 0; s < segments; ++s) {
            float a0 = 6.2831853f * float(s) / float(segments), a1 = 6.2831853f * float(s + 1) / float(segments);
            auto P = [&](size_t k, float a) {
                return Vec3(profile[k].first.x * std::cos(a), profile[k].first.y, profile[k].first.x * std::sin(a));
            };
            auto N = [&](size_t k, float a) {
                return Vec3(profile[k].second.x * std::cos(a), profile[k].second.y, profile[k].second.x * std::sin(a));
            };
            m.Tri(P(i, a0), P(i + 1, a0), P(i + 1, a1), N(i, a0), N(i + 1, a0), N(i + 1, a1));
            m.Tri(P(i, a0), P(i + 1, a1), P(i, a1), N(i, a0), N(i + 1, a1), N(i, a1));
        }
    return m;
}

// Steps are 15 degrees from the bottom pole: 0 is the bottom, 6 the equator, 12 the top.
Mesh Sphere(float r, float yOffset, int from, int to) {
    std::vector<std::pair<Vec2, Vec2>> prof;
    for (int i = from; i <= to; ++i) {
        float t = 3.14159265f * float(i) / 12.0f;  // 0 at the bottom
        Vec2 n(std::sin(t), -std::cos(t));
        prof.push_back({Vec2(n.x * r, n.y * r + yOffset), n});
    }
    return Lathe(prof);
}

Mesh Capsule() {
    // Height 2, radius 0.5: two half spheres joined by a tube.
    Mesh m = Sphere(0.5f, -0.5f, 0, 6);
    Mesh top = Sphere(0.5f, 0.5f, 6, 12);
    Mesh tube = Lathe({{Vec2(0.5f, -0.5f), Vec2(1, 0)}, {Vec2(0.5f, 0.5f), Vec2(1, 0)}});
    m.v.insert(m.v.end(), top.v.begin(), top.v.end());
    m.v.insert(m.v.end(), tube.v.begin(), tube.v.end());
    return m;
}

// Three separate lathes, because the rim needs both an upright and a level normal.
Mesh Cylinder() {
    Mesh m = Lathe({{Vec2(0, -1), Vec2(0, -1)}, {Vec2(0.5f, -1), Vec2(0, -1)}});
    Mesh side = Lathe({{Vec2(0.5f, -1), Vec2(1, 0)}, {Vec2(0.5f, 1), Vec2(1, 0)}});
    Mesh cap = Lathe({{Vec2(0.5f, 1), Vec2(0, 1)}, {Vec2(0, 1), Vec2(0, 1)}});
    m.v.insert(m.v.end(), side.v.begin(), side.v.end());
    m.v.insert(m.v.end(), cap.v.begin(), cap.v.end());
    return m;
}

Mesh Plane() {
    Mesh m;
    m.Quad({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {0, 1, 0});
    return m;
}

Mesh QuadMesh() {
    Mesh m;
    m.Quad({-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0, -1});
    return m;
}

// Matches the exact name; other names get a 0.6 cube.
Vec3 StandInSize(const std::string& mesh) {
    if (mesh == "Truck") return {2.4f, 2.4f, 6.5f};
    if (mesh == "Helicopter") return {3, 2.6f, 9};
    return {0.6f, 0.6f, 0.6f};
}

}  // namespace strikecell

#pragma once
// The primitive shapes the client draws meshes with, as triangle lists of position and
// normal, and the boxes that stand in for named meshes it has no model of.
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Math.h"

namespace strikecell {

struct Mesh {
    std::vector<float> v;  // px py pz nx ny nz
    void Tri(sc::Vec3 a, sc::Vec3 b, sc::Vec3 c, sc::Vec3 na, sc::Vec3 nb, sc::Vec3 nc) {
        for (auto [p, n] : {std::pair{a, na}, {b, nb}, {c, nc}}) v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    void Quad(sc::Vec3 a, sc::Vec3 b, sc::Vec3 c, sc::Vec3 d, sc::Vec3 n) {
        Tri(a, b, c, n, n, n);
        Tri(a, c, d, n, n, n);
    }
};

Mesh Cube();
/// A surface of revolution about y: rings of (radius, height) with their normals.
Mesh Lathe(const std::vector<std::pair<sc::Vec2, sc::Vec2>>& profile, int segments = 24);
Mesh Sphere(float r = 0.5f, float yOffset = 0, int from = 0, int to = 12);
/// Height 2, radius 0.5.
Mesh Capsule();
Mesh Cylinder();
Mesh Plane();
Mesh QuadMesh();
/// Stand-ins for named meshes the client has no model of: a box of the thing's size.
sc::Vec3 StandInSize(const std::string& mesh);

}  // namespace strikecell

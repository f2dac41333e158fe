#pragma once
// Where a bot can walk: a Recast navigation mesh of one map, built from the map's static
// colliders and the static ground around it (the road the vehicle stops on), and the Detour
// queries the brain needs: a path corridor, the nearest point on the mesh, and a step along
// the surface that never leaves it. Built once per map and device and kept by NavMeshes.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/app/Service.h"
#include "platform/core/Math.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace sc {
class GameObject;
class Log;
class Runtime;
class Scene;
}  // namespace sc

namespace game {

/// The body a mesh is built for, metres (the player capsule).
struct NavAgent {
    float radius = 0.3f;
    float height = 2.0f;
    float maxClimb = 0.45f;
    float maxSlopeDegrees = 45;
    /// Voxel size across and up.
    float cellSize = 0.15f;
    float cellHeight = 0.1f;
};

/// Triangles in world space, three vertices each.
struct NavGeometry {
    std::vector<sc::Vec3> vertices;
    std::vector<int> triangles;
    sc::Vec3 min, max;  // what the mesh covers
    sc::Vec3 mapMin, mapMax;  // the map's own ground, without the ground around it
    /// Adds a box by its eight world corners (index bits: x, y, z; 1 is the far side).
    void AddBox(const sc::Vec3 (&corners)[8]);
};

class NavMesh {
public:
    /// Metres of ground around a map that its mesh takes in.
    static constexpr float kAround = 20;
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    /// Null (one log line naming `what`) when Recast finds nothing walkable or fails.
    static std::unique_ptr<NavMesh> Build(const NavGeometry& geometry, const NavAgent& agent, sc::Log& log,
                                          const std::string& what);
    /// The static ground of the map under `mapRoot` (its colliders, active or not) and the
    /// active static ground of the scene around it, within `margin` metres of the map.
    static NavGeometry Gather(const sc::Scene& scene, const sc::GameObject& mapRoot, float margin);

    /// The nearest point of the mesh within `reach` across and `reachUp` up or down.
    bool Nearest(sc::Vec3 p, sc::Vec3& out, float reach = 2, float reachUp = 3) const;
    /// Whether `p` stands on the mesh: a point of it lies within `across` metres across and
    /// `up` metres below or above.
    bool OnMesh(sc::Vec3 p, float across = 0.5f, float up = 1.5f) const;
    /// The corners of the straight path from `from` to `to` (both snapped to the mesh),
    /// `to` last; a target off the mesh gets a path to its nearest reachable point. False
    /// without a path.
    bool FindPath(sc::Vec3 from, sc::Vec3 to, std::vector<sc::Vec3>& corners) const;
    /// Walks from `from` toward `to` over the surface and returns where it ends: never a
    /// point off the mesh.
    sc::Vec3 MoveAlong(sc::Vec3 from, sc::Vec3 to) const;
    /// Whether a path leads from `from` to `to` itself (not merely toward it).
    bool Reachable(sc::Vec3 from, sc::Vec3 to) const;
    /// The map's own ground (its rooms and what stands in them), inside what the mesh
    /// covers.
    sc::Vec3 mapMin() const { return mapMin_; }
    sc::Vec3 mapMax() const { return mapMax_; }
    /// Polygons in the mesh (for tests and the benchmark).
    int PolygonCount() const;

private:
    NavMesh() = default;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    sc::Vec3 mapMin_, mapMax_;
};

/// The device's navigation meshes, one per map, keyed by the map's name; built the first time
/// a bot needs its map and kept while the device lives (maps do not change).
class NavMeshes : public sc::Service {
public:
    explicit NavMeshes(sc::Runtime& runtime) : runtime_(runtime) {}
    static NavMeshes& Of(sc::Runtime& runtime);

    /// The mesh of the map under `mapRoot`, built now if it was not yet; null when nothing
    /// there is walkable (logged once).
    const NavMesh* For(const sc::Scene& scene, const sc::GameObject& mapRoot);
    /// The active map of the scene: the parent of its active out-of-bounds volume; null
    /// outside a mission.
    static const sc::GameObject* ActiveMap(const sc::Scene& scene);
    NavAgent agent;

private:
    sc::Runtime& runtime_;
    std::unordered_map<std::string, std::unique_ptr<NavMesh>> meshes_;
};

}  // namespace game

/*
 * Turns a map's box colliders into a walkable mesh and answers path questions on it. Gather
 * collects the boxes as triangles, Build runs them through Recast and hands the result to Detour
 * as a single tile, and NavMeshes keeps one result per map name. The queries first snap their
 * start to the mesh, and report failure or return the start unchanged when no mesh is near. They
 * share one Detour query object and its node pool even though they are const, so a mesh must not
 * be queried from two threads at once.
 */
#include "bots/NavMesh.h"

#include <algorithm>
#include <cmath>

#include "DetourNavMesh.h"
#include "DetourNavMeshBuilder.h"
#include "DetourNavMeshQuery.h"
#include "Recast.h"
#include "common/Layers.h"
#include "platform/app/Runtime.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "player/OutOfBoundTrigger.h"

namespace game {
namespace {

// Room for one route. Detour cuts a longer one short and still reports success, so the path then
// ends early, like a partial one.
constexpr int kMaxPolys = 512;
constexpr int kMaxCorners = 64;

void Put(float* out, sc::Vec3 v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
sc::Vec3 Get(const float* v) { return {v[0], v[1], v[2]}; }
sc::Vec3 Min(sc::Vec3 a, sc::Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
sc::Vec3 Max(sc::Vec3 a, sc::Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

// The box's world corners, index bits x, y, z.
void Corners(const sc::BoxCollider& box, sc::Vec3 (&out)[8]) {
    const sc::Transform& t = box.transform();
    const sc::Vec3 c = box.center, h = static_cast<sc::Vec3>(box.size) * 0.5f;
    for (int i = 0; i < 8; ++i) {
        // Index 5, for example, has the x and z bits set: far in x, near in y, far in z. AddBox's
        // face table relies on this numbering.
        const sc::Vec3 local{c.x + (i & 1 ? h.x : -h.x), c.y + (i & 2 ? h.y : -h.y), c.z + (i & 4 ? h.z : -h.z)};
        out[i] = t.TransformPoint(local);
    }
}

// Solid and still: a collider of a body (the vehicle, a prop that can be pushed) moves.
bool StaticGround(const sc::BoxCollider& box) {
    return !box.isTrigger && box.gameObject().layer == layers::Ground &&
           !box.gameObject().GetComponentInParent<sc::Rigidbody>();
}

bool Overlaps(sc::Vec3 amin, sc::Vec3 amax, sc::Vec3 bmin, sc::Vec3 bmax) {
    // Boxes that merely touch count as overlapping; a gap along one axis is enough to part them.
    return amin.x <= bmax.x && amax.x >= bmin.x && amin.y <= bmax.y && amax.y >= bmin.y && amin.z <= bmax.z &&
           amax.z >= bmin.z;
}

// Rasterises, filters and contours the geometry into a polygon mesh and its detail mesh.
struct RecastRun {
    rcContext ctx{false};
    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcContourSet* cset = rcAllocContourSet();
    rcPolyMesh* pmesh = rcAllocPolyMesh();
    rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
    // Recast's free functions accept null, so a run whose allocations partly failed is cleaned up
    // the same way.
    ~RecastRun() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
    bool Run(const NavGeometry& g, const rcConfig& cfg) {
        if (!solid || !chf || !cset || !pmesh || !dmesh) return false;
        if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return false;
        const int ntris = static_cast<int>(g.triangles.size() / 3);
        std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
        // Reads the vertices as one packed float array, so sc::Vec3 must be three floats in a row.
        // The list must not be empty; Build checks that through the triangles.
        const float* verts = &g.vertices[0].x;
        const int nverts = static_cast<int>(g.vertices.size());
        // Triangles steeper than the slope limit keep area 0: they are still rasterised and block
        // the way, but are no floor.
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, g.triangles.data(), ntris, areas.data());
        if (!rcRasterizeTriangles(&ctx, verts, nverts, g.triangles.data(), areas.data(), ntris, *solid,
                                  cfg.walkableClimb))
            return false;
        // The order counts: first low steps within the climb height become walkable, then spans
        // beside a larger drop and spans with too little headroom are taken out. The compact field
        // below is built from what is left.
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
        if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) return false;
        // Pulls the floor in from walls and edges by the agent's radius, so a body whose centre
        // follows the mesh border does not reach into the wall.
        if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
        // The regions below are grown from these distances, so this has to run before them.
        if (!rcBuildDistanceField(&ctx, *chf)) return false;
        if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return false;
        if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return false;
        if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
        return rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
    }
};

rcConfig Config(const NavGeometry& g, const NavAgent& a) {
    rcConfig cfg{};
    cfg.cs = a.cellSize;
    cfg.ch = a.cellHeight;
    cfg.walkableSlopeAngle = a.maxSlopeDegrees;
    // Height and radius round up and climb rounds down, so the mesh does not promise more than the
    // body can do. The defaults give 20 cells of headroom, 4 of climb (0.4 m of the 0.45) and 2 of
    // radius.
    cfg.walkableHeight = static_cast<int>(std::ceil(a.height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(a.maxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(a.radius / cfg.cs));
    // Recast counts in cells here, so the division keeps the limit at about 12 m whatever the cell
    // size.
    cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Areas are in cells. At 0.15 m a cell, islands under 64 cells (about 1.4 square metres) are
    // dropped, and regions under 400 cells (9 square metres) are merged into a neighbour where
    // possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // Detour takes at most 6 vertices per polygon and refuses a mesh built with more.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    Put(cfg.bmin, g.min);
    Put(cfg.bmax, g.max);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    return cfg;
}

}  // namespace

void NavGeometry::AddBox(const sc::Vec3 (&c)[8]) {
    // Indices count on from the boxes already added: for a second box the base is 8, and the face
    // {2, 6, 7} becomes 10, 14, 15.
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), std::begin(c), std::end(c));
    // Faces wound counter-clockwise seen from outside in Recast's right-handed sense; the
    // top face (y bit set) is the one that counts as floor.
    static constexpr int kFaces[12][3] = {{2, 6, 7}, {2, 7, 3}, {0, 1, 5}, {0, 5, 4}, {0, 2, 3}, {0, 3, 1},
                                          {4, 5, 7}, {4, 7, 6}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    for (const auto& f : kFaces)
        for (int k : f) triangles.push_back(base + k);
}

NavMesh::~NavMesh() {
    // The query points into the mesh, so it goes first. Both calls accept null, which Build relies
    // on when it gives up halfway.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

NavGeometry NavMesh::Gather(const sc::Scene& scene, const sc::GameObject& mapRoot, float margin) {
    NavGeometry g;
    sc::Vec3 corners[8];
    bool any = false;
    // Starts inside out, so the first corner sets both bounds.
    sc::Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const sc::BoxCollider* box : mapRoot.GetComponentsInChildren<sc::BoxCollider>(true)) {
        if (!StaticGround(*box)) continue;
        Corners(*box, corners);
        g.AddBox(corners);
        for (const sc::Vec3& v : corners) {
            lo = Min(lo, v);
            hi = Max(hi, v);
        }
        any = true;
    }
    // Without ground of its own a map yields no triangles at all, even if there is ground around
    // it; Build then warns and returns null.
    if (!any) return g;
    // The margin applies across only. Up and down it is 1 m, so ground far above or below the
    // map's own heights stays out.
    const sc::Vec3 grow{margin, 1, margin};
    g.mapMin = lo;
    g.mapMax = hi;
    g.min = lo - grow;
    g.max = hi + grow;
    // The ground around the map (the road to its entrance), but no other map: they stand
    // on the same ground, and the one in play is active whichever mesh is being built.
    std::vector<const sc::Transform*> maps;
    for (const OutOfBoundTrigger* oob : scene.FindObjectsOfType<OutOfBoundTrigger>(true))
        if (const sc::Transform* root = oob->transform().parent()) maps.push_back(root);
    auto inAMap = [&](const sc::Transform& t) {
        return std::any_of(maps.begin(), maps.end(), [&](const sc::Transform* m) { return t.IsChildOf(*m); });
    };
    for (const sc::BoxCollider* box : scene.FindObjectsOfType<sc::BoxCollider>()) {
        if (!StaticGround(*box) || inAMap(box->transform()) || box->transform().IsChildOf(mapRoot.transform())) continue;
        Corners(*box, corners);
        sc::Vec3 bmin = corners[0], bmax = corners[0];
        for (const sc::Vec3& v : corners) {
            bmin = Min(bmin, v);
            bmax = Max(bmax, v);
        }
        // A box that reaches into the bounds is added whole; Recast clips it to them when
        // rasterising.
        if (Overlaps(bmin, bmax, g.min, g.max)) g.AddBox(corners);
    }
    return g;
}

std::unique_ptr<NavMesh> NavMesh::Build(const NavGeometry& g, const NavAgent& agent, sc::Log& log,
                                        const std::string& what) {
    if (g.triangles.empty()) {
        log.Warning("NavMesh: no static ground in " + what + "; bots there stand still");
        return nullptr;
    }
    const rcConfig cfg = Config(g, agent);
    RecastRun run;
    if (!run.Run(g, cfg) || run.pmesh->npolys == 0) {
        log.Error("NavMesh: nothing walkable found in " + what + "; bots there stand still");
        return nullptr;
    }
    rcPolyMesh& pm = *run.pmesh;
    for (int i = 0; i < pm.npolys; ++i) {
        if (pm.areas[i] == RC_WALKABLE_AREA) pm.areas[i] = 0;
        // Detour's default filter skips polygons without a flag, so with 0 here the queries would
        // find nothing.
        pm.flags[i] = 1;
    }
    dtNavMeshCreateParams params{};
    params.verts = pm.verts;
    params.vertCount = pm.nverts;
    params.polys = pm.polys;
    params.polyAreas = pm.areas;
    params.polyFlags = pm.flags;
    params.polyCount = pm.npolys;
    params.nvp = pm.nvp;
    params.detailMeshes = run.dmesh->meshes;
    params.detailVerts = run.dmesh->verts;
    params.detailVertsCount = run.dmesh->nverts;
    params.detailTris = run.dmesh->tris;
    params.detailTriCount = run.dmesh->ntris;
    // Detour wants these three in metres, while the Recast config holds them in cells.
    params.walkableHeight = agent.height;
    params.walkableRadius = agent.radius;
    params.walkableClimb = agent.maxClimb;
    rcVcopy(params.bmin, pm.bmin);
    rcVcopy(params.bmax, pm.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    // Copies everything it needs into `data`, so the Recast buffers may go when `run` leaves
    // scope.
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        log.Error("NavMesh: Detour refused the mesh of " + what + " (too many vertices per tile?)");
        return nullptr;
    }
    std::unique_ptr<NavMesh> out(new NavMesh());
    out->mesh_ = dtAllocNavMesh();
    out->query_ = dtAllocNavMeshQuery();
    if (!out->mesh_ || !out->query_ || dtStatusFailed(out->mesh_->init(data, size, DT_TILE_FREE_DATA))) {
        if (out->mesh_ == nullptr) dtFree(data);
        log.Error("NavMesh: could not set up the mesh of " + what);
        return nullptr;
    }
    // 2048 is the node pool of a search. A search that uses it up returns the best partial path
    // found so far.
    if (dtStatusFailed(out->query_->init(out->mesh_, 2048))) {
        log.Error("NavMesh: could not set up queries on the mesh of " + what);
        return nullptr;
    }
    out->mapMin_ = g.mapMin;
    out->mapMax_ = g.mapMax;
    return out;
}

bool NavMesh::Nearest(sc::Vec3 p, sc::Vec3& out, float reach, float reachUp) const {
    float c[3], ext[3] = {reach, reachUp, reach}, at[3];
    Put(c, p);
    dtQueryFilter filter;
    dtPolyRef ref = 0;
    // Detour also reports success when the search box holds no polygon, and then leaves the
    // reference at 0, so both are tested. `out` stays untouched on failure.
    if (dtStatusFailed(query_->findNearestPoly(c, ext, &filter, &ref, at)) || !ref) return false;
    out = Get(at);
    return true;
}

bool NavMesh::OnMesh(sc::Vec3 p, float across, float up) const {
    sc::Vec3 at;
    if (!Nearest(p, at, across, up)) return false;
    const sc::Vec3 d = at - p;
    // The search box is square and a polygon's nearest point may even lie outside it, so the
    // distance is tested again as a circle. A point off by 0.4 m in both x and z gives 0.32, above
    // the 0.25 that 0.5 m across allows, and fails.
    return d.x * d.x + d.z * d.z <= across * across + 1e-4f && std::fabs(d.y) <= up;
}

bool NavMesh::FindPath(sc::Vec3 from, sc::Vec3 to, std::vector<sc::Vec3>& corners) const {
    corners.clear();
    dtQueryFilter filter;
    float a[3], b[3], ext[3] = {2, 3, 2}, sa[3], sb[3];
    Put(a, from);
    Put(b, to);
    dtPolyRef ra = 0, rb = 0;
    if (dtStatusFailed(query_->findNearestPoly(a, ext, &filter, &ra, sa)) || !ra) return false;
    // The target may lie further off the mesh than the start, 6 m across against 2, so a bot can
    // still head for something standing on unwalkable ground.
    const float far[3] = {6, 4, 6};
    if (dtStatusFailed(query_->findNearestPoly(b, far, &filter, &rb, sb)) || !rb) return false;
    dtPolyRef polys[kMaxPolys];
    int npolys = 0;
    if (dtStatusFailed(query_->findPath(ra, rb, sa, sb, &filter, polys, &npolys, kMaxPolys)) || npolys == 0)
        return false;
    float end[3];
    rcVcopy(end, sb);
    // A partial path ends on its last polygon: aim for the nearest point of that one.
    if (polys[npolys - 1] != rb) query_->closestPointOnPoly(polys[npolys - 1], sb, end, nullptr);
    float pts[kMaxCorners * 3];
    int n = 0;
    // Pulls the polygon corridor tight into corners. The first corner is the snapped start itself,
    // not the first turn.
    if (dtStatusFailed(query_->findStraightPath(sa, end, polys, npolys, pts, nullptr, nullptr, &n, kMaxCorners)))
        return false;
    for (int i = 0; i < n; ++i) corners.push_back(Get(&pts[i * 3]));
    return !corners.empty();
}

bool NavMesh::Reachable(sc::Vec3 from, sc::Vec3 to) const {
    std::vector<sc::Vec3> corners;
    if (!FindPath(from, to, corners)) return false;
    const sc::Vec3 d = corners.back() - to;
    // Compares across only, so a target above or below the path's end still counts. An end 0.6 m
    // off in both x and z gives 0.72 and passes; 0.8 m gives 1.28 and fails.
    return d.x * d.x + d.z * d.z < 1.0f;
}

sc::Vec3 NavMesh::MoveAlong(sc::Vec3 from, sc::Vec3 to) const {
    dtQueryFilter filter;
    float a[3], b[3], ext[3] = {2, 3, 2}, sa[3], result[3];
    Put(a, from);
    Put(b, to);
    dtPolyRef ra = 0;
    if (dtStatusFailed(query_->findNearestPoly(a, ext, &filter, &ra, sa)) || !ra) return from;
    dtPolyRef visited[16];
    int nvisited = 0;
    // Slides along the mesh border instead of stopping at it. The search stays local, so this
    // suits short steps, and the height returned need not match the floor exactly.
    if (dtStatusFailed(query_->moveAlongSurface(ra, sa, b, &filter, result, visited, &nvisited, 16))) return from;
    return Get(result);
}

int NavMesh::PolygonCount() const {
    const dtNavMesh* m = mesh_;
    // Build sets the mesh up as a single tile, so tile 0 holds every polygon.
    const dtMeshTile* tile = m->getTile(0);
    return tile && tile->header ? tile->header->polyCount : 0;
}

NavMeshes& NavMeshes::Of(sc::Runtime& runtime) {
    if (auto* n = runtime.GetService<NavMeshes>()) return *n;
    return runtime.AddService<NavMeshes>(runtime);
}

const sc::GameObject* NavMeshes::ActiveMap(const sc::Scene& scene) {
    const OutOfBoundTrigger* oob = scene.FindObjectOfType<OutOfBoundTrigger>();
    if (!oob) return nullptr;
    const sc::Transform* parent = oob->transform().parent();
    // A volume at the scene's root has no parent and so counts as no map.
    return parent ? &parent->gameObject() : nullptr;
}

const NavMesh* NavMeshes::For(const sc::Scene& scene, const sc::GameObject& mapRoot) {
    const std::string& key = mapRoot.name;
    // A failed build is stored as null and found here too, so it is neither repeated nor logged
    // again. Maps of the same name share one mesh, and a change to `agent` does not reach meshes
    // already built.
    if (auto it = meshes_.find(key); it != meshes_.end()) return it->second.get();
    // The road the vehicle stops on lies up to about 15 m outside a map's rooms.
    std::unique_ptr<NavMesh> mesh = NavMesh::Build(NavMesh::Gather(scene, mapRoot, NavMesh::kAround), agent, runtime_.log(),
                                                   "map \"" + key + "\"");
    // The mesh stays owned here; its address holds when the table grows, since only the unique_ptr
    // moves.
    return (meshes_[key] = std::move(mesh)).get();
}

}  // namespace game

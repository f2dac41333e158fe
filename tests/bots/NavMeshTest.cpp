// Every shipped map's navigation mesh: built from its static ground, it leads from the road
// where the vehicle stops into every room a walk can enter (through its doors and around
// what stands in it), its paths pass no wall, and a step toward anywhere ends on it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iostream>

#include "common/Layers.h"
#include "content/Maps.h"
#include "mission/LevelHolder.h"
#include "platform/physics/PhysicsWorld.h"
#include "tests/bots/BotFixture.h"

namespace game::test {
namespace {

// Beside where the vehicle parks, on the road.
constexpr sc::Vec3 kRoad{60, 0, -52};

bool Inside(const content::MapRoom& r, sc::Vec3 local, float margin) {
    return std::fabs(local.x - r.center.x) <= r.size.x / 2 + margin &&
           std::fabs(local.z - r.center.z) <= r.size.z / 2 + margin;
}

// A walk enters a ground-storey room unless a wall only a charge opens is one of its walls
// (the towers); upper storeys are the rope's.
bool Walkable(const content::MapData& map, const content::MapRoom& r) {
    if (r.center.y > 0.5f) return false;
    for (const content::MapFixture& f : map.fixtures)
        if (f.prop == "BreakableWall" && Inside(r, f.position, 0.3f)) return false;
    return true;
}

using BotNavigation = BotMission;

TEST_F(BotNavigation, EveryMapsMeshLeadsFromTheRoadIntoItsRoomsPastNoWallAndNeverOffIt) {
    Open(0);
    auto& physics = scene().system<sc::PhysicsWorld>();
    const auto walls = sc::LayerMask::Layer(layers::Ground);
    const std::vector<content::MapData> data = content::LoadMaps(*rt);
    NavMeshes& meshes = NavMeshes::Of(*rt);
    const auto begun = std::chrono::steady_clock::now();
    for (const auto& level : manager()->levels) meshes.For(scene(), level->gameObject());
    // A figure for the reader, not a check: bench/bots.cpp measures it.
    std::cout << "nine meshes built in "
              << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count() << " ms\n";

    ASSERT_EQ(data.size(), manager()->levels.size());
    for (size_t i = 0; i < data.size(); ++i) {
        const LevelHolder& map = *manager()->levels[i];
        SCOPED_TRACE(map.gameObject().name);
        const NavMesh* mesh = meshes.For(scene(), map.gameObject());
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(meshes.For(scene(), map.gameObject()), mesh) << "kept, not built again";
        sc::Vec3 road;
        ASSERT_TRUE(mesh->Nearest(kRoad + sc::Vec3(0, 1, 0), road)) << "the road by the vehicle is walkable";
        int entered = 0;
        for (const content::MapRoom& room : data[i].rooms) {
            if (!Walkable(data[i], room)) continue;
            SCOPED_TRACE(room.name);
            const sc::Vec3 middle = map.transform().TransformPoint(room.center);
            sc::Vec3 floor;
            ASSERT_TRUE(mesh->Nearest(middle + sc::Vec3(0, 0.05f, 0), floor, 4, 0.3f)) << "its floor is walkable";
            std::vector<sc::Vec3> corners;
            ASSERT_TRUE(mesh->FindPath(road, floor, corners));
            EXPECT_TRUE(Inside(room, map.transform().InverseTransformPoint(corners.back()), -0.3f))
                << "stopped at " << sc::ToString(corners.back()) << ", outside it";
            ++entered;
            // Only the map in play has its walls in the physics world.
            if (!map.gameObject().activeInHierarchy()) continue;
            sc::Vec3 from = road;
            for (const sc::Vec3& c : corners) {
                const sc::Vec3 up{0, 1.0f, 0};
                sc::RaycastHit hit;
                EXPECT_FALSE(physics.Linecast(from + up, c + up, walls, &hit))
                    << "a leg from " << sc::ToString(from) << " to " << sc::ToString(c) << " through "
                    << (hit.gameObject ? hit.gameObject->path() : "?");
                from = c;
            }
        }
        EXPECT_GE(entered, 1) << "the map has a room a walk enters";
        for (float yaw = 0; yaw < 360; yaw += 45) {
            // Straight out through the walls and far off the map: the step stops on the mesh.
            const sc::Vec3 far = road + sc::Vec3(std::sin(yaw), 0, std::cos(yaw)) * 300.0f;
            const sc::Vec3 end = mesh->MoveAlong(road, far);
            EXPECT_TRUE(mesh->OnMesh(end, 0.05f, 0.5f)) << sc::ToString(end);
        }
    }
}

// A map with nothing under it gets no mesh, said once, and no bot walks there.
TEST_F(BotNavigation, NothingWalkableGivesNoMeshAndALogLine) {
    sc::Runtime bare(sc::RuntimeSettings{});
    sc::Log& log = bare.log();
    log.SetSink([](sc::LogLevel, std::string_view) {});
    log.StartCapture();
    EXPECT_EQ(NavMesh::Build(NavGeometry{}, NavAgent{}, log, "an empty map"), nullptr);
    EXPECT_TRUE(log.Contains("no static ground in an empty map", sc::LogLevel::Warning));
    // A slab too small for the body to stand on.
    NavGeometry g;
    sc::Vec3 c[8];
    for (int k = 0; k < 8; ++k) c[k] = {k & 1 ? 0.2f : 0.0f, k & 2 ? 0.1f : 0.0f, k & 4 ? 0.2f : 0.0f};
    g.AddBox(c);
    g.min = {-1, -1, -1};
    g.max = {1, 1, 1};
    EXPECT_EQ(NavMesh::Build(g, NavAgent{}, log, "a pillar top"), nullptr);
    EXPECT_TRUE(log.Contains("nothing walkable found in a pillar top", sc::LogLevel::Error));
}

}  // namespace
}  // namespace game::test

// Every shipped map in a room of four on the in-process hub, the mission begun, the four
// players (kept alive) among the map's first guards so that there is a firefight: the
// host's and a client's frame, each device's thread CPU time alone, with the tails
// (p50, p99, max, frames over 1 ms) beside the mean. And the map's static colliders
// stepped in our world with nothing moving, beside bare Bullet stepping the same shapes.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include "bench/RoomOfFour.h"
#include "bench/Tails.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "content/Content.h"
#include "enemies/EnemyHealth.h"
#include "frontend/StoredKeys.h"
#include "mission/LevelHolder.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/core/Config.h"
#include "platform/net/NetHub.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Scene.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"

namespace {

using namespace game;
using bench::ReportTails;
using bench::ThreadSeconds;

constexpr float kFrame = 1.0f / 60;
constexpr int kMaps = 9;
constexpr int kWarmup = 120, kTimed = 1200;

/// The room of four on `map`, the mission begun, the players among the map's first guards.
struct Room : bench::RoomOfFour {
    explicit Room(int map) : RoomOfFour(map, "13579", 11) {
        if (!error.empty()) return;
        // Among the first guards of the map, a little apart: they see the squad and shoot.
        std::vector<EnemyHealth*> guards = peers[0]->scene().FindObjectsOfType<EnemyHealth>();
        if (guards.empty()) {
            error = "no guards on map " + std::to_string(map);
            return;
        }
        const sc::Vec3 near = guards.front()->transform().position();
        for (size_t i = 0; i < peers.size(); ++i) {
            ManagerOf(i)->gameStart = true;
            Me(i)->PlaceBody(near + sc::Vec3(3.0f + float(i), 1, 3.0f), sc::Quat::identity());
        }
        this->guards = int(guards.size());
    }
    int guards = 0;
};

void MapFrame(benchmark::State& state, size_t timed) {
    Room room(static_cast<int>(state.range(0)));
    if (!room.error.empty()) {
        state.SkipWithError(room.error.c_str());
        return;
    }
    room.Frames(kWarmup);
    std::vector<double> times;
    times.reserve(kTimed);
    for (auto _ : state) {
        for (int i = 0; i < kTimed; ++i) times.push_back(room.TimedFrame(timed, ThreadSeconds));
        double sum = 0;
        for (double t : times) sum += t;
        state.SetIterationTime(sum / double(times.size()));
    }
    ReportTails(state, std::move(times));
    state.counters["guards"] = room.guards;
}
void BM_MapHostFrame(benchmark::State& state) { MapFrame(state, 0); }
void BM_MapClientFrame(benchmark::State& state) { MapFrame(state, 1); }
BENCHMARK(BM_MapHostFrame)->DenseRange(0, kMaps - 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapClientFrame)->DenseRange(0, kMaps - 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

/// The static colliders of map `map` as the mission scene builds them (offline, one device).
struct StaticMap {
    explicit StaticMap(int map) {
        rt.log().SetMinLevel(sc::LogLevel::Error);
        content::InstallServices(rt);
        content::RegisterGame(rt);
        Set(rt.prefs(), keys::Offline, 1);
        Set(rt.prefs(), keys::CurrentLevelIndex, map);
        rt.LoadScene(1);
        for (int i = 0; i < 60; ++i) rt.Frame(kFrame);
        for (sc::Collider* c : rt.scene().FindObjectsOfType<sc::Collider>())
            if (!c->isTrigger && !c->attachedRigidbody() && c->gameObject().activeInHierarchy()) statics.push_back(c);
    }
    sc::Runtime rt;
    std::vector<sc::Collider*> statics;
};

/// Our world with only the map's static colliders in it (everything else of the scene
/// left out by a scene of its own holding copies of them).
void BM_MapStaticStep(benchmark::State& state) {
    StaticMap src(static_cast<int>(state.range(0)));
    sc::Runtime rt;
    rt.log().SetMinLevel(sc::LogLevel::Error);
    for (sc::Collider* c : src.statics) {
        const sc::Transform& from = c->transform();
        sc::GameObject& o = rt.scene().CreateObject("static");
        o.transform().SetPosition(from.position());
        o.transform().SetRotation(from.rotation());
        o.transform().localScale = from.lossyScale();
        const sc::ColliderShape s = c->shape();
        switch (s.kind) {
            case sc::ColliderShape::Kind::Box: {
                auto& b = o.AddComponent<sc::BoxCollider>();
                b.center = s.center, b.size = s.size;
                break;
            }
            case sc::ColliderShape::Kind::Sphere: {
                auto& b = o.AddComponent<sc::SphereCollider>();
                b.center = s.center, b.radius = s.radius;
                break;
            }
            case sc::ColliderShape::Kind::Capsule: {
                auto& b = o.AddComponent<sc::CapsuleCollider>();
                b.center = s.center, b.radius = s.radius, b.height = s.height;
                break;
            }
        }
    }
    rt.Frame(0.02f);
    auto& world = rt.scene().system<sc::PhysicsWorld>();
    std::vector<double> times;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        world.FixedStep(0.02f);
        times.push_back(ThreadSeconds() - t0);
    }
    ReportTails(state, std::move(times));
    state.counters["colliders"] = double(src.statics.size());
}

/// Bare Bullet stepping the same static shapes.
void BM_MapBareBulletStep(benchmark::State& state) {
    StaticMap src(static_cast<int>(state.range(0)));
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (sc::Collider* c : src.statics) {
        const sc::Transform& t = c->transform();
        const sc::ColliderShape s = c->shape();
        const sc::Vec3 k = t.lossyScale();
        std::unique_ptr<btCollisionShape> shape;
        switch (s.kind) {
            case sc::ColliderShape::Kind::Box:
                shape = std::make_unique<btBoxShape>(
                    btVector3(s.size.x * k.x / 2, s.size.y * k.y / 2, s.size.z * k.z / 2));
                break;
            case sc::ColliderShape::Kind::Sphere:
                shape = std::make_unique<btSphereShape>(s.radius * std::max({k.x, k.y, k.z}));
                break;
            case sc::ColliderShape::Kind::Capsule: {
                const float r = s.radius * std::max(k.x, k.z);
                shape = std::make_unique<btCapsuleShape>(r, std::max(0.0f, s.height * k.y - 2 * r));
                break;
            }
        }
        const sc::Vec3 p = t.TransformPoint(s.center);
        const sc::Quat q = t.rotation();
        auto o = std::make_unique<btCollisionObject>();
        o->setWorldTransform(btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z)));
        o->setCollisionShape(shape.get());
        world.addCollisionObject(o.get());
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(o));
    }
    world.stepSimulation(0.02f, 0);
    std::vector<double> times;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        world.stepSimulation(0.02f, 0);
        times.push_back(ThreadSeconds() - t0);
    }
    ReportTails(state, std::move(times));
    state.counters["colliders"] = double(src.statics.size());
    for (auto& o : objects) world.removeCollisionObject(o.get());
}
BENCHMARK(BM_MapStaticStep)->DenseRange(0, kMaps - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapBareBulletStep)->DenseRange(0, kMaps - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

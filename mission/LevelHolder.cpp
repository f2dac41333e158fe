#include "mission/LevelHolder.h"

#include <algorithm>
#include <cmath>

#include "common/Layers.h"
#include "common/PatrolRoute.h"
#include "frontend/AudioManager.h"
#include "mission/Manager.h"
#include "common/Messages.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"

namespace game {

namespace {
// A position this close to the origin stands for "no usable surface".
bool IsMiss(sc::Vec3 p) { return p.sqrMagnitude() < 1e-10f; }

// Angle in radians between two unit directions; the dot is clamped so that a normal a
// rounding error past straight up still reads as 0 instead of NaN.
float AngleRad(sc::Vec3 a, sc::Vec3 b) { return std::acos(std::clamp(sc::Vec3::Dot(a, b), -1.0f, 1.0f)); }
}  // namespace

void LevelHolder::Reflect(sc::TypeBuilder<LevelHolder>& t) {
    t.field("FloorWallLayer", &LevelHolder::FloorWallLayer, "int", layers::ParseMask, layers::FormatMask)
        .unranged(layers::kMaskUnranged)
        .field("rooms", "int", [](const LevelHolder& h) { return std::to_string(h.Rooms.size()); }, nullptr)
        .field("tempRot", &LevelHolder::tempRot)
        .method("SpawnObjects", &LevelHolder::SpawnObjects);
}

void LevelHolder::Awake() { manager = scene().FindObjectOfType<Manager>(true); }

void LevelHolder::Start() {
    if (auto* audio = scene().FindObjectOfType<AudioManager>())
        audio->Play("Ambience");
    else
        runtime().log().Debug("LevelHolder '" + gameObject().name + "': no AudioManager in the scene; no ambience");
    if (MorningLight) MorningLight->SetActive(false);
}

void LevelHolder::Update() {
    // The morning light is on exactly while the mission runs. Set only on a change, so the
    // rig is not switched off and on (with its enable notices) every frame.
    if (!MorningLight) return;
    const Manager* m = manager.get();
    const bool on = m && m->gameStart;
    if (MorningLight->activeSelf() != on) MorningLight->SetActive(on);
}

sc::Vec3 LevelHolder::GetRandomPosition(sc::GameObject& source, int dir) {
    float yMin, yMax;
    switch (dir) {
        case 0: yMin = -1, yMax = 0; break;      // floor
        case 1: yMin = 0, yMax = 1; break;       // ceiling
        case 2: yMin = -0.2f, yMax = 0; break;   // wall: nearly level, slightly downward
        default: return sc::Vec3::zero();
    }
    sc::Random& rnd = runtime().random();
    sc::Vec3 d;
    d.x = rnd.Range(-1.0f, 1.0f);
    d.y = rnd.Range(yMin, yMax);
    d.z = rnd.Range(-1.0f, 1.0f);

    sc::RaycastHit hit;
    // Whether anything was hit is not asked: a miss reads as point and normal (0, 0, 0),
    // which the angle tests reject and SpawnObjects treats as no surface.
    if (!scene().system<sc::PhysicsWorld>().Raycast(source.transform().position(), d, kRayLength, FloorWallLayer, &hit))
        hit = sc::RaycastHit{};

    bool accept = true;
    if (dir == 0) accept = AngleRad(hit.normal, sc::Vec3::up()) < 1;
    if (dir == 1) accept = AngleRad(hit.normal, sc::Vec3::down()) < 1;
    if (!accept) return sc::Vec3::zero();
    tempRot = sc::Quat::LookRotation(hit.normal, sc::Vec3::up());
    return hit.point;
}

void LevelHolder::SpawnObjects() {
    auto* net = runtime().GetService<sc::NetClient>();
    if (!net || !net->IsHost()) return;

    bool anyRule = std::any_of(Traps.begin(), Traps.end(), [](const LevelObject& r) { return r.count >= 1; });
    if (anyRule && Rooms.empty()) {
        runtime().log().Error("LevelHolder '" + gameObject().name +
                              "': placement rules but no rooms to cast from; nothing placed. Give the map at "
                              "least one room anchor.");
        return;
    }

    sc::Random& rnd = runtime().random();
    for (const LevelObject& rule : Traps) {
        if (rule.count < 1) continue;
        const std::string path = std::string(spawn::Spawnables) + rule.prop;
        int placed = 0;
        int attempts = 0;
        do {
            int index = rnd.Range(0, static_cast<int>(Rooms.size()));
            sc::GameObject* room = Rooms[static_cast<size_t>(index)];
            if (room && (rule.dir == 0 || rule.dir == 1)) {
                sc::Vec3 pos = GetRandomPosition(*room, rule.dir);
                // Drawn whether or not the surface was accepted.
                sc::Quat rot = sc::Quat::Euler(0, rnd.Range(0.0f, 360.0f), 0);
                if (!IsMiss(pos)) {
                    net->NetSpawnRoomObject(path, pos, rot, 0);
                    ++placed;
                }
            } else if (room && rule.dir == 2) {
                sc::Vec3 pos = GetRandomPosition(*room, 2);
                if (!IsMiss(pos)) {
                    net->NetSpawnRoomObject(path, pos, tempRot, 0);
                    ++placed;
                }
            }
            if (attempts > kMaxAttempts - 2) break;
            ++attempts;
        } while (placed < rule.count);
    }

    // Guards and bags stand where the map's data puts them, in the map's frame, so moving
    // the map moves them along.
    const sc::Transform& frame = transform();
    for (const GuardPlacement& g : Guards) {
        sc::GameObject* guard = net->NetSpawnRoomObject(std::string(spawn::Spawnables) + g.type,
                                                        frame.TransformPoint(g.position),
                                                        frame.rotation() * sc::Quat::Euler(0, g.facing, 0), 0);
        // Only the host walks guards, so only its copy needs the route.
        PatrolRoute* route = guard ? guard->GetComponent<PatrolRoute>() : nullptr;
        if (!route || g.patrol.empty()) continue;
        std::vector<sc::Vec3> points;
        points.reserve(g.patrol.size());
        for (const sc::Vec3& p : g.patrol) points.push_back(frame.TransformPoint(p));
        route->SetPatrol(std::move(points));
    }
    for (const sc::Vec3& at : Bags)
        net->NetSpawnRoomObject(std::string(spawn::Spawnables) + kBagTemplate, frame.TransformPoint(at),
                                frame.rotation(), 0);
}

}  // namespace game

#pragma once
// One map of MissionScene: its room anchors, its light rigs, and the placement rules that
// scatter traps and props over its floors, ceilings and walls. The host fills the chosen
// map with room-owned networked objects, so every peer sees the same layout and the layout
// outlives the peer that made it.
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/LayerMask.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc { class GameObject; }

namespace game {

class Manager;

/// One placement rule.
struct LevelObject {
    /// The template's name; "Spawnables/" + prop is the resource path of the spawn.
    std::string prop;
    /// Copies to place; 0 or less places none.
    int count = 0;
    /// 0 on a floor, 1 on a ceiling, 2 against a wall; any other value places nothing.
    int dir = 0;
};

/// A guard the host places when the map is chosen.
struct GuardPlacement {
    /// The guard template's name; "Spawnables/" + type is the resource path of the spawn.
    std::string type;
    /// In the map's own frame (the holder's object), metres: the guard stands here.
    sc::Vec3 position;
    /// Yaw in the map's frame, degrees.
    float facing = 0;
    /// The points its patrol legs run to, in order and round again, in the map's frame;
    /// empty: legs of random length and turn.
    std::vector<sc::Vec3> patrol;
};

/// Name of the intel bag template; "Spawnables/" + it is the resource path of the spawn.
inline constexpr const char* kBagTemplate = "BagIntel";

class LevelHolder : public sc::Component {
    SC_COMPONENT(LevelHolder)
public:
    // ---- configuration (scene) ----
    // The light rigs and the room anchors are children of the map.
    sc::GameObject* NightLight = nullptr;
    sc::GameObject* MorningLight = nullptr;
    /// What placement rays can hit: the map's floors, walls and ceilings. Mines and props
    /// cast against the same mask.
    sc::LayerMask FloorWallLayer;
    /// Room anchors: each one's position is the origin of placement rays.
    std::vector<sc::GameObject*> Rooms;
    /// Placement rules, worked through in order.
    std::vector<LevelObject> Traps;
    /// What stands in the map (positions in the map's frame), placed after the traps: the
    /// guards with the security cameras and decoys (any networked template by name), then
    /// the intel bags.
    std::vector<GuardPlacement> Guards;
    std::vector<sc::Vec3> Bags;

    // ---- state ----
    /// Found in the scene when the holder is created; nullptr when the scene has none.
    sc::Handle<Manager> manager;
    /// Orientation of the last accepted surface hit (forward = the surface normal).
    sc::Quat tempRot = sc::Quat::identity();

    /// Length of a placement ray, metres.
    static constexpr float kRayLength = 20;
    /// Passes per rule before it gives up.
    static constexpr int kMaxAttempts = 500;

    /// Host only (does nothing elsewhere): places the copies of every rule, then the guards
    /// (handing each its patrol) and the intel bags, as room-owned networked objects. At most kMaxAttempts ray casts per rule; a rule that finds too
    /// few surfaces places fewer copies, silently. A holder with rules but no rooms logs
    /// an error and places nothing.
    void SpawnObjects();
    /// Casts one random ray of placement kind `dir` from `source`'s position. Returns the
    /// hit point, or (0, 0, 0) when the surface is rejected (or the ray missed); on
    /// acceptance sets `tempRot`. Draws three random floats (x, y, z) whatever happens.
    sc::Vec3 GetRandomPosition(sc::GameObject& source, int dir);

    void Awake() override;
    void Start() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<LevelHolder>& t);
};

}  // namespace game

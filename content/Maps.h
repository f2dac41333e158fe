#pragma once
// The map format: one JSON file per map (data/maps/map<index>.json), so that authoring a
// map is data work only. Coordinates are metres in the map's own frame (its `origin`),
// colours [r, g, b] or [r, g, b, a] in 0..1, angles in degrees.
//
//   {
//     "name": "Warehouse",                  shown on the lobby board and the finish screen
//     "origin": [0, 0, 60],                 where the map's frame sits in the scene
//     "placementLayers": ["Ground"],        layers the placement rays hit (FloorWallLayer)
//     "surfaceLayer": "Ground",             layer of the surfaces generated for rooms
//     "colors": {"floor": [..], "wall": [..], "ceiling": [..]},
//     "rooms": [                            each: floor, ceiling, four walls, an anchor
//       {"name": "Hall", "center": [0, 0, 0], "size": [12, 4, 10],
//        "doors": ["north", "east"], "doorWidth": 1.6}
//     ],
//     "boxes": [                            any further solid: cover, crates, ramps
//       {"name": "Shelf", "center": [2, 1, 0], "size": [4, 2, 0.6], "rotation": [0, 30, 0],
//        "layer": "Ground", "tag": "Wall", "color": [0.5, 0.4, 0.3]}
//     ],
//     "lights": {"night": [{"name": "Lamp", "position": [0, 3.5, 0], "color": [..]}],
//                "morning": [...]},
//     "traps": [{"prop": "Crate", "count": 4, "dir": 0}],
//     "fixtures": [                         templates at authored places, built with the map
//       {"prop": "BreakableWall", "position": [0, 0, 5], "facing": 90}
//     ],
//     "outOfBounds": {"center": [0, -20, 0], "size": [300, 10, 300]}
//   }
//
// A room's `center` is the middle of its floor's top face; its anchor (the origin of the
// placement rays) is half its height above. Generated floors are tagged "Floor", walls and
// ceilings "Wall". A door is a gap 2.2 m high in the middle of that side's wall. Rooms may
// stand on rooms (an upper storey's `center` is the top of the lower one's ceiling).
// `outOfBounds` is the volume a player falling out of the map lands in and is downed by;
// without it the map gets one well under its rooms and wider than the ground around them.
//
// Bad data never stops a map from loading: a bad field is logged with the file and the
// field and left out (or at its default), a bad file gives an empty map so that map
// indices stay in place.
#include <optional>
#include <string>
#include <vector>

#include "mission/LevelHolder.h"
#include "platform/core/Math.h"

namespace sc {
class DataReader;
class GameObject;
class Log;
class Runtime;
class Scene;
}

namespace game {
class LevelHolder;
class Manager;
}  // namespace game

namespace game::content {

struct MapBox {
    std::string name;
    sc::Vec3 center;
    sc::Vec3 size{1, 1, 1};
    sc::Vec3 rotation;  // Euler degrees
    std::string layer;  // name of a physics layer; empty: the file's surfaceLayer
    std::string tag = "Wall";
    sc::Color color = sc::Color::white();
};

struct MapRoom {
    std::string name;
    sc::Vec3 center;
    sc::Vec3 size{8, 3, 8};
    /// Sides with a door: "north" (+z), "south" (-z), "east" (+x), "west" (-x).
    std::vector<std::string> doors;
    float doorWidth = 1.6f;
};

struct MapLamp {
    std::string name;
    sc::Vec3 position;
    sc::Color color = sc::Color::white();
};

/// A "Spawnables/" template that stands at one authored place of the map instead of a random
/// one: a wall that closes a doorway until it is breached, a window of an upper storey.
/// Built with the map on every peer, as a scene object.
struct MapFixture {
    std::string prop;
    sc::Vec3 position;  // the template's origin (a wall's foot), in the map's frame
    float facing = 0;   // yaw, degrees: the template's forward axis points this way
};

struct MapData {
    /// The file it came from, for log lines ("map3.json").
    std::string source;
    std::string name;
    sc::Vec3 origin;
    std::vector<std::string> placementLayers{"Ground"};
    std::string surfaceLayer = "Ground";
    sc::Color floorColor{0.45f, 0.45f, 0.45f};
    sc::Color wallColor{0.7f, 0.7f, 0.68f};
    sc::Color ceilingColor{0.6f, 0.6f, 0.6f};
    std::vector<MapRoom> rooms;
    std::vector<MapBox> boxes;
    std::vector<MapLamp> nightLight;
    std::vector<MapLamp> morningLight;
    std::vector<LevelObject> traps;
    std::vector<MapFixture> fixtures;
    /// The OutOfBoundTrigger volume in the map's frame; a size of zero: under the rooms,
    /// kOutOfBoundsMargin wider on every side.
    sc::Vec3 outOfBoundsCenter;
    sc::Vec3 outOfBoundsSize;
};

/// How far past its rooms a map's default out-of-bounds volume reaches, metres: past the
/// edges of the ground a player can walk off.
inline constexpr float kOutOfBoundsMargin = 150;
/// Depth of the default volume's top under the map's floor, and its height, metres.
inline constexpr float kOutOfBoundsDepth = 15;
inline constexpr float kOutOfBoundsHeight = 10;

/// Parses one map file's text. Problems are logged as "<source>: <field>: <what>" and the
/// field left out; text that is not a JSON object gives nullopt (logged).
std::optional<MapData> ParseMap(const std::string& text, const std::string& source, sc::Log& log);
/// Reads and parses a map file; a missing file gives nullopt (logged).
std::optional<MapData> LoadMapFile(const std::string& path, sc::Log& log);

/// The nine shipped maps in map index order; a missing or broken file gives an empty map
/// named after its index, so that indices stay in place.
std::vector<MapData> LoadMaps(sc::Runtime& runtime);

/// Builds one map's LevelHolder subtree under `parent`: surfaces with colliders and
/// renderers, room anchors, both light rigs, the rules. Layer names unknown to the scene's
/// physics world and props with no "Spawnables/" template are logged (and the box put on
/// the default layer, the rule left out).
LevelHolder& BuildMap(sc::Scene& scene, sc::GameObject& parent, const MapData& map);

/// Stand-in templates under "Spawnables/", read from data/maps/spawnables.json
/// (content/Spawnables.cpp):
///   {"spawnables": [{"name": "Crate", "size": [..], "offset": [..], "layer": "Props",
///                    "tag": "Untagged", "color": [..], "body": "dynamic", "mass": 20,
///                    "components": [{"type": "SphereCollider", "fields": {"radius": 2}}]}]}
/// `offset` moves the box off the surface point the template is spawned at (its root);
/// `body` is "none", "kinematic" or "dynamic"; `components` are added to the root by their
/// registered type name (content/Builders.h). A stand-in never replaces a template built by
/// code. Returns the paths registered.
std::vector<std::string> RegisterSpawnablesFrom(sc::Runtime& runtime, const std::string& path);

/// The map of `m` that a placement file's "maps" member key names ("0" to "8"); null after
/// an error line on `map` (which is then skipped) for any other key or a missing map.
LevelHolder* PlacementMap(sc::DataReader& map, const std::string& key, Manager& m);

}  // namespace game::content

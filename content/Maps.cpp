// The nine maps, read from data files.
#include "content/Maps.h"

#include <algorithm>
#include <charconv>

#include "content/Builders.h"
#include "common/Layers.h"
#include "content/Content.h"
#include "mission/LevelHolder.h"
#include "mission/Manager.h"
#include "mission/MapTable.h"
#include "common/Messages.h"
#include "platform/app/Runtime.h"
#include "platform/core/DataReader.h"
#include "platform/core/Log.h"
#include "platform/net/NetView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "player/OutOfBoundTrigger.h"

namespace game::content {

namespace {

// Bounds for values read from a map file; the reader is given them as ranges.
constexpr float kMaxCoordinate = 10000;
constexpr float kMaxSize = 1000;
constexpr int kMaxCount = 1000;
// Walls, floors and ceilings are added outside a room's size, so this thickness takes nothing from
// the space inside.
constexpr float kSurfaceThickness = 0.2f;
constexpr float kDoorHeight = 2.2f;

// Builds the place named in a warning, such as "boxes[3]". It counts from 0, whereas the default
// names of lamps and boxes count from 1.
std::string At(const char* list, size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

const sc::Range kCoordinate{-kMaxCoordinate, kMaxCoordinate};

// `key` is both the list to read and the start of the default names: the first entry of "night" is
// "nightLamp1". The number comes from the place in the list, so a dropped lamp leaves a gap and
// the others keep their names.
std::vector<MapLamp> ParseLamps(sc::DataReader& lights, const char* key) {
    std::vector<MapLamp> out;
    std::vector<sc::DataReader> list = lights.List(key);
    for (size_t i = 0; i < list.size(); ++i) {
        sc::DataReader& e = list[i];
        if (!e.ExpectObject()) continue;
        MapLamp lamp;
        lamp.name = std::string(key) + "Lamp" + std::to_string(i + 1);
        e.Read("name", lamp.name);
        e.Read("position", lamp.position, sc::Required, kCoordinate);
        e.Read("color", lamp.color);
        // The reads above mark the entry as skipped when it cannot be used; such a lamp is left
        // out and the rest of the list goes on.
        if (!e.skipped()) out.push_back(std::move(lamp));
    }
    return out;
}

// ---- building ----

int ResolveLayer(sc::Scene& scene, const std::string& source, const std::string& field, const std::string& name,
                 sc::Log& log) {
    // `field` is used in the warning alone. An unknown name falls back to layer 0, so the box or
    // surface is still built; placementLayers, by contrast, drops names it cannot find.
    int layer = sc::LayerMask::NameToLayer(scene, name);
    if (layer < 0) {
        log.Warning(source + ": " + field + ": no physics layer named \"" + name + "\"; using the default layer");
        return 0;
    }
    return layer;
}

// One side of a room: a full wall, or two pieces beside a door and a lintel above it. The
// north and south walls run past the corners so that the east and west ones butt into them.
void RoomWall(sc::Scene& scene, sc::Transform& parent, const MapRoom& room, const std::string& side, int layer,
              sc::Color color, bool door) {
    const float w = room.size.x, h = room.size.y, d = room.size.z, t = kSurfaceThickness;
    const bool alongX = side == "north" || side == "south";
    // For a room 6 wide and 4 deep, the north and south walls are 6.4 long and the east and west
    // ones 4, so the corners are filled without two walls overlapping.
    const float length = alongX ? w + 2 * t : d;
    // North is towards +z and east towards +x.
    const float sign = (side == "north" || side == "east") ? 1.0f : -1.0f;
    const sc::Vec3 c = room.center;
    // `offset` runs along the wall from its middle; y0 and y1 are heights above the floor. The
    // wall's inner face lies on the room's edge: with d = 4 the north wall is centred at 2.1 and
    // fills 2.0 to 2.2.
    auto piece = [&](const std::string& name, float offset, float len, float y0, float y1) {
        sc::Vec3 center = alongX ? sc::Vec3{c.x + offset, c.y + (y0 + y1) / 2, c.z + sign * (d + t) / 2}
                                 : sc::Vec3{c.x + sign * (w + t) / 2, c.y + (y0 + y1) / 2, c.z + offset};
        sc::Vec3 size = alongX ? sc::Vec3{len, y1 - y0, t} : sc::Vec3{t, y1 - y0, len};
        SolidBox(scene, &parent, room.name + " " + name, center, size, {}, layer, "Wall", color);
    };
    const std::string base = side == "north" ? "NorthWall" : side == "south" ? "SouthWall"
                             : side == "east"  ? "EastWall"
                                               : "WestWall";
    if (!door) {
        piece(base, 0, length, 0, h);
        return;
    }
    // In a room lower than kDoorHeight the opening reaches the ceiling.
    const float gap = room.doorWidth, doorTop = std::min(kDoorHeight, h);
    // Needs a gap smaller than the wall, or the side pieces get no length; ParseMap keeps
    // doorWidth below the room's shorter side. With length 6.4 and gap 1.2 each piece is 2.6 long
    // and centred 1.9 from the middle, so piece A covers -3.2 to -0.6 and B 0.6 to 3.2.
    const float sideLength = (length - gap) / 2;
    piece(base + "A", -(gap + sideLength) / 2, sideLength, 0, h);
    piece(base + "B", (gap + sideLength) / 2, sideLength, 0, h);
    // Skipped when the door already reaches the ceiling, as the lintel would have no height.
    if (doorTop < h) piece(base + "Lintel", 0, gap, doorTop, h);
}

// A lamp here is a small sphere that glows in its own colour through the material's emission; no
// light component is added. Positions are relative to the rig.
void BuildLights(sc::Scene& scene, sc::GameObject& rig, const std::vector<MapLamp>& lamps) {
    for (const MapLamp& l : lamps) {
        sc::GameObject& lamp = scene.CreateObject(l.name, &rig.transform());
        lamp.transform().localPosition = l.position;
        lamp.transform().localScale = {0.3f, 0.3f, 0.3f};
        auto& mesh = lamp.AddComponent<sc::MeshRenderer>();
        mesh.primitive = sc::PrimitiveType::Sphere;
        mesh.castShadows = false;
        mesh.material().color = l.color;
        mesh.material().SetColor("_EmissionColor", l.color);
    }
}

// ---- the map format ----

std::optional<MapData> ParseMap(sc::DataReader doc) {
    // An unreadable document, or one that is not an object, gives no map. Past these two checks a
    // map is returned whatever else is wrong, with bad entries left out or defaults in their
    // place.
    if (!doc.ok()) return std::nullopt;
    if (!doc.IsObject()) {
        doc.Error("not a JSON object; the map is left empty");
        return std::nullopt;
    }
    MapData m;
    // Kept in the data because BuildMap, which has no reader, names the file in its own warnings.
    // It also serves as the map's name until the file gives one.
    m.source = doc.source();
    m.name = m.source;
    // Has tells a missing name from one that is there but could not be read; this message is for
    // the missing one.
    if (!doc.Read("name", m.name) && !doc.Has("name")) doc.Error("name", "missing; the map is named after its file");
    doc.Read("origin", m.origin, sc::Optional, kCoordinate);
    std::vector<std::string> placement;
    if (doc.Read("placementLayers", placement)) {
        // The list goes through a local so that an empty one does not wipe the default layers.
        if (!placement.empty()) m.placementLayers = placement;
        else doc.Error("placementLayers", "is empty; using [\"Ground\"]");
    }
    doc.Read("surfaceLayer", m.surfaceLayer);
    sc::DataReader colors = doc.Object("colors");
    colors.Read("floor", m.floorColor);
    colors.Read("wall", m.wallColor);
    colors.Read("ceiling", m.ceilingColor);

    for (sc::DataReader& e : doc.List("rooms")) {
        if (!e.ExpectObject()) continue;
        MapRoom room;
        // Numbered by the rooms kept so far, unlike lamps and boxes: if the first entry is
        // dropped, an unnamed second one becomes "Room1".
        room.name = "Room" + std::to_string(m.rooms.size() + 1);
        e.Read("name", room.name);
        e.Read("center", room.center, sc::Required, kCoordinate);
        e.Read("size", room.size, sc::Required, {0.5, kMaxSize});
        // Leaves before the door checks, which need a usable size.
        if (e.skipped()) continue;
        const float shortest = std::min(room.size.x, room.size.z);
        e.Read("doorWidth", room.doorWidth, sc::Optional, {0.1, kMaxSize});
        // The shorter side is the limit whichever wall has the door, since one width serves all
        // four. In a 4 by 3 room a width of 3 is refused, being equal, and becomes 1.5.
        if (room.doorWidth >= shortest) {
            e.Error("doorWidth", "wider than the room; using " + std::to_string(shortest / 2));
            room.doorWidth = shortest / 2;
        }
        for (sc::DataReader& side : e.List("doors")) {
            std::string s;
            if (!side.Get(s)) continue;
            if (s != "north" && s != "south" && s != "east" && s != "west") {
                side.Error("must be \"north\", \"south\", \"east\" or \"west\"; ignored");
                continue;
            }
            // A side listed twice does no harm: BuildMap asks whether a side is in the list, so it
            // still gets one door.
            room.doors.push_back(s);
        }
        m.rooms.push_back(std::move(room));
    }

    std::vector<sc::DataReader> boxes = doc.List("boxes");
    for (size_t i = 0; i < boxes.size(); ++i) {
        sc::DataReader& e = boxes[i];
        if (!e.ExpectObject()) continue;
        MapBox box;
        box.name = "Box" + std::to_string(i + 1);
        // Boxes take the wall colour by default, so "colors" has to be read before this loop.
        box.color = m.wallColor;
        e.Read("name", box.name);
        e.Read("center", box.center, sc::Required, kCoordinate);
        e.Read("size", box.size, sc::Required, {0.01, kMaxSize});
        e.Read("rotation", box.rotation, sc::Optional, {-360, 360});
        e.Read("layer", box.layer);
        e.Read("tag", box.tag);
        e.Read("color", box.color);
        if (!e.skipped()) m.boxes.push_back(std::move(box));
    }

    sc::DataReader lights = doc.Object("lights");
    m.nightLight = ParseLamps(lights, "night");
    m.morningLight = ParseLamps(lights, "morning");

    for (sc::DataReader& e : doc.List("traps")) {
        if (!e.ExpectObject()) continue;
        LevelObject rule;
        // Any text is accepted here; whether a template of that name exists is checked in
        // BuildMap, which has the scene's runtime at hand.
        e.Read("prop", rule.prop, sc::Required);
        e.Read("count", rule.count, sc::Required, {0, kMaxCount});
        // A rule with another dir would place nothing: in a data file that is a mistake.
        e.Read("dir", rule.dir, sc::Required, {0, 2});
        if (!e.skipped()) m.traps.push_back(std::move(rule));
    }
    std::vector<sc::DataReader> fixtures = doc.List("fixtures");
    for (size_t i = 0; i < fixtures.size(); ++i) {
        sc::DataReader& e = fixtures[i];
        if (!e.ExpectObject()) continue;
        MapFixture f;
        e.Read("prop", f.prop, sc::Required);
        e.Read("position", f.position, sc::Required, kCoordinate);
        e.Read("facing", f.facing, sc::Optional, {-360, 360});
        if (!e.skipped()) m.fixtures.push_back(std::move(f));
    }

    // Read into locals and copied together, so a volume with one bad half does not reach the map.
    // BuildMap takes a zero size as the sign to work out a volume from the rooms.
    if (sc::DataReader oob = doc.Object("outOfBounds"); oob.ok()) {
        sc::Vec3 center, size;
        oob.Read("center", center, sc::Required, kCoordinate);
        // Twice the coordinate limit, so that one volume can span the whole range from -10000 to
        // 10000.
        oob.Read("size", size, sc::Required, {0.1, 2 * kMaxCoordinate});
        if (!oob.skipped()) {
            m.outOfBoundsCenter = center;
            m.outOfBoundsSize = size;
        }
    }
    doc.WarnUnknownKeys();
    return m;
}

// The rooms' footprint widened by the margin, well under the lowest floor.
void DefaultOutOfBounds(const MapData& map, sc::Vec3& center, sc::Vec3& size) {
    // These zeros stand when there are no rooms, which gives a volume around the origin as wide as
    // two margins.
    float x0 = 0, x1 = 0, z0 = 0, z1 = 0, floor = 0;
    for (size_t i = 0; i < map.rooms.size(); ++i) {
        const MapRoom& r = map.rooms[i];
        const float a = r.center.x - r.size.x / 2, b = r.center.x + r.size.x / 2;
        const float c = r.center.z - r.size.z / 2, d = r.center.z + r.size.z / 2;
        // The first room replaces the zeros instead of being compared with them; otherwise a lone
        // room from x = 10 to 20 would be stretched to reach 0.
        const bool first = i == 0;
        x0 = first ? a : std::min(x0, a), x1 = first ? b : std::max(x1, b);
        z0 = first ? c : std::min(z0, c), z1 = first ? d : std::max(z1, d);
        floor = first ? r.center.y : std::min(floor, r.center.y);
    }
    // Subtracting half the height puts the volume's top face kOutOfBoundsDepth below the lowest
    // floor. Rooms spanning x = 10 to 20 give a centre of 15 and a width of 10 plus a margin on
    // either side.
    center = {(x0 + x1) / 2, floor - kOutOfBoundsDepth - kOutOfBoundsHeight / 2, (z0 + z1) / 2};
    size = {x1 - x0 + 2 * kOutOfBoundsMargin, kOutOfBoundsHeight, z1 - z0 + 2 * kOutOfBoundsMargin};
}

}  // namespace

// For text already in memory; `source` takes the place of the file path in messages and as the
// fallback name.
std::optional<MapData> ParseMap(const std::string& text, const std::string& source, sc::Log& log) {
    return ParseMap(sc::DataReader::Parse(text, source, log, "the map is left empty"));
}

std::optional<MapData> LoadMapFile(const std::string& path, sc::Log& log) {
    return ParseMap(sc::DataReader::Open(path, log, "the map is left empty"));
}

// Builds everything under one root object placed at the map's origin, so the positions in the data
// are relative to that origin. The returned holder is a component of the root and lives as long as
// it does.
LevelHolder& BuildMap(sc::Scene& scene, sc::GameObject& parent, const MapData& map) {
    sc::Log& log = scene.runtime().log();
    auto batch = scene.BeginBatch();
    sc::GameObject& root = scene.CreateObject(map.name, &parent.transform());
    root.transform().localPosition = map.origin;
    LevelHolder& holder = root.AddComponent<LevelHolder>();

    // Starts empty and gains the layers that resolve. If none does, the mask stays empty; no
    // default layer is put in.
    holder.FloorWallLayer = sc::LayerMask::Nothing();
    for (size_t i = 0; i < map.placementLayers.size(); ++i) {
        int layer = sc::LayerMask::NameToLayer(scene, map.placementLayers[i]);
        if (layer < 0)
            log.Warning(map.source + ": " + At("placementLayers", i) + ": no physics layer named \"" +
                        map.placementLayers[i] + "\"; left out");
        else
            holder.FloorWallLayer = holder.FloorWallLayer | sc::LayerMask::Layer(layer);
    }

    // Shared by floors, ceilings and walls, and by boxes that name no layer.
    const int surface = ResolveLayer(scene, map.source, "surfaceLayer", map.surfaceLayer, log);
    sc::GameObject& geometry = scene.CreateObject("Geometry", &root.transform());
    sc::GameObject& anchors = scene.CreateObject("Rooms", &root.transform());
    const float t = kSurfaceThickness;
    for (const MapRoom& room : map.rooms) {
        const sc::Vec3 c = room.center;
        const float w = room.size.x, h = room.size.y, d = room.size.z;
        // A room's center.y is its floor level, not its middle: the floor slab fills c.y - 0.2 to
        // c.y and the ceiling starts at c.y + h. Both are a wall's thickness wider on each side so
        // that they also cover the walls; a 6 by 4 room gets slabs of 6.4 by 4.4.
        SolidBox(scene, &geometry.transform(), room.name + " Floor", {c.x, c.y - t / 2, c.z}, {w + 2 * t, t, d + 2 * t},
                 {}, surface, "Floor", map.floorColor);
        SolidBox(scene, &geometry.transform(), room.name + " Ceiling", {c.x, c.y + h + t / 2, c.z},
                 {w + 2 * t, t, d + 2 * t}, {}, surface, "Wall", map.ceilingColor);
        for (const char* side : {"north", "south", "east", "west"}) {
            bool door = std::find(room.doors.begin(), room.doors.end(), side) != room.doors.end();
            RoomWall(scene, geometry.transform(), room, side, surface, map.wallColor, door);
        }
        // An empty object at half the room's height, which the holder lists in the order of the
        // map's rooms.
        sc::GameObject& anchor = scene.CreateObject(room.name, &anchors.transform());
        anchor.transform().localPosition = {c.x, c.y + h / 2, c.z};
        holder.Rooms.push_back(&anchor);
    }
    for (size_t i = 0; i < map.boxes.size(); ++i) {
        const MapBox& b = map.boxes[i];
        int layer = b.layer.empty() ? surface
                                    : ResolveLayer(scene, map.source, At("boxes", i) + ".layer", b.layer, log);
        SolidBox(scene, &geometry.transform(), b.name, b.center, b.size, b.rotation, layer, b.tag, b.color);
    }

    // Both light groups are made even when the map has no lamps for them, so the holder's two
    // handles are set either way.
    sc::GameObject& night = scene.CreateObject("NightLight", &root.transform());
    BuildLights(scene, night, map.nightLight);
    sc::GameObject& morning = scene.CreateObject("MorningLight", &root.transform());
    BuildLights(scene, morning, map.morningLight);
    holder.NightLight = &night;
    holder.MorningLight = &morning;

    for (size_t i = 0; i < map.traps.size(); ++i) {
        const LevelObject& rule = map.traps[i];
        // A rule whose template is unknown is reported once here and does not reach the holder.
        if (!scene.runtime().templates().Has(std::string(spawn::Spawnables) + rule.prop)) {
            log.Warning(map.source + ": " + At("traps", i) + ".prop: no template \"" + std::string(spawn::Spawnables) +
                        rule.prop + "\"; rule left out");
            continue;
        }
        holder.Traps.push_back(rule);
    }
    // Part of the map like its rooms: every peer builds them in the same order, so their
    // views are numbered alike; the host may remove them (a wall's broken main part).
    for (size_t i = 0; i < map.fixtures.size(); ++i) {
        const MapFixture& f = map.fixtures[i];
        const std::string path = std::string(spawn::Spawnables) + f.prop;
        // Asks for the template before instantiating it; a missing template and a failed
        // instantiation end in the same warning.
        sc::GameObject* o = scene.runtime().templates().Has(path) ? scene.Instantiate(path) : nullptr;
        if (!o) {
            log.Warning(map.source + ": " + At("fixtures", i) + ".prop: no template \"" + path + "\"; left out");
            continue;
        }
        // Parented first, then placed, so that the position and facing from the file count from
        // the map's root.
        o->transform().SetParent(&root.transform(), false);
        o->transform().localPosition = f.position;
        o->transform().localRotation = sc::Quat::Euler(0, f.facing, 0);
        for (sc::NetView* v : o->GetComponentsInChildren<sc::NetView>(true)) v->removableByHost = true;
    }

    sc::Vec3 oobCenter = map.outOfBoundsCenter, oobSize = map.outOfBoundsSize;
    // The centre is replaced along with the size, so a centre without a size has no effect.
    if (oobSize.sqrMagnitude() == 0) DefaultOutOfBounds(map, oobCenter, oobSize);
    sc::GameObject& oob = scene.CreateObject("OutOfBounds", &root.transform());
    // A trigger on the sensor layer: it detects what enters without blocking it.
    oob.layer = layers::Sensor;
    oob.transform().localPosition = oobCenter;
    auto& volume = oob.AddComponent<sc::BoxCollider>();
    volume.size = oobSize;
    volume.isTrigger = true;
    oob.AddComponent<OutOfBoundTrigger>();

    // Looks at the holder's rules rather than the map's, so rules already dropped for want of a
    // template do not raise this second warning.
    if (map.rooms.empty() && !holder.Traps.empty())
        log.Warning(map.source + ": rooms: none, so the traps have nowhere to go");
    return holder;
}

// Returns kMapCount entries whatever happens, so that entry i is map i. If map2.json cannot be
// read, an empty map named "map2" takes its place and map 3 keeps its index.
std::vector<MapData> LoadMaps(sc::Runtime& rt) {
    std::vector<MapData> out;
    for (int i = 0; i < kMapCount; ++i) {
        const std::string file = "map" + std::to_string(i) + ".json";
        std::optional<MapData> data = LoadMapFile(DataDir(rt) + "/maps/" + file, rt.log());
        if (!data) {
            data = MapData{};
            data->source = file;
            data->name = "map" + std::to_string(i);
        }
        out.push_back(std::move(*data));
    }
    return out;
}

std::vector<LevelHolder*> BuildMaps(sc::Scene& scene, sc::GameObject& parent) {
    // Held around the whole loop; the batch that BuildMap opens for itself nests inside it.
    auto batch = scene.BeginBatch();
    std::vector<LevelHolder*> out;
    // The loaded data lasts until the loop ends. The holders stay usable afterwards because
    // BuildMap copies the trap rules into them.
    for (const MapData& map : LoadMaps(scene.runtime())) out.push_back(&BuildMap(scene, parent, map));
    return out;
}

// Finds the built map that a key such as "3" stands for. Null tells the caller to pass over the
// entry.
LevelHolder* PlacementMap(sc::DataReader& map, const std::string& key, Manager& m) {
    int index = -1;
    // The whole key has to be a number: for "3x" the parse stops early, `end` falls short of the
    // key's end and the index goes back to -1.
    if (auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
        ec != std::errc() || end != key.data() + key.size())
        index = -1;
    // Comparing the index written out again with the key refuses other spellings such as "03",
    // which parses as 3 and could otherwise name the same map a second time.
    if (!ValidMapIndex(index) || index >= static_cast<int>(m.levels.size()) || std::to_string(index) != key) {
        map.Error("is not a map index (0 to " + std::to_string(m.levels.size() - 1) + "); left out");
        map.Skip();
        return nullptr;
    }
    LevelHolder* holder = m.levels[static_cast<size_t>(index)].get();
    // A level whose holder is gone gives null without a message, because the object check is not
    // reached.
    return holder && map.ExpectObject() ? holder : nullptr;
}

}  // namespace game::content

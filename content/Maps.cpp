// The nine maps, their stand-in spawnables and the scene's table of named sounds, all read
// from data files.
#include "content/Maps.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "content/Content.h"
#include "frontend/AudioManager.h"
#include "mission/LevelHolder.h"
#include "mission/MapTable.h"
#include "mission/Messages.h"
#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/net/NetView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"

namespace game::content {

using nlohmann::json;

namespace {

constexpr float kMaxCoordinate = 10000;
constexpr float kMaxSize = 1000;
constexpr int kMaxCount = 1000;
constexpr float kSurfaceThickness = 0.2f;
constexpr float kDoorHeight = 2.2f;

std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// Reads fields of one JSON object, logging each problem with the file and the field path.
class Reader {
public:
    Reader(sc::Log& log, std::string source) : log_(log), source_(std::move(source)) {}

    void Problem(const std::string& field, const std::string& what) const {
        log_.Warning(source_ + ": " + field + ": " + what);
    }

    /// Warns about keys outside `known` (typos would otherwise be silently ignored).
    void CheckKeys(const json& o, const std::string& where, std::initializer_list<const char*> known) const {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) Problem(where.empty() ? it.key() : where + "." + it.key(), "unknown field; ignored");
        }
    }

    bool String(const json& o, const char* key, const std::string& where, std::string& out, bool required) const {
        if (!o.contains(key)) {
            if (required) Problem(Path(where, key), "missing");
            return false;
        }
        if (!o[key].is_string() || o[key].get<std::string>().empty()) {
            Problem(Path(where, key), "must be a non-empty string");
            return false;
        }
        out = o[key].get<std::string>();
        return true;
    }

    bool Int(const json& o, const char* key, const std::string& where, int& out, int lo, int hi, bool required) const {
        if (!o.contains(key)) {
            if (required) Problem(Path(where, key), "missing");
            return false;
        }
        const json& v = o[key];
        if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi) {
            Problem(Path(where, key), "must be an integer in [" + std::to_string(lo) + ", " + std::to_string(hi) + "]");
            return false;
        }
        out = v.get<int>();
        return true;
    }

    bool Float(const json& o, const char* key, const std::string& where, float& out, float lo, float hi) const {
        if (!o.contains(key)) return false;
        const json& v = o[key];
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi) {
            Problem(Path(where, key), "must be a number in [" + Num(lo) + ", " + Num(hi) + "]");
            return false;
        }
        out = v.get<float>();
        return true;
    }

    /// Three numbers, each within [lo, hi].
    bool Vec3(const json& o, const char* key, const std::string& where, sc::Vec3& out, float lo, float hi,
              bool required) const {
        if (!o.contains(key)) {
            if (required) Problem(Path(where, key), "missing");
            return false;
        }
        const json& v = o[key];
        bool ok = v.is_array() && v.size() == 3;
        for (size_t i = 0; ok && i < 3; ++i)
            ok = v[i].is_number() && std::isfinite(v[i].get<double>()) && v[i].get<double>() >= lo &&
                 v[i].get<double>() <= hi;
        if (!ok) {
            Problem(Path(where, key), "must be [x, y, z], each in [" + Num(lo) + ", " + Num(hi) + "]");
            return false;
        }
        out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        return true;
    }

    bool Color(const json& o, const char* key, const std::string& where, sc::Color& out) const {
        if (!o.contains(key)) return false;
        const json& v = o[key];
        bool ok = v.is_array() && (v.size() == 3 || v.size() == 4);
        for (size_t i = 0; ok && i < v.size(); ++i)
            ok = v[i].is_number() && v[i].get<double>() >= 0 && v[i].get<double>() <= 1;
        if (!ok) {
            Problem(Path(where, key), "must be [r, g, b] or [r, g, b, a], each in [0, 1]");
            return false;
        }
        out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
        return true;
    }

    /// The array at `key`, or an empty one (logged when present but not an array).
    const json& Array(const json& o, const char* key) const {
        static const json kEmpty = json::array();
        if (!o.contains(key)) return kEmpty;
        if (!o[key].is_array()) {
            Problem(key, "must be a list");
            return kEmpty;
        }
        return o[key];
    }

    static std::string Path(const std::string& where, const char* key) {
        return where.empty() ? std::string(key) : where + "." + key;
    }

private:
    static std::string Num(float v) {
        std::ostringstream s;
        s << v;
        return s.str();
    }

    sc::Log& log_;
    std::string source_;
};

std::string At(const char* list, size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

std::vector<MapLamp> ParseLamps(const Reader& r, const json& lights, const char* key) {
    std::vector<MapLamp> out;
    if (!lights.contains(key)) return out;
    if (!lights[key].is_array()) {
        r.Problem(std::string("lights.") + key, "must be a list");
        return out;
    }
    const json& list = lights[key];
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string where = "lights." + At(key, i);
        const json& e = list[i];
        if (!e.is_object()) {
            r.Problem(where, "must be an object; skipped");
            continue;
        }
        r.CheckKeys(e, where, {"name", "position", "color"});
        MapLamp lamp;
        lamp.name = std::string(key) + "Lamp" + std::to_string(i + 1);
        r.String(e, "name", where, lamp.name, false);
        if (!r.Vec3(e, "position", where, lamp.position, -kMaxCoordinate, kMaxCoordinate, true)) continue;
        r.Color(e, "color", where, lamp.color);
        out.push_back(std::move(lamp));
    }
    return out;
}

// ---- building ----

int ResolveLayer(sc::Scene& scene, const std::string& source, const std::string& field, const std::string& name,
                 sc::Log& log) {
    int layer = sc::LayerMask::NameToLayer(scene, name);
    if (layer < 0) {
        log.Warning(source + ": " + field + ": no physics layer named \"" + name + "\"; using the default layer");
        return 0;
    }
    return layer;
}

sc::GameObject& SolidBox(sc::Scene& scene, sc::Transform& parent, const std::string& name, sc::Vec3 center,
                         sc::Vec3 size, sc::Vec3 rotation, int layer, const std::string& tag, sc::Color color) {
    sc::GameObject& o = scene.CreateObject(name, &parent);
    o.transform().localPosition = center;
    o.transform().localRotation = sc::Quat::Euler(rotation);
    o.layer = layer;
    o.SetTag(tag);
    // A unit cube scaled to size: the collider takes the scale, and so does the drawn cube.
    o.transform().localScale = size;
    o.AddComponent<sc::BoxCollider>();
    auto& mesh = o.AddComponent<sc::MeshRenderer>();
    mesh.primitive = sc::PrimitiveType::Cube;
    mesh.material().color = color;
    return o;
}

// One side of a room: a full wall, or two pieces beside a door and a lintel above it. The
// north and south walls run past the corners so that the east and west ones butt into them.
void RoomWall(sc::Scene& scene, sc::Transform& parent, const MapRoom& room, const std::string& side, int layer,
              sc::Color color, bool door) {
    const float w = room.size.x, h = room.size.y, d = room.size.z, t = kSurfaceThickness;
    const bool alongX = side == "north" || side == "south";
    const float length = alongX ? w + 2 * t : d;
    const float sign = (side == "north" || side == "east") ? 1.0f : -1.0f;
    const sc::Vec3 c = room.center;
    auto piece = [&](const std::string& name, float offset, float len, float y0, float y1) {
        sc::Vec3 center = alongX ? sc::Vec3{c.x + offset, c.y + (y0 + y1) / 2, c.z + sign * (d + t) / 2}
                                 : sc::Vec3{c.x + sign * (w + t) / 2, c.y + (y0 + y1) / 2, c.z + offset};
        sc::Vec3 size = alongX ? sc::Vec3{len, y1 - y0, t} : sc::Vec3{t, y1 - y0, len};
        SolidBox(scene, parent, room.name + " " + name, center, size, {}, layer, "Wall", color);
    };
    const std::string base = side == "north" ? "NorthWall" : side == "south" ? "SouthWall"
                             : side == "east"  ? "EastWall"
                                               : "WestWall";
    if (!door) {
        piece(base, 0, length, 0, h);
        return;
    }
    const float gap = room.doorWidth, doorTop = std::min(kDoorHeight, h);
    const float sideLength = (length - gap) / 2;
    piece(base + "A", -(gap + sideLength) / 2, sideLength, 0, h);
    piece(base + "B", (gap + sideLength) / 2, sideLength, 0, h);
    if (doorTop < h) piece(base + "Lintel", 0, gap, doorTop, h);
}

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

}  // namespace

// ---- the map format ----

std::optional<MapData> ParseMap(const std::string& text, const std::string& source, sc::Log& log) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        log.Error(source + ": not a JSON object; the map is left empty");
        return std::nullopt;
    }
    Reader r(log, source);
    r.CheckKeys(doc, "", {"name", "origin", "placementLayers", "surfaceLayer", "colors", "rooms", "boxes", "lights",
                          "traps"});
    MapData m;
    m.source = source;
    if (!r.String(doc, "name", "", m.name, true)) m.name = source;
    r.Vec3(doc, "origin", "", m.origin, -kMaxCoordinate, kMaxCoordinate, false);
    if (doc.contains("placementLayers")) {
        const json& v = doc["placementLayers"];
        bool ok = v.is_array() && !v.empty();
        for (size_t i = 0; ok && i < v.size(); ++i) ok = v[i].is_string() && !v[i].get<std::string>().empty();
        if (ok) {
            m.placementLayers.clear();
            for (const json& n : v) m.placementLayers.push_back(n.get<std::string>());
        } else {
            r.Problem("placementLayers", "must be a non-empty list of layer names; using [\"Ground\"]");
        }
    }
    r.String(doc, "surfaceLayer", "", m.surfaceLayer, false);
    if (doc.contains("colors")) {
        const json& c = doc["colors"];
        if (c.is_object()) {
            r.CheckKeys(c, "colors", {"floor", "wall", "ceiling"});
            r.Color(c, "floor", "colors", m.floorColor);
            r.Color(c, "wall", "colors", m.wallColor);
            r.Color(c, "ceiling", "colors", m.ceilingColor);
        } else {
            r.Problem("colors", "must be an object");
        }
    }

    const json& rooms = r.Array(doc, "rooms");
    for (size_t i = 0; i < rooms.size(); ++i) {
        const std::string where = At("rooms", i);
        const json& e = rooms[i];
        if (!e.is_object()) {
            r.Problem(where, "must be an object; skipped");
            continue;
        }
        r.CheckKeys(e, where, {"name", "center", "size", "doors", "doorWidth"});
        MapRoom room;
        room.name = "Room" + std::to_string(i + 1);
        r.String(e, "name", where, room.name, false);
        if (!r.Vec3(e, "center", where, room.center, -kMaxCoordinate, kMaxCoordinate, true)) {
            r.Problem(where, "skipped");
            continue;
        }
        if (!r.Vec3(e, "size", where, room.size, 0.5f, kMaxSize, true)) {
            r.Problem(where, "skipped");
            continue;
        }
        const float shortest = std::min(room.size.x, room.size.z);
        r.Float(e, "doorWidth", where, room.doorWidth, 0.1f, kMaxSize);
        if (room.doorWidth >= shortest) {
            r.Problem(where + ".doorWidth", "wider than the room; using " + std::to_string(shortest / 2));
            room.doorWidth = shortest / 2;
        }
        if (e.contains("doors")) {
            const json& doors = e["doors"];
            if (!doors.is_array()) r.Problem(where + ".doors", "must be a list of sides");
            for (size_t k = 0; doors.is_array() && k < doors.size(); ++k) {
                const json& s = doors[k];
                std::string side = s.is_string() ? s.get<std::string>() : std::string();
                if (side != "north" && side != "south" && side != "east" && side != "west") {
                    r.Problem(where + "." + At("doors", k), "must be \"north\", \"south\", \"east\" or \"west\"; ignored");
                    continue;
                }
                room.doors.push_back(side);
            }
        }
        m.rooms.push_back(std::move(room));
    }

    const json& boxes = r.Array(doc, "boxes");
    for (size_t i = 0; i < boxes.size(); ++i) {
        const std::string where = At("boxes", i);
        const json& e = boxes[i];
        if (!e.is_object()) {
            r.Problem(where, "must be an object; skipped");
            continue;
        }
        r.CheckKeys(e, where, {"name", "center", "size", "rotation", "layer", "tag", "color"});
        MapBox box;
        box.name = "Box" + std::to_string(i + 1);
        box.color = m.wallColor;
        r.String(e, "name", where, box.name, false);
        if (!r.Vec3(e, "center", where, box.center, -kMaxCoordinate, kMaxCoordinate, true) ||
            !r.Vec3(e, "size", where, box.size, 0.01f, kMaxSize, true)) {
            r.Problem(where, "skipped");
            continue;
        }
        r.Vec3(e, "rotation", where, box.rotation, -360, 360, false);
        r.String(e, "layer", where, box.layer, false);
        r.String(e, "tag", where, box.tag, false);
        r.Color(e, "color", where, box.color);
        m.boxes.push_back(std::move(box));
    }

    if (doc.contains("lights")) {
        const json& l = doc["lights"];
        if (l.is_object()) {
            r.CheckKeys(l, "lights", {"night", "morning"});
            m.nightLight = ParseLamps(r, l, "night");
            m.morningLight = ParseLamps(r, l, "morning");
        } else {
            r.Problem("lights", "must be an object");
        }
    }

    const json& traps = r.Array(doc, "traps");
    for (size_t i = 0; i < traps.size(); ++i) {
        const std::string where = At("traps", i);
        const json& e = traps[i];
        if (!e.is_object()) {
            r.Problem(where, "must be an object; skipped");
            continue;
        }
        r.CheckKeys(e, where, {"prop", "count", "dir"});
        LevelObject rule;
        bool ok = r.String(e, "prop", where, rule.prop, true);
        ok = r.Int(e, "count", where, rule.count, 0, kMaxCount, true) && ok;
        // A rule with another dir would place nothing: in a data file that is a mistake.
        ok = r.Int(e, "dir", where, rule.dir, 0, 2, true) && ok;
        if (!ok) {
            r.Problem(where, "skipped");
            continue;
        }
        m.traps.push_back(std::move(rule));
    }
    return m;
}

std::optional<MapData> LoadMapFile(const std::string& path, sc::Log& log) {
    auto text = ReadText(path);
    if (!text) {
        log.Error(FileName(path) + ": cannot open '" + path + "'; the map is left empty");
        return std::nullopt;
    }
    return ParseMap(*text, FileName(path), log);
}

LevelHolder& BuildMap(sc::Scene& scene, sc::GameObject& parent, const MapData& map) {
    sc::Log& log = scene.runtime().log();
    auto batch = scene.BeginBatch();
    sc::GameObject& root = scene.CreateObject(map.name, &parent.transform());
    root.transform().localPosition = map.origin;
    LevelHolder& holder = root.AddComponent<LevelHolder>();

    holder.FloorWallLayer = sc::LayerMask::Nothing();
    for (size_t i = 0; i < map.placementLayers.size(); ++i) {
        int layer = sc::LayerMask::NameToLayer(scene, map.placementLayers[i]);
        if (layer < 0)
            log.Warning(map.source + ": " + At("placementLayers", i) + ": no physics layer named \"" +
                        map.placementLayers[i] + "\"; left out");
        else
            holder.FloorWallLayer = holder.FloorWallLayer | sc::LayerMask::Layer(layer);
    }

    const int surface = ResolveLayer(scene, map.source, "surfaceLayer", map.surfaceLayer, log);
    sc::GameObject& geometry = scene.CreateObject("Geometry", &root.transform());
    sc::GameObject& anchors = scene.CreateObject("Rooms", &root.transform());
    const float t = kSurfaceThickness;
    for (const MapRoom& room : map.rooms) {
        const sc::Vec3 c = room.center;
        const float w = room.size.x, h = room.size.y, d = room.size.z;
        SolidBox(scene, geometry.transform(), room.name + " Floor", {c.x, c.y - t / 2, c.z}, {w + 2 * t, t, d + 2 * t},
                 {}, surface, "Floor", map.floorColor);
        SolidBox(scene, geometry.transform(), room.name + " Ceiling", {c.x, c.y + h + t / 2, c.z},
                 {w + 2 * t, t, d + 2 * t}, {}, surface, "Wall", map.ceilingColor);
        for (const char* side : {"north", "south", "east", "west"}) {
            bool door = std::find(room.doors.begin(), room.doors.end(), side) != room.doors.end();
            RoomWall(scene, geometry.transform(), room, side, surface, map.wallColor, door);
        }
        sc::GameObject& anchor = scene.CreateObject(room.name, &anchors.transform());
        anchor.transform().localPosition = {c.x, c.y + h / 2, c.z};
        holder.Rooms.push_back(&anchor);
    }
    for (size_t i = 0; i < map.boxes.size(); ++i) {
        const MapBox& b = map.boxes[i];
        int layer = b.layer.empty() ? surface
                                    : ResolveLayer(scene, map.source, At("boxes", i) + ".layer", b.layer, log);
        SolidBox(scene, geometry.transform(), b.name, b.center, b.size, b.rotation, layer, b.tag, b.color);
    }

    sc::GameObject& night = scene.CreateObject("NightLight", &root.transform());
    BuildLights(scene, night, map.nightLight);
    sc::GameObject& morning = scene.CreateObject("MorningLight", &root.transform());
    BuildLights(scene, morning, map.morningLight);
    holder.NightLight = &night;
    holder.MorningLight = &morning;

    for (size_t i = 0; i < map.traps.size(); ++i) {
        const LevelObject& rule = map.traps[i];
        if (!scene.runtime().templates().Has(std::string(spawn::Spawnables) + rule.prop)) {
            log.Warning(map.source + ": " + At("traps", i) + ".prop: no template \"" + std::string(spawn::Spawnables) +
                        rule.prop + "\"; rule left out");
            continue;
        }
        holder.Traps.push_back(rule);
    }
    if (map.rooms.empty() && !holder.Traps.empty())
        log.Warning(map.source + ": rooms: none, so the traps have nowhere to go");
    return holder;
}

std::vector<LevelHolder*> BuildMaps(sc::Scene& scene, sc::GameObject& parent) {
    sc::Runtime& rt = scene.runtime();
    auto batch = scene.BeginBatch();
    std::vector<LevelHolder*> out;
    for (int i = 0; i < kMapCount; ++i) {
        const std::string file = "map" + std::to_string(i) + ".json";
        std::optional<MapData> data = LoadMapFile(DataDir(rt) + "/maps/" + file, rt.log());
        if (!data) {
            data = MapData{};
            data->source = file;
            data->name = "map" + std::to_string(i);
        }
        out.push_back(&BuildMap(scene, parent, *data));
    }
    return out;
}

// ---- spawnables ----

std::vector<std::string> RegisterSpawnablesFrom(sc::Runtime& runtime, const std::string& path) {
    sc::Log& log = runtime.log();
    std::vector<std::string> registered;
    const std::string source = FileName(path);
    auto text = ReadText(path);
    if (!text) {
        log.Error(source + ": cannot open '" + path + "'; no spawnables registered");
        return registered;
    }
    json doc = json::parse(*text, nullptr, false);
    Reader r(log, source);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("spawnables") || !doc["spawnables"].is_array()) {
        log.Error(source + ": expected {\"spawnables\": [...]}; no spawnables registered");
        return registered;
    }
    const json& list = doc["spawnables"];
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string where = At("spawnables", i);
        const json& e = list[i];
        if (!e.is_object()) {
            r.Problem(where, "must be an object; skipped");
            continue;
        }
        r.CheckKeys(e, where, {"name", "size", "offset", "layer", "tag", "color", "body", "mass"});
        struct Spec {
            std::string name, layer = "Props", tag = "Untagged", body = "none";
            sc::Vec3 size{0.5f, 0.5f, 0.5f}, offset;
            sc::Color color = sc::Color::white();
            float mass = 1;
        } s;
        if (!r.String(e, "name", where, s.name, true) || !r.Vec3(e, "size", where, s.size, 0.01f, 100, true)) {
            r.Problem(where, "skipped");
            continue;
        }
        r.Vec3(e, "offset", where, s.offset, -100, 100, false);
        r.String(e, "layer", where, s.layer, false);
        r.String(e, "tag", where, s.tag, false);
        r.Color(e, "color", where, s.color);
        r.Float(e, "mass", where, s.mass, 0.01f, 10000);
        if (r.String(e, "body", where, s.body, false) && s.body != "none" && s.body != "kinematic" &&
            s.body != "dynamic") {
            r.Problem(where + ".body", "must be \"none\", \"kinematic\" or \"dynamic\"; using \"none\"");
            s.body = "none";
        }
        const std::string templatePath = std::string(spawn::Spawnables) + s.name;
        runtime.templates().Register(templatePath, [s, source](sc::Scene& scene) -> sc::GameObject& {
            sc::GameObject& root = scene.CreateObject(s.name);
            root.AddComponent<sc::NetView>();
            int layer = sc::LayerMask::NameToLayer(scene, s.layer);
            if (layer < 0) {
                scene.runtime().log().Warning(source + ": " + s.name + ".layer: no physics layer named \"" + s.layer +
                                              "\"; using the default layer");
                layer = 0;
            }
            root.layer = layer;
            root.SetTag(s.tag);
            if (s.body != "none") {
                auto& rb = root.AddComponent<sc::Rigidbody>();
                rb.mass = s.mass;
                rb.isKinematic = s.body == "kinematic";
            }
            // The box sits off the surface point the root is spawned at, so that it rests on
            // the floor, hangs from the ceiling or stands out of the wall.
            sc::GameObject& box = scene.CreateObject("Box", &root.transform());
            box.transform().localPosition = s.offset;
            box.layer = layer;
            box.SetTag(s.tag);
            box.transform().localScale = s.size;
            box.AddComponent<sc::BoxCollider>();
            auto& mesh = box.AddComponent<sc::MeshRenderer>();
            mesh.primitive = sc::PrimitiveType::Cube;
            mesh.material().color = s.color;
            return root;
        });
        registered.push_back(templatePath);
    }
    return registered;
}

void RegisterSpawnables(sc::Runtime& runtime) {
    RegisterSpawnablesFrom(runtime, DataDir(runtime) + "/maps/spawnables.json");
}

// ---- the scene's named sounds ----

void BuildAudioManager(sc::Scene& scene) {
    sc::Runtime& rt = scene.runtime();
    sc::Log& log = rt.log();
    const std::string path = DataDir(rt) + "/sounds.json";
    const std::string source = FileName(path);
    auto batch = scene.BeginBatch();
    sc::GameObject& o = scene.CreateObject("AudioManager");
    AudioManager& manager = o.AddComponent<AudioManager>();

    auto text = ReadText(path);
    json doc = text ? json::parse(*text, nullptr, false) : json();
    if (!text || doc.is_discarded() || !doc.is_object() || !doc.contains("sounds") || !doc["sounds"].is_array()) {
        log.Error(source + ": expected {\"mixerGroup\": ..., \"sounds\": [...]} at '" + path +
                  "'; the scene has no named sounds");
        return;
    }
    Reader r(log, source);
    // "synth" describes how the desktop client makes each clip.
    r.CheckKeys(doc, "", {"mixerGroup", "mixerVolume", "sounds", "synth"});
    auto& audio = sc::Audio::Of(rt);
    std::string group;
    float groupVolume = 1;
    r.Float(doc, "mixerVolume", "", groupVolume, 0, 1);
    if (r.String(doc, "mixerGroup", "", group, false)) manager.mixerGroup = audio.AddMixerGroup(group, groupVolume);

    const json& list = doc["sounds"];
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string where = At("sounds", i);
        const json& e = list[i];
        if (!e.is_object()) {
            r.Problem(where, "must be an object; skipped");
            continue;
        }
        r.CheckKeys(e, where, {"name", "clip", "length", "volume", "volumeVariance", "pitch", "pitchVariance", "loop"});
        Sound s;
        std::string clip;
        float length = 1;
        if (!r.String(e, "name", where, s.name, true) || !r.String(e, "clip", where, clip, true)) {
            r.Problem(where, "skipped");
            continue;
        }
        r.Float(e, "length", where, length, 0.01f, 3600);
        r.Float(e, "volume", where, s.volume, 0, 1);
        r.Float(e, "volumeVariance", where, s.volumeVariance, 0, 2);
        r.Float(e, "pitch", where, s.pitch, 0.01f, 3);
        r.Float(e, "pitchVariance", where, s.pitchVariance, 0, 2);
        if (e.contains("loop")) {
            if (e["loop"].is_boolean())
                s.loop = e["loop"].get<bool>();
            else
                r.Problem(where + ".loop", "must be true or false");
        }
        // The library may already hold the clip (the client loads real ones by name).
        s.clip = audio.FindClip(clip);
        if (!s.clip) s.clip = audio.AddClip(clip, length);
        manager.sounds.push_back(std::move(s));
    }
}

}  // namespace game::content

// The map format: the shipped files load cleanly and their rules fill on their own
// geometry; bad data is reported with its file and field and never takes a map down.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <unistd.h>

#include "content/Content.h"
#include "common/Layers.h"
#include "content/Maps.h"
#include "mission/LevelHolder.h"
#include "mission/MapTable.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Scene.h"

namespace game::content {
namespace {

// Gives each test a fresh runtime with the layers set up. Templates are not registered here: tests
// that need them do it themselves, and some check what happens without them.
class Maps : public ::testing::Test {
protected:
    // The settings have to be complete when the runtime is constructed, hence the lambda that is
    // called on the spot.
    sc::Runtime rt{[] {
        sc::RuntimeSettings s;
        // A fixed seed makes random placement repeat from run to run, so a rule that falls short
        // does so every time.
        s.seed = 5;
        return s;
    }()};
    sc::Scene& scene() { return rt.scene(); }

    void SetUp() override {
        // This does not keep warnings out of the capture: tests below find them there with the
        // level still at Error.
        rt.log().SetMinLevel(sc::LogLevel::Error);
        layers::Setup(scene());
    }

    // Creates a new object on each call, so a test should call it once. Its name is the first part
    // of the path used later to find a built box.
    sc::GameObject& Parent() { return scene().CreateObject("Maps"); }

    /// Expected problems are checked on the captured log, not printed.
    void Quiet() {
        rt.log().SetSink({});
        rt.log().StartCapture();
    }

    /// Parses `text` as "bad.json" with the log captured.
    std::optional<MapData> Parse(const std::string& text) {
        Quiet();
        return ParseMap(text, "bad.json", rt.log());
    }

    bool Warned(const std::string& text) { return rt.log().Contains(text, sc::LogLevel::Warning); }
};

TEST_F(Maps, EveryShippedMapLoadsWithoutAWarningInMapIndexOrder) {
    // Has to come before the build, which reports every trap whose prop has no template.
    RegisterSpawnables(rt);
    rt.log().StartCapture();
    std::vector<LevelHolder*> maps = BuildMaps(scene(), Parent());
    for (const sc::LogEntry& e : rt.log().captured())
        EXPECT_LT(e.level, sc::LogLevel::Warning) << e.text;
    // One entry per map index, because callers address maps by their position in the list.
    ASSERT_EQ(maps.size(), static_cast<size_t>(kMapCount));
    std::set<std::string> names;
    for (LevelHolder* h : maps) {
        ASSERT_NE(h, nullptr);
        SCOPED_TRACE(h->gameObject().name);
        names.insert(h->gameObject().name);
        EXPECT_FALSE(h->Rooms.empty());
        EXPECT_FALSE(h->Traps.empty());
        EXPECT_EQ(h->FloorWallLayer, sc::LayerMask::Layer(layers::Ground));
        ASSERT_NE(h->MorningLight, nullptr);
        ASSERT_NE(h->NightLight, nullptr);
    }
    // A set drops duplicates, so it is smaller than the list as soon as two maps share a name.
    EXPECT_EQ(names.size(), maps.size()) << "two maps share a name";
    // map0.json comes first.
    auto first = LoadMapFile(DataDir(rt) + "/maps/map0.json", rt.log());
    ASSERT_TRUE(first);
    // The expected name is read from the file itself, so renaming the map needs no change here.
    EXPECT_EQ(maps[0]->gameObject().name, first->name);
}

TEST_F(Maps, EveryShippedMapFillsItsRulesOnItsOwnGeometry) {
    // A map whose anchors sit outside its rooms, or whose rooms leak, leaves rules short.
    RegisterSpawnables(rt);
    // Only a host may place the objects, and an offline room makes this lone peer one without a
    // network.
    auto& net = rt.AddService<sc::NetClient>(rt);
    net.SetOfflineMode(true);
    net.JoinRandomRoom();
    rt.Run(2);
    ASSERT_TRUE(net.IsHost());
    std::vector<LevelHolder*> maps = BuildMaps(scene(), Parent());
    // All maps stand in one scene. With the others switched off, only the geometry of the map
    // under test can take its objects.
    for (LevelHolder* h : maps) h->gameObject().SetActive(false);
    for (LevelHolder* h : maps) {
        SCOPED_TRACE(h->gameObject().name);
        h->gameObject().SetActive(true);
        // Counting before and after leaves out networked objects that were there already, such as
        // the map's own fixtures or what earlier maps spawned.
        std::map<std::string, int> before, wanted;
        for (sc::NetView* v : scene().FindObjectsOfType<sc::NetView>()) ++before[v->gameObject().name];
        // Several rules may name the same prop, so their counts are added up: rules for 3 and 4
        // crates want 7.
        for (const LevelObject& r : h->Traps) wanted[r.prop] += r.count;
        h->SpawnObjects();
        std::map<std::string, int> placed;
        for (sc::NetView* v : scene().FindObjectsOfType<sc::NetView>()) ++placed[v->gameObject().name];
        // With 2 crates present before and 7 wanted, 9 must be found afterwards. Both too few and
        // too many fail.
        for (auto& [prop, n] : wanted) EXPECT_EQ(placed[prop] - before[prop], n) << prop;
        h->gameObject().SetActive(false);
    }
}

TEST_F(Maps, ARoomIsClosedExceptWhereItHasADoor) {
    MapData m;
    m.source = "test.json";
    m.name = "Box";
    m.rooms.push_back(MapRoom{.name = "Cell", .center = {0, 0, 0}, .size = {6, 3, 4}, .doors = {"north", "west"}});
    LevelHolder& h = BuildMap(scene(), Parent(), m);
    ASSERT_EQ(h.Rooms.size(), 1u);
    const sc::Vec3 anchor = h.Rooms[0]->transform().position();
    // A room's centre lies on its floor, while its anchor stands at half height: 3 / 2 = 1.5.
    EXPECT_EQ(anchor, sc::Vec3(0, 1.5f, 0));

    struct Ray { sc::Vec3 dir; bool hits; float distance; sc::Vec3 normal; const char* tag; };
    // From the anchor each closed side is half a dimension away: 1.5 of height 3, 3 of width 6, 2
    // of depth 4. The normals point back into the room.
    const Ray rays[] = {
        {{0, -1, 0}, true, 1.5f, {0, 1, 0}, "Floor"},
        {{0, 1, 0}, true, 1.5f, {0, -1, 0}, "Wall"},
        {{1, 0, 0}, true, 3, {-1, 0, 0}, "Wall"},
        {{0, 0, -1}, true, 2, {0, 0, 1}, "Wall"},
        {{0, 0, 1}, false, 0, {}, ""},   // north door
        {{-1, 0, 0}, false, 0, {}, ""},  // west door
    };
    auto& world = scene().system<sc::PhysicsWorld>();
    for (const Ray& r : rays) {
        SCOPED_TRACE(sc::ToString(r.dir));
        sc::RaycastHit hit;
        // The reach of 20 goes far past the walls, so a miss means that the side is open and not
        // that the ray was too short.
        bool got = world.Raycast(anchor, r.dir, 20, h.FloorWallLayer, &hit);
        ASSERT_EQ(got, r.hits);
        // After an expected miss there is no hit to inspect.
        if (!got) continue;
        EXPECT_NEAR(hit.distance, r.distance, 1e-3f);
        // The dot product of two unit vectors is 1 only when they point the same way.
        EXPECT_NEAR(sc::Vec3::Dot(hit.normal, r.normal), 1, 1e-4f);
        EXPECT_TRUE(hit.gameObject->CompareTag(r.tag));
    }
    // Above the door the lintel closes the wall again.
    EXPECT_TRUE(world.Raycast({0, 2.6f, 0}, {0, 0, 1}, 20, h.FloorWallLayer));
}

TEST_F(Maps, BadFieldsAreReportedWithFileAndFieldAndLeftOut) {
    struct Case { const char* json; const char* field; };
    // Each text has one mistake. Note 1e39: it is a valid JSON number but exceeds the largest
    // float, about 3.4e38, so it must be refused and not become infinite.
    const Case cases[] = {
        {R"({"name": "X", "traps": [{"prop": "Crate", "count": 2, "dir": 7}]})", "bad.json: traps[0].dir"},
        {R"({"name": "X", "traps": [{"prop": "Crate", "count": "many", "dir": 0}]})", "bad.json: traps[0].count"},
        {R"({"name": "X", "traps": [{"count": 1, "dir": 0}]})", "bad.json: traps[0].prop"},
        {R"({"name": "X", "rooms": [{"center": [0, 0], "size": [4, 3, 4]}]})", "bad.json: rooms[0].center"},
        {R"({"name": "X", "rooms": [{"center": [0, 0, 0], "size": [4, 0, 4]}]})", "bad.json: rooms[0].size"},
        {R"({"name": "X", "boxes": [{"center": [0, 0, 0], "size": [1, -1, 1]}]})", "bad.json: boxes[0].size"},
        {R"({"name": "X", "boxes": [{"center": [0, 1e39, 0], "size": [1, 1, 1]}]})", "bad.json: boxes[0].center"},
        {R"({"name": "X", "origin": "far away"})", "bad.json: origin"},
        {R"({"name": "X", "lights": {"night": [{"position": [0, "a", 0]}]}})", "bad.json: lights.night[0].position"},
        {R"({"name": "X", "trap": []})", "bad.json: trap: unknown field"},
        {R"({"name": "X", "rooms": "all"})", "bad.json: rooms: must be a list"},
        {R"({"name": 3})", "bad.json: name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto m = Parse(c.json);
        // Even a bad name does not cost the map; it is reported and the rest is kept.
        ASSERT_TRUE(m);
        EXPECT_TRUE(Warned(c.field));
        // The lists are checked in all cases, as an entry with one bad field must be left out
        // whole and not kept with a default in its place.
        EXPECT_TRUE(m->rooms.empty());
        EXPECT_TRUE(m->boxes.empty());
        EXPECT_TRUE(m->traps.empty());
        EXPECT_TRUE(m->nightLight.empty());
    }
}

TEST_F(Maps, AGoodEntryBesideABadOneStays) {
    auto m = Parse(R"({"name": "X",
        "rooms": [{"center": [0, 0, 0], "size": [4, 3, 4], "doors": ["up", "east"]}],
        "traps": [{"prop": "Crate", "count": 2, "dir": 9}, {"prop": "Mine", "count": 1, "dir": 2}]})");
    ASSERT_TRUE(m);
    EXPECT_TRUE(Warned("bad.json: rooms[0].doors[0]"));
    ASSERT_EQ(m->rooms.size(), 1u);
    // A bad door name removes just that door and the room stays, unlike the bad direction below,
    // which removes its whole trap.
    EXPECT_EQ(m->rooms[0].doors, std::vector<std::string>{"east"});
    ASSERT_EQ(m->traps.size(), 1u);
    // The surviving trap moves up to index 0, whereas warnings go by the position in the file.
    EXPECT_EQ(m->traps[0].prop, "Mine");
}

TEST_F(Maps, TextThatIsNoMapGivesNothingAndSaysWhere) {
    // Truncated JSON and valid JSON that is not an object are treated alike: without an object
    // there is nothing to build from.
    for (const char* text : {"{", "[1, 2]", "\"map\"", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Parse(text));
        // This is an error and not a warning, since no map comes out of it.
        EXPECT_TRUE(rt.log().Contains("bad.json", sc::LogLevel::Error));
    }
}

TEST_F(Maps, NamesTheSceneDoesNotKnowAreReportedWhenBuilding) {
    // Makes Crate a known prop, so that Piano is the only trap to be refused.
    RegisterSpawnables(rt);
    // These names are well formed, so parsing lets them through; only building can compare them
    // with the scene's layers and templates.
    auto m = Parse(R"({"name": "X", "placementLayers": ["Ground", "Lava"],
        "boxes": [{"center": [0, 0, 0], "size": [1, 1, 1], "layer": "Nowhere"}],
        "traps": [{"prop": "Piano", "count": 1, "dir": 0}, {"prop": "Crate", "count": 1, "dir": 0}]})");
    ASSERT_TRUE(m);
    LevelHolder& h = BuildMap(scene(), Parent(), *m);
    EXPECT_TRUE(Warned("bad.json: placementLayers[1]"));
    EXPECT_TRUE(Warned("bad.json: boxes[0].layer"));
    EXPECT_TRUE(Warned("bad.json: traps[0].prop"));
    // The unknown layer is skipped and the known one stays in the mask.
    EXPECT_EQ(h.FloorWallLayer, sc::LayerMask::Layer(layers::Ground));
    ASSERT_EQ(h.Traps.size(), 1u);
    EXPECT_EQ(h.Traps[0].prop, "Crate");
    // Box objects are numbered from 1, so the entry reported as boxes[0] is found as Box1.
    sc::GameObject* box = scene().Find("Maps/X/Geometry/Box1");
    ASSERT_NE(box, nullptr);
    // A box with an unknown layer is still built, on layer 0, so the map does not get a hole.
    EXPECT_EQ(box->layer, 0);
}

TEST_F(Maps, AMissingOrBrokenFileLeavesAnEmptyMapInItsPlace) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time from writing into each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("sc-maps-" + std::to_string(::getpid()));
    fs::create_directories(dir / "maps");
    // The copy must come before paths.data is changed, while DataDir still points to the shipped
    // files.
    fs::copy_file(fs::path(DataDir(rt)) / "maps" / "map0.json", dir / "maps" / "map0.json",
                  fs::copy_options::overwrite_existing);
    // Map 0 is good, map 4 is unreadable and the others do not exist, which covers the three ways
    // a load can go.
    std::ofstream(dir / "maps" / "map4.json") << "{ not json";
    rt.config().Set("paths.data", dir.string());
    Quiet();
    std::vector<LevelHolder*> maps = BuildMaps(scene(), Parent());
    // The maps are in memory by now. Removing the directory before the checks means that a failed
    // assertion does not leave it behind.
    fs::remove_all(dir);

    ASSERT_EQ(maps.size(), static_cast<size_t>(kMapCount));
    EXPECT_TRUE(rt.log().Contains("map4.json: not a JSON object", sc::LogLevel::Error));
    EXPECT_TRUE(rt.log().Contains("map7.json: cannot open", sc::LogLevel::Error));
    // Only the rooms are checked on the good map, because no templates are registered here and its
    // traps cannot be expected to stay.
    EXPECT_FALSE(maps[0]->Rooms.empty());
    for (int i = 1; i < kMapCount; ++i) {
        // An empty map takes its name from its file and keeps its slot, so the maps after it do
        // not slide to a lower index.
        EXPECT_EQ(maps[static_cast<size_t>(i)]->gameObject().name, "map" + std::to_string(i));
        EXPECT_TRUE(maps[static_cast<size_t>(i)]->Rooms.empty());
        EXPECT_TRUE(maps[static_cast<size_t>(i)]->Traps.empty());
    }
}

TEST_F(Maps, ShippedSpawnablesAreNetworkedAndSitOnTheirSurface) {
    rt.log().StartCapture();
    std::vector<std::string> paths = RegisterSpawnablesFrom(rt, DataDir(rt) + "/maps/spawnables.json");
    EXPECT_FALSE(rt.log().Contains("", sc::LogLevel::Warning));
    EXPECT_GE(paths.size(), 4u);
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        EXPECT_EQ(p.rfind("Spawnables/", 0), 0u);
        sc::GameObject* o = scene().Instantiate(p, {0, 10, 0});
        ASSERT_NE(o, nullptr);
        EXPECT_NE(o->GetComponent<sc::NetView>(), nullptr);
        auto colliders = o->GetComponentsInChildren<sc::Collider>();
        // Exactly one collider, and on the Props layer: the shipped maps place on Ground alone, so
        // props do not count as a surface to place on.
        ASSERT_EQ(colliders.size(), 1u);
        EXPECT_EQ(colliders[0]->gameObject().layer, layers::Props);
    }
    // Every prop the shipped maps name has a template.
    for (int i = 0; i < kMapCount; ++i) {
        // The files are only parsed here, as comparing names with the registered templates needs
        // no geometry.
        auto m = LoadMapFile(DataDir(rt) + "/maps/map" + std::to_string(i) + ".json", rt.log());
        ASSERT_TRUE(m);
        // Maps name a prop without the prefix under which its template is registered, so it is
        // added for the lookup.
        for (const LevelObject& r : m->traps) EXPECT_TRUE(rt.templates().Has("Spawnables/" + r.prop)) << r.prop;
    }
}

TEST_F(Maps, BadSpawnableEntriesAreSkipped) {
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("sc-spawnables-" + std::to_string(::getpid()) + ".json");
    // One good entry, one without height, one without a name and one with an unknown body; each of
    // the last three must be reported for its own field.
    std::ofstream(file) << R"({"spawnables": [
        {"name": "Good", "size": [1, 1, 1]},
        {"name": "Flat", "size": [1, 0, 1]},
        {"size": [1, 1, 1]},
        {"name": "Odd", "size": [1, 1, 1], "body": "floaty"}]})";
    rt.log().StartCapture();
    std::vector<std::string> paths = RegisterSpawnablesFrom(rt, file.string());
    fs::remove(file);
    // Odd stays in the list: an unknown body is reported but does not cost the entry, while a bad
    // size or lacking name does.
    EXPECT_EQ(paths, (std::vector<std::string>{"Spawnables/Good", "Spawnables/Odd"}));
    EXPECT_TRUE(Warned("spawnables[1].size"));
    EXPECT_TRUE(Warned("spawnables[2].name"));
    EXPECT_TRUE(Warned("spawnables[3].body"));
    // A skipped entry must not leave a template behind either, or a map could still name it.
    EXPECT_FALSE(rt.templates().Has("Spawnables/Flat"));
}

}  // namespace
}  // namespace game::content

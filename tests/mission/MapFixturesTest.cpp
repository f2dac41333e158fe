// The map format's authored places and its out-of-bounds volume: fixtures stand where the
// file puts them in the map's frame, the default volume lies under the rooms and reaches
// well past them, and bad entries are reported with file and field and left out.
#include <gtest/gtest.h>

#include "common/Layers.h"
#include "content/Content.h"
#include "content/Maps.h"
#include "mission/LevelHolder.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Scene.h"
#include "player/OutOfBoundTrigger.h"

namespace game::content {
namespace {

// Gives each test a fresh runtime whose layers and spawnable templates are set up before any map
// is built, with the log captured for Warned.
class MapPlaces : public ::testing::Test {
protected:
    sc::Runtime rt;
    sc::Scene& scene() { return rt.scene(); }

    void SetUp() override {
        // The empty sink keeps the expected warnings out of the test output, while the capture
        // still receives them.
        rt.log().SetSink({});
        rt.log().StartCapture();
        layers::Setup(scene());
        RegisterSpawnables(rt);
    }
    bool Warned(const std::string& text) { return rt.log().Contains(text, sc::LogLevel::Warning); }

    static MapData OneRoom() {
        MapData m;
        m.source = "test.json";
        m.name = "Yard";
        // The origin is away from zero so that a position left in the map's frame cannot pass for
        // a world position.
        m.origin = {100, 0, 50};
        // With the origin added, the room covers x 95 to 105 and z 47 to 53; the expected
        // positions below build on these walls.
        m.rooms.push_back(MapRoom{.name = "Hall", .center = {0, 0, 0}, .size = {10, 3, 6}, .doors = {"north"}});
        return m;
    }
    // Looks through direct children only and returns null when none has the name, so callers
    // assert before they use the result.
    static sc::GameObject* Child(LevelHolder& h, const std::string& name) {
        for (sc::Transform* c : h.transform().children())
            if (c->gameObject().name == name) return &c->gameObject();
        return nullptr;
    }
};

TEST_F(MapPlaces, AFixtureStandsAtItsPlaceInTheMapsFrameAsOneOfTheMapsViews) {
    MapData m = OneRoom();
    // The second entry names a prop without a template: it must be reported under its index, and
    // the first must still be built.
    m.fixtures = {{.prop = "BreakableWall", .position = {0, 0, 3.1f}, .facing = 90}, {.prop = "Nothing", .position = {}}};
    LevelHolder& h = BuildMap(scene(), scene().CreateObject("Maps"), m);
    EXPECT_TRUE(Warned("test.json: fixtures[1].prop: no template \"Spawnables/Nothing\""));
    sc::GameObject* wall = Child(h, "BreakableWall");
    ASSERT_NE(wall, nullptr);
    // Origin (100, 0, 50) plus position (0, 0, 3.1) gives (100, 0, 53.1), just at the room's north
    // wall.
    EXPECT_LT((wall->transform().position() - sc::Vec3(100, 0, 53.1f)).magnitude(), 1e-4f);
    // A facing of 90 degrees turns the forward direction from +z to +x.
    EXPECT_LT((wall->transform().forward() - sc::Vec3(1, 0, 0)).magnitude(), 1e-4f);
    auto* view = wall->GetComponent<sc::NetView>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->removableByHost) << "the host may remove its broken parts";
    // Hidden with its map.
    h.gameObject().SetActive(false);
    // The fixture hangs below the map object, so switching off the parent is enough.
    EXPECT_FALSE(wall->activeInHierarchy());
}

TEST_F(MapPlaces, TheDefaultOutOfBoundsVolumeLiesUnderTheRoomsAndReachesFarPastThem) {
    LevelHolder& h = BuildMap(scene(), scene().CreateObject("Maps"), OneRoom());
    sc::GameObject* oob = Child(h, "OutOfBounds");
    ASSERT_NE(oob, nullptr);
    ASSERT_NE(oob->GetComponent<OutOfBoundTrigger>(), nullptr);
    auto* box = oob->GetComponent<sc::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(oob->layer, layers::Sensor);
    // Adding the collider's centre to the position gives the world centre only while the volume is
    // neither rotated nor scaled.
    const sc::Vec3 c = oob->transform().position() + box->center, half = box->size * 0.5f;
    auto inside = [&](sc::Vec3 p) {
        return std::abs(p.x - c.x) <= half.x && std::abs(p.y - c.y) <= half.y && std::abs(p.z - c.z) <= half.z;
    };
    struct Case { sc::Vec3 at; bool in; const char* what; };
    // The far points are counted from the walls: 100 + 5 + 140 = 245 in x and 50 - 3 - 140 = -93
    // in z. The last two fix the upper limit, which must lie below y = -1.
    const Case cases[] = {
        {{100, -20, 50}, true, "under the room"},
        {{100 + 5 + 140, -20, 50}, true, "140 m past its east wall"},
        {{100, -20, 50 - 3 - 140}, true, "140 m past its south wall"},
        {{100, -1, 50}, false, "just under the floor: a player standing there has not fallen"},
        {{100, 1, 50}, false, "in the room"},
    };
    for (const Case& k : cases) EXPECT_EQ(inside(k.at), k.in) << k.what;
}

TEST_F(MapPlaces, BadFixturesAndVolumesAreReportedAndLeftOut) {
    struct Case { const char* json; const char* field; };
    // The last two cases show that size and centre are only accepted together: a bad size or a
    // lacking centre discards the volume.
    const Case cases[] = {
        {R"({"name": "X", "fixtures": [{"prop": "Window"}]})", "bad.json: fixtures[0].position"},
        {R"({"name": "X", "fixtures": [{"position": [0, 0, 0]}]})", "bad.json: fixtures[0].prop"},
        {R"({"name": "X", "outOfBounds": {"center": [0, -20, 0], "size": [10, -1, 10]}})", "bad.json: outOfBounds.size"},
        {R"({"name": "X", "outOfBounds": {"size": [10, 10, 10]}})", "bad.json: outOfBounds.center"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        rt.log().StartCapture();
        auto m = ParseMap(c.json, "bad.json", rt.log());
        // A bad entry costs only itself; the parser still returns a map.
        ASSERT_TRUE(m);
        EXPECT_TRUE(Warned(c.field));
        EXPECT_TRUE(m->fixtures.empty());
        // A zero size is how the map data says that no volume was given, so a rejected one must
        // not leave half its values behind.
        EXPECT_EQ(m->outOfBoundsSize, sc::Vec3()) << "the default volume stands in";
    }
}

}  // namespace
}  // namespace game::content

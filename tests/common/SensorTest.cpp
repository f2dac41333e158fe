/*
 * Runs DetectObstruction sensors inside a Runtime and checks which objects they list as bodies
 * enter, leave, change tag, die or are destroyed. The fixture builds a trigger-box sensor at the
 * default position and kinematic bodies to put in it. A test moves a body by writing its
 * localPosition and then calls Step, because count, Object and Obstruction are expected to follow
 * only once frames have run. The last test puts a DetectObsParent over two sensors and checks the
 * single answer it draws from them.
 */
#include <gtest/gtest.h>

#include "enemies/EnemyHealth.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"
#include "common/DetectObstruction.h"

namespace game {
namespace {

struct SensorFixture : ::testing::Test {
    sc::Runtime rt;
    sc::Scene& scene() { return rt.scene(); }

    // The tag is set while the batch is open, and the batch closes when this returns. The tag-rule
    // test reads detectObjectsUpdate straight after the call with no frame between, so the rules
    // must have been applied by then. The default size reaches 4 units from the centre in x and z,
    // and 2 in y.
    DetectObstruction& Sensor(const std::string& tag, sc::Vec3 size = {8, 4, 8}) {
        auto batch = scene().BeginBatch();
        sc::GameObject& o = scene().CreateObject("Sensor");
        auto& c = o.AddComponent<sc::BoxCollider>();
        c.size = size;
        c.isTrigger = true;
        auto& s = o.AddComponent<DetectObstruction>();
        s.ObjectTagName = tag;
        return s;
    }
    /// A kinematic body with one unit box, tagged `tag`.
    sc::GameObject& Thing(const std::string& tag, sc::Vec3 at, bool trigger = false) {
        auto batch = scene().BeginBatch();
        sc::GameObject& o = scene().CreateObject("Thing");
        o.SetTag(tag);
        o.transform().localPosition = at;
        o.AddComponent<sc::Rigidbody>().isKinematic = true;
        o.AddComponent<sc::BoxCollider>().isTrigger = trigger;
        return o;
    }
    // The pruning tests pass 1, where a change has to show in the very next frame.
    void Step(int frames = 2) { rt.Run(frames, 0.02f); }
};

TEST_F(SensorFixture, AnObjectWithTwoCollidersIsListedOnceAndLeavesWithEither) {
    auto& s = Sensor("");
    sc::GameObject& o = Thing("Untagged", {0, 0, 0});
    {
        auto batch = scene().BeginBatch();
        o.AddComponent<sc::BoxCollider>().center = {0, 1, 0};
    }
    Step();
    EXPECT_EQ(s.count, 1.0f);
    EXPECT_EQ(s.Object.size(), 1u);
    EXPECT_TRUE(s.Obstruction);

    // One of the two shapes leaves while the other stays: the object is removed.
    o.transform().localPosition = {3.0f, 0, 0};
    auto& far = *o.GetComponents<sc::BoxCollider>()[1];
    // With the object at x = 3 its first unit box spans 2.5 to 3.5, inside the sensor's edge at 4.
    // This centre puts the second box at x = 8, spanning 7.5 to 8.5, fully outside.
    far.center = {5.0f, 0, 0};
    Step();
    EXPECT_EQ(s.count, 0.0f);
    EXPECT_FALSE(s.Obstruction);
}

TEST_F(SensorFixture, TriggersAreIgnoredOnEntryButTheirExitStillRemoves) {
    auto& s = Sensor("");
    // Starts outside, so that the entry comes later with both colliders in place.
    sc::GameObject& o = Thing("Untagged", {20, 0, 0});
    {
        auto batch = scene().BeginBatch();
        o.AddComponent<sc::BoxCollider>().isTrigger = true;  // a second, trigger collider
    }
    Thing("Untagged", {0, 0, 0}, /*trigger=*/true);
    Step();
    EXPECT_EQ(s.count, 0.0f);  // the lone trigger body was not listed

    o.transform().localPosition = {0, 0, 0};
    Step();
    EXPECT_EQ(s.count, 1.0f);  // listed through its solid collider
    // Index 0 is the solid collider that Thing added. If exits skipped triggers the way entries
    // do, the object would stay listed after it left.
    o.GetComponents<sc::BoxCollider>()[0]->isTrigger = true;  // both shapes now triggers...
    o.transform().localPosition = {20, 0, 0};                  // ...and leaving
    Step();
    EXPECT_EQ(s.count, 0.0f);
}

TEST_F(SensorFixture, TagRulesSwitchPruningOnAndDropStaleEntriesNextFrame) {
    auto& players = Sensor("Player");
    auto& enemies = Sensor("enemy");
    auto& walls = Sensor("Wall");
    EXPECT_TRUE(players.detectObjectsUpdate && players.DetectPlayer);
    EXPECT_TRUE(enemies.detectObjectsUpdate && enemies.DetectEnemy);
    EXPECT_FALSE(walls.detectObjectsUpdate);  // only on a player

    // The three sensors share one place and size, so both bodies stand inside all of them and the
    // tag decides which sensor lists which body.
    sc::GameObject& body = Thing("Player", {0, 0, 0});
    sc::GameObject& guard = Thing("enemy", {1, 0, 1});
    EnemyHealth* health;
    {
        auto batch = scene().BeginBatch();
        health = &guard.AddComponent<EnemyHealth>();
    }
    Step();
    EXPECT_EQ(players.count, 1.0f);
    EXPECT_EQ(enemies.count, 1.0f);

    body.SetTag("DownedPlayer");  // goes down inside the sensor
    health->Dead = true;
    // The entries go stale in different ways: the body's tag no longer matches, while the guard
    // keeps its tag and is dead. One frame has to drop both.
    Step(1);
    EXPECT_EQ(players.count, 0.0f);
    EXPECT_EQ(enemies.count, 0.0f);
    body.SetTag("Player");  // revived inside: not listed again until it leaves and re-enters
    Step();
    EXPECT_EQ(players.count, 0.0f);
    body.transform().localPosition = {30, 0, 0};
    Step();
    body.transform().localPosition = {0, 0, 0};
    Step();
    EXPECT_EQ(players.count, 1.0f);
}

TEST_F(SensorFixture, NeighbouringStaleEntriesGoInTheSameFrame) {
    auto& s = Sensor("Player");
    sc::GameObject& a = Thing("Player", {-1, 0, 0});
    sc::GameObject& b = Thing("Player", {0, 0, 0});
    Thing("Player", {1, 0, 0});
    Step();
    ASSERT_EQ(s.count, 3.0f);
    scene().Destroy(a);  // destroyed objects inside a sensor send no exit
    b.SetActive(false);
    // A forward walk that removes an entry and then steps on would skip the one after it, and
    // could leave a stale neighbour for the next frame.
    Step(1);
    EXPECT_EQ(s.count, 1.0f);
    EXPECT_EQ(s.Object.size(), 1u);
    EXPECT_TRUE(s.Obstruction);
}

TEST_F(SensorFixture, WithoutPruningADestroyedObjectStaysListed) {
    auto& s = Sensor("");
    sc::GameObject& a = Thing("Untagged", {0, 0, 0});
    Step();
    scene().Destroy(a);
    Step();
    EXPECT_EQ(s.count, 1.0f);
    EXPECT_TRUE(s.Obstruction);
    // Count and Obstruction can outlive the object, so a caller has to check First() for null even
    // while the sensor reports something.
    EXPECT_EQ(s.First(), nullptr);  // the id no longer resolves
}

TEST_F(SensorFixture, CheckPVKeepsTheLastIdentityEvenOfUnlistedObjects) {
    auto& s = Sensor("Minicam");
    s.CheckPV = true;
    sc::GameObject& listed = Thing("Minicam", {40, 0, 0});
    sc::GameObject& other = Thing("Untagged", {50, 0, 0});
    // Both objects wait outside until they have a NetView, so it is there to be found when they
    // enter.
    for (sc::GameObject* o : {&listed, &other}) {
        auto batch = scene().BeginBatch();
        o->AddComponent<sc::NetView>();
    }
    listed.transform().localPosition = {0, 0, 0};
    Step();
    EXPECT_EQ(s.PV, listed.GetComponent<sc::NetView>());
    other.transform().localPosition = {1, 0, 0};
    Step();
    // The second object's tag does not match, yet PV moves to it. PV therefore need not belong to
    // an object in the list.
    EXPECT_EQ(s.PV, other.GetComponent<sc::NetView>());
    EXPECT_EQ(s.count, 1.0f);
}

TEST_F(SensorFixture, TheParentReportsTheFirstReportingSensorInOrder) {
    auto& a = Sensor("Player", {2, 2, 2});
    auto& b = Sensor("enemy", {2, 2, 2});
    // Only the second sensor's tag matches the guard, so the parent has to pass over an empty obs1
    // to reach obs2.
    sc::GameObject& guard = Thing("enemy", {0, 0, 0});
    auto& merge = scene().CreateObject("Vision").AddComponent<DetectObsParent>();
    merge.obs1 = &a;
    merge.obs2 = &b;
    Step();
    EXPECT_TRUE(merge.Obstruction);
    EXPECT_EQ(merge.Object, &guard);
    guard.transform().localPosition = {30, 0, 0};
    Step();
    EXPECT_FALSE(merge.Obstruction);
    EXPECT_EQ(merge.Object, nullptr);
}

}  // namespace
}  // namespace game

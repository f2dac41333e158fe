/*
 * Checks which enter and exit notices trigger volumes send as colliders move, change layer, get
 * switched off or are destroyed. A test builds a small scene with the fixture's helpers, changes
 * it, runs a step, and compares the strings that Recorder components have gathered. Those lists
 * are never cleared, so later expectations repeat the earlier entries. Changes made between steps
 * show up as notices from the next step on, which is why a Step stands between a change and its
 * check.
 */
#include "PhysicsFixture.h"

namespace sc::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using TriggerTest = PhysicsFixture;

TEST_F(TriggerTest, StaticTriggerNoticesAStaticColliderMovedInAndOut) {
    GameObject& zone = TriggerBox("zone", {}, {2, 2, 2});
    GameObject& crate = StaticBox("crate", {10, 0, 0});
    // The zone already has a Recorder from TriggerBox; the crate needs its own to show that the
    // non-trigger side is told as well.
    crate.AddComponent<Recorder>();
    Step();
    // An empty list while the crate is 10 m away proves that the later entry comes from the move.
    EXPECT_THAT(zone.GetComponent<Recorder>()->events, IsEmpty());

    crate.transform().SetPosition({0.5f, 0, 0});
    Step();
    EXPECT_THAT(zone.GetComponent<Recorder>()->events, ElementsAre("enter crate"));
    EXPECT_THAT(crate.GetComponent<Recorder>()->events, ElementsAre("enter zone")) << "both sides are told";

    // Notices mark a change of overlap, so five more steps with nothing moving must add nothing.
    Step(5);
    EXPECT_EQ(zone.GetComponent<Recorder>()->events.size(), 1u) << "no repeats while inside";

    crate.transform().SetPosition({10, 0, 0});
    Step();
    EXPECT_THAT(zone.GetComponent<Recorder>()->events, ElementsAre("enter crate", "exit crate"));
    EXPECT_THAT(crate.GetComponent<Recorder>()->events, ElementsAre("enter zone", "exit zone"));
}

// The notice names the object that holds the collider, not the body above it, so each child of a
// compound body is tracked on its own. The zone reaches from x = -1 to 1.
TEST_F(TriggerTest, CompoundChildrenEnterAndLeaveOneByOne) {
    GameObject& zone = TriggerBox("zone", {}, {2, 2, 2});
    GameObject& body = Object("body", {-10, 0, 0});
    // Without gravity the body stays at y = 0 and only the SetPosition calls decide what overlaps.
    body.AddComponent<Rigidbody>().useGravity = false;
    GameObject& front = Object("front", {}, &body.transform());
    front.transform().localPosition = {1.5f, 0, 0};
    Box(front, {0.5f, 0.5f, 0.5f});
    GameObject& back = Object("back", {}, &body.transform());
    back.transform().localPosition = {-1.5f, 0, 0};
    Box(back, {0.5f, 0.5f, 0.5f});
    auto& events = zone.GetComponent<Recorder>()->events;

    body.transform().SetPosition({-2, 0, 0});  // front at -0.5: inside; back at -3.5: outside
    Step();
    EXPECT_THAT(events, ElementsAre("enter front"));
    body.transform().SetPosition({0, 0, 0});  // front at 1.5, back at -1.5: both out of a 2 m box
    Step();
    EXPECT_THAT(events, ElementsAre("enter front", "exit front"));
    body.transform().SetPosition({2, 0, 0});  // back at 0.5: inside
    Step();
    EXPECT_THAT(events, ElementsAre("enter front", "exit front", "enter back"));
    // A child's collider finds the Rigidbody on its parent, which is what makes the two boxes one
    // compound.
    EXPECT_EQ(front.GetComponent<BoxCollider>()->attachedRigidbody(), body.GetComponent<Rigidbody>());
}

// Overlap is kept per collider, not per object. Both colliders report the same object name, so two
// equal strings stand for two different entries.
TEST_F(TriggerTest, TwoCollidersOfOneObjectAreNoticedSeparately) {
    GameObject& zone = TriggerBox("zone", {}, {2, 2, 2});
    GameObject& crate = StaticBox("crate", {10, 0, 0});
    auto& sphere = crate.AddComponent<SphereCollider>();
    // The centre is local, so the sphere stays 2 m to the right of wherever the crate goes.
    sphere.center = {2, 0, 0};
    sphere.radius = 0.4f;
    auto& events = zone.GetComponent<Recorder>()->events;

    crate.transform().SetPosition({0, 0, 0});  // box inside, sphere at x = 2 outside
    Step();
    EXPECT_THAT(events, ElementsAre("enter crate"));
    // The box has not left, so there is no exit; the second "enter crate" belongs to the sphere.
    crate.transform().SetPosition({-1.5f, 0, 0});  // box at -1.5 still touches; sphere at 0.5 inside
    Step();
    EXPECT_THAT(events, ElementsAre("enter crate", "enter crate"));
    // The sphere now reaches from -2.4 to -1.6, short of the zone's edge at -1.
    crate.transform().SetPosition({-4, 0, 0});  // sphere at -2: just out, box out
    Step();
    EXPECT_EQ(zone.GetComponent<Recorder>()->Count("exit crate"), 2);
}

// The zone fills y = 4.5 to 5.5. With 0.02 s steps, 60 steps last 1.2 s, a fall of about 7 m from
// y = 8, so the ball is well below the zone at the end. It enters at roughly 6.6 m/s, or 0.13 m a
// step, too slow to skip the 1 m thick zone.
TEST_F(TriggerTest, DynamicBodyFallingThroughATriggerEntersAndLeaves) {
    GameObject& zone = TriggerBox("zone", {0, 5, 0}, {4, 1, 4});
    Ball("ball", {0, 8, 0}, 0.25f);
    Step(60);
    EXPECT_THAT(zone.GetComponent<Recorder>()->events, ElementsAre("enter ball", "exit ball"));
}

// Ways for an overlap to end without any motion. The last one removes the zone instead of the
// crate.
enum class Leave { Destroy, Deactivate, DisableCollider, DestroyTrigger };

TEST_F(TriggerTest, ColliderThatLeavesTheWorldInsideATriggerSendsNoExit) {
    const std::pair<const char*, Leave> cases[] = {
        {"destroyed", Leave::Destroy},
        {"deactivated", Leave::Deactivate},
        {"collider disabled", Leave::DisableCollider},
        {"trigger destroyed", Leave::DestroyTrigger},
    };
    // Cases sit 10 m apart in z, so objects surviving one case cannot touch the 2 m zone of the
    // next.
    float z = 0;
    for (auto [name, how] : cases) {
        SCOPED_TRACE(name);
        GameObject& zone = TriggerBox("zone", {0, 0, z}, {2, 2, 2});
        GameObject& crate = StaticBox("crate", {0, 0, z});
        Recorder& crateRec = crate.AddComponent<Recorder>();
        z += 10;
        Step();
        Recorder& zoneRec = *zone.GetComponent<Recorder>();
        ASSERT_THAT(zoneRec.events, ElementsAre("enter crate"));
        switch (how) {
            case Leave::Destroy: scene().Destroy(crate); break;
            case Leave::Deactivate: crate.SetActive(false); break;
            case Leave::DisableCollider: crate.GetComponent<BoxCollider>()->SetEnabled(false); break;
            case Leave::DestroyTrigger: scene().Destroy(zone); break;
        }
        Step(3);
        // A destroyed object takes its Recorder with it, so the reference to it must not be read
        // in that case. The same goes for the crate below.
        if (how != Leave::DestroyTrigger) {
            EXPECT_THAT(zoneRec.events, ElementsAre("enter crate"));
        }
        if (how != Leave::Destroy) {
            EXPECT_THAT(crateRec.events, ElementsAre("enter zone"));
        }
        // Deactivation forgot the old overlap, so coming back in the same place counts as entering
        // again.
        if (how == Leave::Deactivate) {
            crate.SetActive(true);
            Step();
            EXPECT_THAT(zoneRec.events, ElementsAre("enter crate", "enter crate")) << "back in: a new entry";
        }
    }
}

TEST_F(TriggerTest, TriggerIgnoresTheCollidersOfItsOwnBody) {
    GameObject& floor = StaticBox("floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& player = Object("player", {0, 1, 0});
    player.AddComponent<CapsuleCollider>();
    // Frozen rotation keeps the capsule upright and the feet sensor beneath it.
    player.AddComponent<Rigidbody>().constraints = RigidbodyConstraints::FreezeRotation;
    GameObject& feet = Object("feet", {}, &player.transform());
    // With the player at y = 1 the sensor is centred at y = 0, exactly the floor's top face, and
    // also overlaps the capsule.
    feet.transform().localPosition = {0, -1, 0};
    Box(feet, {0.4f, 0.4f, 0.4f}, true);
    Recorder& rec = feet.AddComponent<Recorder>();
    Step(30);
    EXPECT_THAT(rec.events, ElementsAre("enter floor")) << "the capsule it overlaps is its own body's";
    EXPECT_EQ(floor.GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
}

// Zone a ends at x = 1 and b begins at 0.5, so they overlap from the start, while k waits 20 m
// away until it is moved.
TEST_F(TriggerTest, TriggersNoticeEachOtherAndKinematicBodies) {
    GameObject& a = TriggerBox("a", {}, {2, 2, 2});
    GameObject& b = TriggerBox("b", {1.5f, 0, 0}, {2, 2, 2});
    GameObject& k = Object("k", {0, 0, 20});
    Box(k);
    k.AddComponent<Rigidbody>().isKinematic = true;
    Step();
    EXPECT_THAT(a.GetComponent<Recorder>()->events, ElementsAre("enter b"));
    EXPECT_THAT(b.GetComponent<Recorder>()->events, ElementsAre("enter a"));
    k.transform().SetPosition({0, 0, 0});
    Step();
    EXPECT_THAT(a.GetComponent<Recorder>()->events, ElementsAre("enter b", "enter k"));
}

TEST_F(TriggerTest, LayerMatrixFiltersTriggerPairsAndRefiltersWhenChanged) {
    PhysicsSettings& s = world().settings();
    s.SetLayerName(8, "Sensor");
    s.SetLayerName(9, "Prop");
    s.IgnoreLayerCollision(8, 9);
    GameObject& zone = TriggerBox("zone", {}, {2, 2, 2});
    zone.layer = 8;
    StaticBox("crate", {}, Vec3::one(), 9);
    StaticBox("wall", {0.5f, 0, 0}, Vec3::one(), 0);
    Step(2);
    auto& events = zone.GetComponent<Recorder>()->events;
    EXPECT_THAT(events, ElementsAre("enter wall"));
    // Nothing moves here: the crate was overlapping all along, and only the changed matrix lets
    // its entry through.
    s.IgnoreLayerCollision(8, 9, false);
    Step();
    EXPECT_THAT(events, ElementsAre("enter wall", "enter crate"));
    // Filtering out a pair that still overlaps does send an exit, unlike removing the collider
    // from the world.
    s.IgnoreLayerCollision(9, 8);  // symmetric: the same pair
    Step();
    EXPECT_THAT(events, ElementsAre("enter wall", "enter crate", "exit crate"));
}

// One side's exclusion is enough to drop a pair: the zone does not exclude layer 4, yet it gets no
// notice of the other trigger.
TEST_F(TriggerTest, ATriggerLeavesOutTheLayersItExcludesAndIsLeftOutByThem) {
    GameObject& zone = TriggerBox("zone", {}, {2, 2, 2});
    StaticBox("crate", {}, Vec3::one(), 3);
    StaticBox("wall", {0.5f, 0, 0}, Vec3::one(), 0);
    GameObject& other = TriggerBox("other", {1.8f, 0, 0}, {2, 2, 2});  // meets the zone and the wall
    other.layer = 4;
    zone.GetComponent<Collider>()->excludeLayers = LayerMask::Layer(3);
    other.GetComponent<Collider>()->excludeLayers = LayerMask::Layer(0);  // the zone's layer
    Step();
    auto& events = zone.GetComponent<Recorder>()->events;
    EXPECT_THAT(events, ElementsAre("enter wall"));
    EXPECT_THAT(other.GetComponent<Recorder>()->events, IsEmpty());
    // An empty mask excludes nothing, so the crate, inside since the start, now enters. The other
    // trigger still excludes layer 0 and stays unnoticed.
    zone.GetComponent<Collider>()->excludeLayers = {};
    Step();
    EXPECT_THAT(events, ElementsAre("enter wall", "enter crate"));
}

TEST_F(TriggerTest, ObjectLayerChangeTakesEffectAtTheNextStep) {
    world().settings().IgnoreLayerCollision(0, 3);
    GameObject& zone = TriggerBox("zone", {}, {2, 2, 2});
    GameObject& crate = StaticBox("crate", {}, Vec3::one(), 3);
    Step();
    auto& events = zone.GetComponent<Recorder>()->events;
    EXPECT_THAT(events, IsEmpty());
    // The crate stays where it is; the next step has to pick up the new layer by itself.
    crate.layer = 0;
    Step();
    EXPECT_THAT(events, ElementsAre("enter crate"));
}

TEST_F(TriggerTest, InactiveAndDisabledComponentsGetNoNotice) {
    GameObject& zone = TriggerBox("zone", {}, {2, 2, 2});
    // This is the zone's second Recorder. GetComponent returns the first one, which stays enabled
    // and serves as the control.
    Recorder& off = zone.AddComponent<Recorder>();
    off.SetEnabled(false);
    StaticBox("crate", {});
    Step();
    EXPECT_THAT(zone.GetComponent<Recorder>()->events, ElementsAre("enter crate"));
    EXPECT_THAT(off.events, IsEmpty());
}

// A handler that deactivates the other side: the second side is not told, and no exit
// follows later.
class Deactivator : public Component {
    SC_COMPONENT(Deactivator)
public:
    void OnTriggerEnter(Collider& other) override { other.gameObject().SetActive(false); }
};

TEST_F(TriggerTest, HandlerMayDeactivateTheOtherSideSafely) {
    GameObject& zone = TriggerBox("zone", {}, {2, 2, 2});
    zone.AddComponent<Deactivator>();
    GameObject& crate = StaticBox("crate", {});
    Recorder& crateRec = crate.AddComponent<Recorder>();
    // The extra steps would reveal a late exit or a repeated entry.
    Step(3);
    EXPECT_FALSE(crate.activeSelf());
    EXPECT_THAT(crateRec.events, IsEmpty());
    EXPECT_THAT(zone.GetComponent<Recorder>()->events, ElementsAre("enter crate"));
}

}  // namespace
}  // namespace sc::test

namespace sc::test {

// Destroy is deferred to the end of the frame, but a destroyed collider leaves the
// notices at once: no exit for it, and nothing from it to others in later steps.
TEST_F(PhysicsFixture, ADestroyedColliderSendsNothingInTheRestOfItsFrame) {
    // Destroys whatever it touches from inside the notice, while the same step still has another
    // crate's entry to deliver.
    struct Collector : Component {
        int collected = 0;
        void OnTriggerEnter(Collider& other) override {
            ++collected;
            scene().Destroy(other.gameObject());  // the pickup goes on its first touch
        }
    };
    // Two crates enter one pickup in the same step: it is collected once.
    TriggerBox("pickup", {0, 0, 0}, {2, 2, 2});
    for (const char* name : {"crateA", "crateB"}) {
        GameObject& crate = Object(name, {30, 0, 0});
        Box(crate);
        crate.AddComponent<Rigidbody>().isKinematic = true;
        crate.AddComponent<Collector>();
    }
    Step();
    // Both crates move before the same step, so both overlaps with the pickup begin together.
    for (const char* name : {"crateA", "crateB"}) scene().Find(name)->transform().SetPosition({0, 0, 0});
    int collected = 0;
    // Run completes a whole frame, so the deferred Destroy has taken effect when the pickup is
    // looked up below.
    runtime.Run(1, kStep);
    for (auto* c : scene().FindObjectsOfType<Collector>()) collected += c->collected;
    EXPECT_EQ(collected, 1);
    EXPECT_EQ(scene().Find("pickup"), nullptr);

    // A ball destroyed while leaving a zone sends no exit.
    GameObject& zone = TriggerBox("zone", {0, 10, 0}, {2, 2, 2});
    Rigidbody& ball = Ball("ball", {0, 10, 0}, 0.5f, false);
    Step();
    ASSERT_EQ(zone.GetComponent<Recorder>()->Count("enter ball"), 1);
    // 200 m/s covers 4 m in a 0.02 s step, more than the 1.5 m (half the zone plus the ball's
    // radius) needed to get clear.
    ball.SetVelocity({0, 0, 200});  // out of the zone within the next step
    scene().Destroy(ball.gameObject());
    Step();
    EXPECT_EQ(zone.GetComponent<Recorder>()->Count("exit ball"), 0);
}

}  // namespace sc::test

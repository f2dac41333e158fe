/*
 * Checks that colliders and the physics world agree on shape, pose, layer, trigger flag and owning
 * body, and on which colliders exist at all. The tests build objects with the fixture's helpers,
 * change a field or a transform, and then cast a ray straight down: the height of the hit, or the
 * miss, tells what the world really holds. Moves of settled static colliders are followed by a
 * Step before the ray, because the world takes them over during the step. The tests of fields set
 * by name use the same probes to show that such a write counts like an assignment.
 */
#include <limits>

#include "PhysicsFixture.h"

namespace sc::test {
namespace {

using ::testing::ElementsAre;

using ColliderTest = PhysicsFixture;

// Height of the first solid surface below (x, 20, z).
float SurfaceBelow(PhysicsWorld& w, float x, float z) {
    // The ray starts at y = 20, so shapes must lie below that. A miss returns a height far from
    // what the tests expect and so fails the comparison.
    RaycastHit hit;
    return w.Raycast({x, 20, z}, {0, -1, 0}, hit) ? hit.point.y : -1000;
}

TEST_F(ColliderTest, ShapesTakeTheObjectsScale) {
    struct Case {
        const char* name;
        Vec3 scale;
        float expectedTop;  // top of the shape at its object's origin (0, 0, z)
    };
    // A sphere takes the largest axis: 0.5 * 3 = 1.5. A capsule's height follows y, 2 * 2 / 2 = 2.
    // In the last case the height shrinks to 0.2 while the radius grows to 1.5, so only a ball of
    // that radius is left and its top is at 1.5.
    const Case cases[] = {
        {"box, uniform", {2, 2, 2}, 1.0f},
        {"box, tall", {1, 4, 1}, 2.0f},
        {"sphere, largest axis", {1, 0.5f, 3}, 1.5f},
        {"capsule, height by y", {1, 2, 1}, 2.0f},
        {"capsule, radius by x and z", {3, 0.1f, 1}, 1.5f},
    };
    float z = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each shape stands 20 further along z, out of reach of the rays meant for the others.
        GameObject& o = Object(c.name, {0, 0, z += 20});
        o.transform().localScale = c.scale;
        std::string name = c.name;
        // The first word of the case's name picks the collider, so a new case has to begin with
        // box, sphere or capsule.
        if (name.rfind("box", 0) == 0) Box(o);
        if (name.rfind("sphere", 0) == 0) o.AddComponent<SphereCollider>();
        if (name.rfind("capsule", 0) == 0) o.AddComponent<CapsuleCollider>();  // r 0.5, h 2
        EXPECT_NEAR(SurfaceBelow(world(), 0, z), c.expectedTop, 2e-3f);
    }
}

TEST_F(ColliderTest, CenterOffsetsTheShapeInTheObjectsFrame) {
    GameObject& o = Object("o", {3, 0, 0});
    o.transform().SetRotation(Quat::Euler(0, 0, 90));  // local +x points up
    o.transform().localScale = {2, 2, 2};
    auto& s = o.AddComponent<SphereCollider>();
    // Set after the collider was added and read without a Step, so the ray itself has to see the
    // new values. The centre (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and moved to
    // (3, 2, 0).
    s.center = {1, 0, 0};
    s.radius = 0.25f;
    EXPECT_NEAR(SurfaceBelow(world(), 3, 0), 2.5f, 2e-3f);  // centre at y = 2, radius 0.5
}

TEST_F(ColliderTest, CapsuleRegrowsItsHeightAndLiftsItsBody) {
    StaticBox("floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& player = Object("player", {0, 0.3f, 0});
    auto& capsule = player.AddComponent<CapsuleCollider>();
    capsule.center = {0, 1, 0};
    capsule.radius = 0.25f;
    // Twice the radius, so the crouched capsule is a ball around y = 1, reaching from 0.75 to 1.25
    // above the origin. That is where both numbers checked below come from.
    capsule.height = 0.5f;
    auto& rb = player.AddComponent<Rigidbody>();
    // Without this the capsule could tip over while it grows, and the heights would mean nothing.
    rb.constraints = RigidbodyConstraints::FreezeRotation;
    Step(60);
    // Crouched: the capsule's bottom (0.75 above the origin) rests on the floor.
    EXPECT_NEAR(rb.position().y, -0.75f, 0.02f);
    EXPECT_NEAR(SurfaceBelow(world(), 0, 0), rb.position().y + 1.25f, 0.02f);

    for (int i = 0; i < 30; ++i) {  // regrow at 5 m/s, as the player does
        // From 0.5 to 2 at 5 m/s takes 0.3 s, after which the minimum holds the height. The
        // capsule grows at both ends of its fixed centre, so its lower end presses into the floor
        // and the body has to be pushed up by 0.75.
        capsule.height = std::min(capsule.height + 5 * kStep, 2.0f);
        Step();
    }
    Step(60);
    EXPECT_NEAR(rb.position().y, 0, 0.02f) << "standing: the bottom is at the origin";
    EXPECT_NEAR(SurfaceBelow(world(), 0, 0), 2, 0.02f);
}

TEST_F(ColliderTest, TriggerFlagCanChangeAtRunTime) {
    StaticBox("floor", {0, -0.5f, 0}, {10, 1, 10});
    Rigidbody& ball = Ball("ball", {0, 0.5f, 0});
    Step(10);
    EXPECT_NEAR(ball.position().y, 0.5f, 0.02f);
    // The ball already rests on the floor, so the change has to end an existing contact and not
    // just prevent new ones.
    scene().Find("floor")->GetComponent<BoxCollider>()->isTrigger = true;
    Step(30);
    EXPECT_LT(ball.position().y, 0) << "it falls through a trigger";
    EXPECT_FALSE(world().Raycast({0, 5, 0}, {0, -1, 0}, 4.0f)) << "rays skip it now";
}

TEST_F(ColliderTest, ColliderJoinsABodyAddedLaterAndLeavesWhenReparented) {
    GameObject& crate = StaticBox("crate", {0, 5, 0});
    GameObject& holder = Object("holder", {20, 5, 0});
    // Without gravity the holder stays at y = 5, which the last height check relies on.
    holder.AddComponent<Rigidbody>().useGravity = false;
    Step();
    EXPECT_EQ(crate.GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);

    Rigidbody& rb = crate.AddComponent<Rigidbody>();
    EXPECT_EQ(crate.GetComponent<BoxCollider>()->attachedRigidbody(), &rb);
    Step(10);
    EXPECT_LT(crate.transform().position().y, 5) << "now it falls";

    // With the crate's own body disabled, the collider has to look further up its parents and
    // finds the holder's.
    crate.GetComponent<Rigidbody>()->SetEnabled(false);
    crate.transform().SetParent(&holder.transform());
    // Puts the crate exactly on the holder at (20, 5, 0), so the top of the unit box is at 5.5.
    crate.transform().localPosition = {0, 0, 0};
    Step();
    EXPECT_EQ(crate.GetComponent<BoxCollider>()->attachedRigidbody(), holder.GetComponent<Rigidbody>());
    RaycastHit hit;
    ASSERT_TRUE(world().Raycast({20, 20, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.rigidbody, holder.GetComponent<Rigidbody>());
    EXPECT_NEAR(hit.point.y, 5.5f, 1e-3f);
}

TEST_F(ColliderTest, DisabledColliderIsOutOfTheWorld) {
    GameObject& crate = StaticBox("crate", {});
    auto* box = crate.GetComponent<BoxCollider>();
    EXPECT_EQ(world().colliderCount(), 1);
    box->SetEnabled(false);
    // No Step comes between the switch and the checks: enabling and disabling take effect at once.
    EXPECT_EQ(world().colliderCount(), 0);
    EXPECT_FALSE(world().Raycast({0, 5, 0}, {0, -1, 0}));
    box->SetEnabled(true);
    EXPECT_TRUE(world().Raycast({0, 5, 0}, {0, -1, 0}));
}

TEST_F(ColliderTest, SecondRigidbodyOnAnObjectIsRefused) {
    // The empty sink keeps the expected warning out of the test's output, while the capture still
    // records it for Contains.
    runtime.log().SetSink([](LogLevel, std::string_view) {});
    runtime.log().StartCapture();
    GameObject& o = Object("o");
    o.AddComponent<Rigidbody>();
    o.AddComponent<Rigidbody>();
    // The second component gets no body of its own, so the world still counts one.
    EXPECT_EQ(world().bodyCount(), 1);
    EXPECT_TRUE(runtime.log().Contains("already has a Rigidbody", LogLevel::Warning));
}

TEST_F(ColliderTest, NonFinitePoseIsRefusedAndTheLastOneKept) {
    runtime.log().SetSink([](LogLevel, std::string_view) {});
    runtime.log().StartCapture();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GameObject& wall = StaticBox("wall", {0, 0, 0});
    Rigidbody& ball = Ball("ball", {10, 5, 0}, 0.5f, false);
    Step();
    // One bad coordinate is enough to refuse the whole position. The wall is static and the ball
    // has a body, so both ways of taking a pose are covered.
    wall.transform().SetPosition({nan, 0, 0});
    ball.transform().SetPosition({10, nan, 0});
    ball.SetVelocity({0, nan, 0});
    Step(3);
    EXPECT_TRUE(runtime.log().Contains("non-finite position", LogLevel::Warning));
    EXPECT_TRUE(runtime.log().Contains("non-finite velocity", LogLevel::Warning));
    EXPECT_TRUE(world().Raycast({0, 5, 0}, {0, -1, 0})) << "the wall stays where it was";
    EXPECT_TRUE(world().Raycast({10, 10, 0}, {0, -1, 0})) << "so does the ball";

    // A refusal must not stick to the collider: the next finite position is used as usual.
    wall.transform().SetPosition({0, 0, 3});
    Step();
    EXPECT_TRUE(world().Raycast({0, 5, 3}, {0, -1, 0})) << "a good pose is taken again";
}

TEST_F(ColliderTest, FieldsAreReachableByName) {
    GameObject& o = Object("o");
    auto& capsule = o.AddComponent<CapsuleCollider>();
    // An unknown name gives a null pointer, so both results are checked before they are used.
    const FieldInfo* h = capsule.type().FindField("height");
    const FieldInfo* trig = capsule.type().FindField("isTrigger");
    ASSERT_TRUE(h && trig);
    EXPECT_TRUE(h->set(capsule, "1.5"));
    EXPECT_TRUE(trig->set(capsule, "true"));
    EXPECT_FLOAT_EQ(capsule.height, 1.5f);
    EXPECT_TRUE(capsule.isTrigger);
    auto& rb = o.AddComponent<Rigidbody>();
    ASSERT_TRUE(rb.type().FindField("velocity"));
    // The text becomes the vector (1, 2, 3) and is read back through velocity(), so setting by
    // name reaches the value the body reports.
    EXPECT_TRUE(rb.type().FindField("velocity")->set(rb, "1 2 3"));
    EXPECT_EQ(rb.velocity(), Vec3(1, 2, 3));
}

// A value set by name on a settled static collider reaches the world like an assignment.
TEST_F(ColliderTest, AFieldSetByNameOnAStaticColliderTakesEffectAtTheNextStep) {
    GameObject& wall = StaticBox("wall", {});
    BoxCollider& box = *wall.GetComponent<BoxCollider>();
    // Settles the wall first, so that the write by name alone must make the next step look at it
    // again.
    Step();
    ASSERT_FALSE(world().Raycast({3, 10, 0}, {0, -1, 0}, 20.0f));
    // A unit box ends at x = 0.5 and the ray at x = 3 misses it; with a width of 8 it reaches to
    // 4.
    ASSERT_TRUE(box.type().FindField("size")->set(box, "8 1 1"));
    Step();
    EXPECT_TRUE(world().Raycast({3, 10, 0}, {0, -1, 0}, 20.0f));
}

// Values outside what the physics means are refused by name, and the field keeps its value.
TEST_F(ColliderTest, PhysicsFieldsRefuseValuesOutsideTheirRanges) {
    GameObject& o = Object("o");
    Component* box = &o.AddComponent<BoxCollider>();
    // On an object of its own, so this object's box and body have no part in the capsule's cases.
    Component* capsule = &Object("c").AddComponent<CapsuleCollider>();
    Component* body = &o.AddComponent<Rigidbody>();
    Component* joint = &o.AddComponent<SpringJoint>();
    // The texts are well-formed numbers and fail by their value. In "1 -1 1" and "0 1e6 0" a
    // single component is out of range, and that refuses the whole vector.
    const struct {
        Component* c;
        const char* field;
        const char* bad;
    } cases[] = {
        {box, "size", "1 -1 1"},       {box, "friction", "-0.5"},     {box, "bounciness", "2"},
        {capsule, "radius", "-1"},     {capsule, "height", "5000"},   {body, "mass", "0"},
        {body, "drag", "-1"},          {body, "constraints", "512"},  {body, "velocity", "0 1e6 0"},
        {joint, "spring", "-10"},      {joint, "maxDistance", "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const FieldInfo* f = c.c->type().FindField(c.field);
        ASSERT_TRUE(f);
        // Comparing the text before and after shows that a refused write changed nothing, not even
        // the good components of a vector.
        const std::string before = f->get(*c.c);
        EXPECT_FALSE(f->set(*c.c, c.bad));
        EXPECT_EQ(f->get(*c.c), before);
        EXPECT_FALSE(f->NeedsRange());
    }
}

}  // namespace
}  // namespace sc::test

namespace sc::test {
namespace {

// The step skips colliders whose transform chain was not written and whose own fields are
// as last synced; every kind of change must still reach the world.
TEST_F(ColliderTest, StaticCollidersFollowEveryChangeOfTheirChainAndFields) {
    // Three levels, so the crate's place depends on two transforms above it that its own object
    // knows nothing of when they change.
    GameObject& map = Object("map");
    GameObject& room = Object("room", {}, &map.transform());
    GameObject& crate = Object("crate", {5, 0, 0}, &room.transform());
    BoxCollider& box = Box(crate);
    GameObject& elsewhere = Object("elsewhere", {0, 0, -50});
    auto solidAt = [&](float x, float z, LayerMask mask = LayerMask::Everything()) {
        return world().Raycast({x, 10, z}, {0, -1, 0}, 20.0f, mask);
    };
    Step();
    ASSERT_TRUE(solidAt(5, 0));

    map.transform().localPosition = {0, 0, 20};  // the map root moves, through its field
    Step();
    EXPECT_FALSE(solidAt(5, 0));
    EXPECT_TRUE(solidAt(5, 20)) << "a moved grandparent moves the crate";

    // The box now reaches from z = 16.5 to 23.5. The probe at 23 is beyond the unit box's end at
    // 20.5, so only the new size can answer it.
    box.size = {1, 1, 7};  // re-shaped, not moved
    Step();
    EXPECT_TRUE(solidAt(5, 23));

    // With false the room keeps its local pose and jumps to the new parent, which takes the crate
    // from z = 20 to z = -50.
    room.transform().SetParent(&elsewhere.transform(), false);
    Step();
    EXPECT_TRUE(solidAt(5, -50)) << "re-parented under another root";
    EXPECT_FALSE(solidAt(5, 20));

    crate.layer = 3;
    Step();
    // Both masks are tried, since the collider has to leave its old layer as well as enter the new
    // one.
    EXPECT_FALSE(solidAt(5, -50, LayerMask::Layer(0)));
    EXPECT_TRUE(solidAt(5, -50, LayerMask::Layer(3)));

    box.isTrigger = true;
    Step();
    EXPECT_FALSE(solidAt(5, -50)) << "now a trigger: rays pass";
}

}  // namespace
}  // namespace sc::test

namespace sc::test {
namespace {

// Only x and z of `p` count: the ray runs through the whole column from y = 10 down to -10.
bool SolidAt(PhysicsWorld& w, Vec3 p) { return w.Raycast({p.x, 10, p.z}, {0, -1, 0}, 20.0f); }

// Every way of moving a settled static collider: after the next step Bullet finds it at its
// new place and no longer at its old one.
TEST_F(ColliderTest, AMovedStaticColliderIsFoundAtItsNewPlaceAfterTheNextStep) {
    // Holds references to transforms of objects in the scene, so those objects must exist for as
    // long as the chain is used.
    struct Chain {
        Transform& map;
        Transform& room;
        Transform& crate;
        Transform& other;  // another root, at +10 on x
    };
    struct Case {
        const char* what;
        std::function<void(Chain&)> move;
        Vec3 to;  // relative to the case's origin; the crate starts at {2, 0, 0}
    };
    // The crate starts at x = 2. Turning the room by 180 degrees mirrors it to -2, scaling x by 3
    // gives 6, moving the map by -6 gives -4, and taking its local place under the root at +10
    // gives 12.
    const Case cases[] = {
        {"its own setter", [](Chain& c) { c.crate.SetPosition(c.crate.position() + Vec3{0, 0, 3}); }, {2, 0, 3}},
        {"its own field", [](Chain& c) { c.crate.localPosition = {5, 0, 0}; }, {5, 0, 0}},
        {"its own field, added to", [](Chain& c) { c.crate.localPosition += {0, 0, -3}; }, {2, 0, -3}},
        {"its parent's field", [](Chain& c) { c.room.localPosition = {0, 0, 4}; }, {2, 0, 4}},
        {"its grandparent's setter", [](Chain& c) { c.map.SetPosition(c.map.position() + Vec3{-6, 0, 0}); }, {-4, 0, 0}},
        {"its parent turned", [](Chain& c) { c.room.localRotation = Quat::Euler(0, 180, 0); }, {-2, 0, 0}},
        {"its parent scaled", [](Chain& c) { c.room.localScale = {3, 1, 1}; }, {6, 0, 0}},
        {"re-parented in place, then the new parent moved a step later",
         [this](Chain& c) {
             // The step in between uses up the change made by re-parenting. What follows can only
             // be noticed if the crate is now tied to its new parent's chain.
             c.crate.SetParent(&c.other, true);
             Step();
             c.other.Translate({0, 0, 4});
         },
         {2, 0, 4}},
        {"re-parented keeping its local pose", [](Chain& c) { c.crate.SetParent(&c.other, false); }, {12, 0, 0}},
    };
    std::vector<Chain> chains;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The cases lie 40 apart on z, and no move is longer than 10, so one crate is never found
        // by another's ray.
        const Vec3 origin{0, 0, 40.0f * float(i)};
        Transform& map = Object("map", origin).transform();
        Transform& room = Object("room", origin, &map).transform();
        GameObject& crate = Object("crate", {}, &room);
        crate.transform().localPosition = {2, 0, 0};
        Box(crate);
        chains.push_back({map, room, crate.transform(), Object("other", origin + Vec3{10, 0, 0}).transform()});
    }
    Step();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Vec3 origin{0, 0, 40.0f * float(i)};
        // Makes sure the crate was there to begin with; otherwise the check that it has gone would
        // prove nothing.
        ASSERT_TRUE(SolidAt(world(), origin + Vec3{2, 0, 0}));
        cases[i].move(chains[i]);
        Step();
        EXPECT_TRUE(SolidAt(world(), origin + cases[i].to)) << "found at its new place";
        EXPECT_FALSE(SolidAt(world(), origin + Vec3{2, 0, 0})) << "gone from its old one";
    }
    // Bullet's own solver sees the moved box too: a ball dropped on it rests on top.
    Rigidbody& ball = Ball("ball", Vec3{-4, 3, 0} + Vec3{0, 0, 40.0f * 4});
    // The ball was dropped over case 4, the grandparent's setter, whose crate ended at x = -4;
    // reordering the table would break this. Half the box plus the ball's radius, 0.5 + 0.5, gives
    // the height of 1.
    Step(60);
    EXPECT_NEAR(ball.position().y, 1.0f, 0.05f);
}

// Colliders that leave the world or come back in the frame they move.
TEST_F(ColliderTest, MovedThenDestroyedOrDisabledInTheSameFrameIsHarmlessAndComesBackRight) {
    GameObject& parent = Object("parent");
    GameObject& child = Object("child", {0, 0, 10}, &parent.transform());
    Box(child);
    GameObject& lone = StaticBox("lone", {5, 0, 0});
    GameObject& part = StaticBox("part", {-5, 0, 0});
    GameObject& sleeper = StaticBox("sleeper", {0, 0, -10});
    BoxCollider& paused = *StaticBox("paused", {10, 0, -10}).GetComponent<BoxCollider>();
    Step();

    parent.transform().SetPosition({0, 0, 3});  // lists the child, which then dies
    scene().Destroy(child);
    lone.transform().localPosition = {5, 0, 3};
    scene().Destroy(lone);
    part.transform().localPosition = {-5, 0, 3};
    // Here only the collider goes and the moved object lives on, unlike the two destroyed above.
    scene().DestroyComponent(*part.GetComponent<BoxCollider>());
    sleeper.SetActive(false);
    sleeper.transform().SetPosition({0, 0, -20});  // moved while out of the world
    paused.SetEnabled(false);
    paused.size = {5, 1, 1};  // re-shaped while out of the world
    Step();
    // Covers new places of the destroyed ones, such as z = 10 + 3 = 13 for the child, and both the
    // old and the new place of the sleeper.
    for (Vec3 p : {Vec3{0, 0, 13}, Vec3{5, 0, 3}, Vec3{-5, 0, 3}, Vec3{0, 0, -10}, Vec3{0, 0, -20}, Vec3{10, 0, -10}})
        EXPECT_FALSE(SolidAt(world(), p)) << p.x << ", " << p.z;

    sleeper.SetActive(true);
    paused.SetEnabled(true);
    Step();
    EXPECT_TRUE(SolidAt(world(), {0, 0, -20})) << "back at the place it moved to";
    EXPECT_FALSE(SolidAt(world(), {0, 0, -10}));
    // The new width of 5 reaches from x = 7.5 to 12.5, while a unit box would have ended at 10.5.
    EXPECT_TRUE(SolidAt(world(), {12, 0, -10})) << "back with the size it got";
    // The sleeper and the paused box remain; the three destroyed colliders must not have come back
    // or still be counted.
    EXPECT_EQ(world().colliderCount(), 2);
}

}  // namespace
}  // namespace sc::test

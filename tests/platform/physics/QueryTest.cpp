/*
 * Casts rays, lines and overlap spheres into a small row of boxes and checks what is found, in
 * which order and at what distance. The fixture builds the scene without running a step, so a test
 * that calls Step or SyncTransforms does it to choose which poses the queries see. Rays and lines
 * pass through triggers, while overlap spheres report them. Expected distances are measured to box
 * faces, which lie half a unit from the box centres.
 */
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

namespace sc::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A row of unit boxes along +x at x = 5, 10, 15 on layers 0, 8 ("Wall"), 9 ("Floor"), and
// a trigger box at x = 2.
class QueryTest : public PhysicsFixture {
protected:
    // Along x the solid boxes span 4.5 to 5.5, 9.5 to 10.5 and 14.5 to 15.5, and the sensor spans
    // 1.5 to 2.5. The sensor is created last, although it stands nearest the origin, which matters
    // to the test of result order.
    void SetUp() override {
        world().settings().SetLayerName(8, "Wall");
        world().settings().SetLayerName(9, "Floor");
        near = &StaticBox("near", {5, 0, 0});
        wall = &StaticBox("wall", {10, 0, 0}, Vec3::one(), 8);
        floor = &StaticBox("floor", {15, 0, 0}, Vec3::one(), 9);
        TriggerBox("sensor", {2, 0, 0});
    }
    // These point at objects the scene owns; SetUp fills them in before each test body runs.
    GameObject* near = nullptr;
    GameObject* wall = nullptr;
    GameObject* floor = nullptr;
};

TEST_F(QueryTest, RaycastFindsTheClosestSolidColliderBeforeAnyStep) {
    RaycastHit hit;
    ASSERT_TRUE(world().Raycast({0, 0, 0}, {3, 0, 0}, hit)) << "direction need not be unit length";
    EXPECT_EQ(hit.gameObject, near) << "the trigger at x = 2 is skipped";
    EXPECT_EQ(hit.collider, near->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
    // Distance is in world units, not in multiples of the direction: the near face is at 5 - 0.5 =
    // 4.5, although the direction has length 3.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-3f);
}

TEST_F(QueryTest, RaycastMissesRespectsDistanceAndMasks) {
    PhysicsWorld& w = world();
    EXPECT_FALSE(w.Raycast({0, 0, 0}, {0, 1, 0}));
    // The near face is 4.5 away, so the limits 4.4 and 4.6 fall just on either side of it.
    EXPECT_FALSE(w.Raycast({0, 0, 0}, {1, 0, 0}, 4.4f)) << "too short";
    EXPECT_TRUE(w.Raycast({0, 0, 0}, {1, 0, 0}, 4.6f));
    EXPECT_FALSE(w.Raycast({0, 0, 0}, {0, 0, 0})) << "zero direction";

    RaycastHit hit;
    const LayerMask walls = w.settings().GetMask({"Wall", "Floor"});
    ASSERT_TRUE(w.Raycast({0, 0, 0}, {1, 0, 0}, 100, walls, &hit));
    EXPECT_EQ(hit.gameObject, wall);
    ASSERT_TRUE(w.Raycast({0, 0, 0}, {1, 0, 0}, 100, LayerMask::GetMask(scene(), {"Floor"}), &hit));
    EXPECT_EQ(hit.gameObject, floor);
    EXPECT_FALSE(w.Raycast({0, 0, 0}, {1, 0, 0}, 100, LayerMask::Nothing()));
    EXPECT_TRUE(w.Raycast({0, 0, 0}, {1, 0, 0}, 100, 1 << 8)) << "plain int masks convert";
}

TEST_F(QueryTest, RayStartingInsideABoxDoesNotHitThatBox) {
    RaycastHit hit;
    // The ray starts at the centre of the near box, so the next box along +x is the first that can
    // be hit.
    ASSERT_TRUE(world().Raycast({5, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.gameObject, wall);
}

TEST_F(QueryTest, RaycastAllIsSortedByDistanceAndSkipsTriggers) {
    // Cast backwards from x = 20, so the expected order is the reverse of creation order and
    // cannot come from it by chance. The entry faces are at 15.5, 10.5 and 5.5, giving distances
    // 4.5, 9.5 and 14.5.
    std::vector<RaycastHit> hits = world().RaycastAll({20, 0, 0}, {-1, 0, 0});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].gameObject, floor);
    EXPECT_EQ(hits[1].gameObject, wall);
    EXPECT_EQ(hits[2].gameObject, near);
    EXPECT_NEAR(hits[1].distance, 9.5f, 1e-3f);
    EXPECT_TRUE(world().RaycastAll({20, 0, 0}, {-1, 0, 0}, 100, LayerMask::Nothing()).empty());
}

TEST_F(QueryTest, LinecastAnswersLineOfSight) {
    PhysicsWorld& w = world();
    EXPECT_FALSE(w.Linecast({0, 0, 0}, {4, 0, 0})) << "ends short of the first box";
    EXPECT_TRUE(w.Linecast({0, 0, 0}, {12, 0, 0}));
    EXPECT_FALSE(w.Linecast({0, 0, 0}, {1.9f, 0, 0})) << "the sensor does not block sight";
    // A line of no length has no direction and hits nothing.
    EXPECT_FALSE(w.Linecast({0, 0, 0}, {0, 0, 0}));
    RaycastHit hit;
    ASSERT_TRUE(w.Linecast({12, 0, 0}, {0, 0, 0}, LayerMask::Everything(), &hit));
    EXPECT_EQ(hit.gameObject, wall) << "the one nearest the start";
    // Coming from x = 12 the ray enters through the far face at 10.5, hence 1.5.
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    // Only the floor is on layer 9, and its face at 14.5 lies beyond the end of the line at 12.
    EXPECT_FALSE(w.Linecast({0, 0, 0}, {12, 0, 0}, LayerMask::Layer(9)));
}

// A layer of a few objects is searched by its list, a crowded one through the tree: both
// find exactly the objects a plain distance test finds, moving bodies included.
TEST_F(QueryTest, OverlapSphereFindsTheSameOnSparseAndCrowdedLayers) {
    std::vector<std::pair<GameObject*, int>> placed;
    for (int i = 0; i < 60; ++i) {
        const int layer = i % 20 == 0 ? 4 : 3;  // three on layer 4, the rest on layer 3
        // Ten columns and six rows, 1.5 apart, with z running from 20 to 27.5.
        GameObject& o = StaticBox("b" + std::to_string(i), {float(i % 10) * 1.5f, 0, float(i / 10) * 1.5f + 20},
                                  Vec3::one() * 0.5f, layer);
        placed.push_back({&o, layer});
    }
    Rigidbody& ball = Ball("ball", {30, 0, 22}, 0.5f, false);
    ball.gameObject().layer = 4;
    // This step lets the world see the ball at x = 30 first, so the later queries fail if they
    // still use that old place.
    Step();
    ball.transform().SetPosition({4.5f, 0, 23});  // moved next to the crowd
    Step();
    placed.push_back({&ball.gameObject(), 4});
    // This is exactly the grid place of b23, so its neighbours sit at centre distances 1.5, about
    // 2.12 and more.
    const Vec3 centre{4.5f, 0, 23};
    for (int mask : {1 << 3, 1 << 4, (1 << 3) | (1 << 4)}) {
        SCOPED_TRACE(mask);
        std::set<GameObject*> want, got;
        // Centre distance under 2 stands in for touching. A box 1.5 away has its face at 1.25,
        // inside the radius of 1.6; a diagonal one at 2.12 has its nearest corner at about 1.77,
        // outside it.
        for (auto [o, layer] : placed)
            if ((mask & (1 << layer)) && (o->transform().position() - centre).magnitude() < 2.0f) want.insert(o);
        for (Collider* c : world().OverlapSphere(centre, 1.6f, LayerMask(uint32_t(mask)))) got.insert(&c->gameObject());
        EXPECT_EQ(got, want);
        // Guards against two empty sets passing as equal. For layer 4 alone the ball is the only
        // match, since the closest box on that layer is 4.5 away.
        EXPECT_FALSE(want.empty());
    }
}

TEST_F(QueryTest, OverlapSphereIncludesTriggersInRegistrationOrder) {
    // The sphere spans x = 2.3 to 4.7 and reaches the faces at 2.5 and 4.5, both one unit from its
    // centre. The near box comes first because it was created first.
    EXPECT_THAT(world().OverlapSphere({3.5f, 0, 0}, 1.2f), ElementsAre(near->GetComponent<BoxCollider>(),
                                                                       scene().Find("sensor")->GetComponent<BoxCollider>()));
    EXPECT_THAT(world().OverlapSphere({3, 0, 0}, 0.6f), ElementsAre(scene().Find("sensor")->GetComponent<BoxCollider>()));
    EXPECT_THAT(world().OverlapSphere({3.5f, 0, 0}, 1.2f, LayerMask::Layer(8)), IsEmpty());
    EXPECT_THAT(world().OverlapSphere({0, 50, 0}, 3), IsEmpty());
    EXPECT_THAT(world().OverlapSphere({10, 0, 0}, 0.1f), ElementsAre(wall->GetComponent<BoxCollider>()))
        << "a sphere inside a box touches it";
}

TEST_F(QueryTest, OverlapSphereReportsEachColliderOfACompoundBody) {
    GameObject& body = Object("body", {0, 0, 30});
    body.AddComponent<Rigidbody>().useGravity = false;
    auto& a = Box(body);
    GameObject& arm = Object("arm", {}, &body.transform());
    // Object sets a world position, here the origin, so the local offset has to be written
    // afterwards to place the arm beside its parent.
    arm.transform().localPosition = {1, 0, 0};
    auto& b = arm.AddComponent<SphereCollider>();
    GameObject& far = Object("far", {}, &body.transform());
    far.transform().localPosition = {0, 0, 5};
    far.AddComponent<SphereCollider>();

    std::vector<Collider*> found = world().OverlapSphere({0.5f, 0, 30}, 0.8f);
    // The far sphere belongs to the same body but lies five units along z, so touching one
    // collider of a body does not bring in the others.
    EXPECT_THAT(found, ElementsAre(&a, &b));
    // The arm has no Rigidbody of its own; the collider resolves to the one on its parent.
    EXPECT_EQ(found[1]->attachedRigidbody(), body.GetComponent<Rigidbody>());

    RaycastHit hit;
    // At x = 1 the ray passes the parent's box, which ends at 0.5, and can meet only the arm's
    // sphere.
    ASSERT_TRUE(world().Raycast({1, 5, 30}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, &b) << "a ray names the child collider it hit";
    EXPECT_EQ(hit.rigidbody, body.GetComponent<Rigidbody>());
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
}

TEST_F(QueryTest, MovedObjectsAreSeenAfterTheStepOrSyncTransforms) {
    Step();
    near->transform().SetPosition({5, 10, 0});
    // The limit of 6 keeps the wall at 9.5 out of reach, so the near box alone decides each answer
    // in this test.
    EXPECT_TRUE(world().Raycast({0, 0, 0}, {1, 0, 0}, 6.0f)) << "still where the last step saw it";
    world().SyncTransforms();
    EXPECT_FALSE(world().Raycast({0, 0, 0}, {1, 0, 0}, 6.0f));
    near->transform().SetPosition({5, 0, 0});
    Step();
    EXPECT_TRUE(world().Raycast({0, 0, 0}, {1, 0, 0}, 6.0f));

    // With this on, the query itself picks up the move, without a step or a SyncTransforms call.
    world().settings().autoSyncTransforms = true;
    near->transform().SetPosition({5, 10, 0});
    EXPECT_FALSE(world().Raycast({0, 0, 0}, {1, 0, 0}, 6.0f));
}

TEST_F(QueryTest, RemovedCollidersLeaveQueriesAtOnce) {
    // No step follows either switch, so both must reach the queries directly.
    near->SetActive(false);
    RaycastHit hit;
    ASSERT_TRUE(world().Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.gameObject, wall);
    near->SetActive(true);
    ASSERT_TRUE(world().Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.gameObject, near);
}

TEST_F(QueryTest, QueriesFindFallingBodiesWhereTheStepLeftThem) {
    Rigidbody& ball = Ball("ball", {-5, 3, 0}, 0.5f);
    Step(20);
    const float y = ball.position().y;
    RaycastHit hit;
    ASSERT_TRUE(world().Raycast({-5, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.rigidbody, &ball);
    // A vertical ray meets the top of the ball, one radius above the centre the body reports.
    EXPECT_NEAR(hit.point.y, y + 0.5f, 1e-3f);
}

TEST_F(QueryTest, NonFiniteInputFindsNothingAndSaysSo) {
    runtime.log().SetSink([](LogLevel, std::string_view) {});
    runtime.log().StartCapture();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(world().Raycast({nan, 0, 0}, {1, 0, 0}));
    EXPECT_TRUE(world().RaycastAll({0, 0, 0}, {inf, 0, 0}).empty());
    EXPECT_FALSE(world().Linecast({0, 0, 0}, {nan, 0, 0}));
    EXPECT_TRUE(world().OverlapSphere({0, 0, 0}, nan).empty());
    // The centre lies inside the near box, so the empty result can only come from the negative
    // radius.
    EXPECT_TRUE(world().OverlapSphere({5, 0, 0}, -1).empty());
    EXPECT_TRUE(runtime.log().Contains("non-finite", LogLevel::Warning));
    // Infinity is refused in a direction but accepted as the maximum distance.
    EXPECT_TRUE(world().Raycast({0, 0, 0}, {1, 0, 0}, inf)) << "an endless ray is fine";
}

}  // namespace
}  // namespace sc::test

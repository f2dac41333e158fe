/*
 * Checks which collision notices bodies cause, what the notices hold, and how contacts push or
 * stop a body. A Recorder on an object lists its events as text and keeps the Collision data; a
 * test steps the scene and compares the whole list, which also rules out repeated or unwanted
 * notices.
 */
#include "PhysicsFixture.h"

namespace sc::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using ContactTest = PhysicsFixture;

TEST_F(ContactTest, FallingBallHitsTheFloorOnceWithPointsAndNormalsForBothSides) {
    GameObject& floor = StaticBox("floor", {0, -0.5f, 0}, {10, 1, 10});
    Recorder& floorRec = floor.AddComponent<Recorder>();
    Rigidbody& ball = Ball("ball", {0, 2, 0});
    Recorder& ballRec = ball.gameObject().AddComponent<Recorder>();
    Step(120);
    ASSERT_THAT(ballRec.events, ElementsAre("hit floor")) << "resting does not hit again";
    ASSERT_THAT(floorRec.events, ElementsAre("hit ball"));

    const Collision& onBall = ballRec.collisions[0];
    EXPECT_EQ(onBall.collider, floor.GetComponent<BoxCollider>());
    EXPECT_EQ(onBall.rigidbody, nullptr);
    ASSERT_GE(onBall.contactCount(), 1);
    EXPECT_NEAR(onBall.GetContact(0).normal.y, 1, 1e-3f) << "from the floor towards the ball";
    EXPECT_NEAR(onBall.GetContact(0).point.y, 0, 0.05f) << "on the floor's surface";
    EXPECT_EQ(onBall.GetContact(0).thisCollider, ball.GetComponent<SphereCollider>());
    EXPECT_GT(onBall.relativeVelocity.y, 5) << "the floor comes up at the ball";

    const Collision& onFloor = floorRec.collisions[0];
    EXPECT_EQ(onFloor.rigidbody, &ball);
    EXPECT_NEAR(onFloor.GetContact(0).normal.y, -1, 1e-3f);
    // Relative velocity is the other side's minus one's own. The ball drops 1.5 m, about 5.4 m/s
    // under a gravity of 9.81, so the ball reads +5.4 and the floor -5.4.
    EXPECT_LT(onFloor.relativeVelocity.y, -5);
    EXPECT_NEAR(ball.position().y, 0.5f, 0.02f) << "and it rests on the floor";
}

TEST_F(ContactTest, ChildColliderContactAlsoReachesTheBodysObject) {
    StaticBox("floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& body = Object("body", {0, 2, 0});
    // The parent has the Rigidbody but no collider of its own, so its notice can come only from
    // the foot's box.
    Recorder& bodyRec = body.AddComponent<Recorder>();
    body.AddComponent<Rigidbody>();
    GameObject& foot = Object("foot", {}, &body.transform());
    foot.transform().localPosition = {0, -0.5f, 0};
    Box(foot, {0.5f, 0.5f, 0.5f});
    Recorder& footRec = foot.AddComponent<Recorder>();
    Step(60);
    EXPECT_THAT(footRec.events, ElementsAre("hit floor"));
    EXPECT_THAT(bodyRec.events, ElementsAre("hit floor"));
    EXPECT_EQ(bodyRec.collisions[0].GetContact(0).thisCollider, foot.GetComponent<BoxCollider>());
}

TEST_F(ContactTest, KinematicAgainstStaticMakesNoContact) {
    GameObject& wall = StaticBox("wall", {});
    Recorder& rec = wall.AddComponent<Recorder>();
    // Two unit boxes 0.5 m apart overlap by half, so the list is not empty for want of touching.
    GameObject& k = Object("k", {0.5f, 0, 0});
    Box(k);
    k.AddComponent<Rigidbody>().isKinematic = true;
    Step(5);
    EXPECT_THAT(rec.events, IsEmpty());
}

TEST_F(ContactTest, KinematicBodyPushesADynamicOne) {
    StaticBox("floor", {0, -0.5f, 0}, {40, 1, 40});
    Rigidbody& ball = Ball("ball", {0, 0.5f, 0});
    Step(20);
    GameObject& pusher = Object("pusher", {-3, 0.5f, 0});
    Box(pusher);
    pusher.AddComponent<Rigidbody>().isKinematic = true;
    for (int i = 0; i < 60; ++i) {
        // The last position is -3 + 59 * 0.05 = -0.05, with the front face at 0.45. A ball of
        // radius 0.5 pushed ahead of it has its centre near 0.95, well over 0.3.
        pusher.transform().SetPosition({-3 + i * 0.05f, 0.5f, 0});
        Step();
    }
    EXPECT_GT(ball.position().x, 0.3f);
}

TEST_F(ContactTest, LayerMatrixLetsBodiesPassThroughEachOther) {
    world().settings().IgnoreLayerCollision(4, 5);
    GameObject& floor = StaticBox("floor", {0, -0.5f, 0}, {10, 1, 10}, 5);
    Recorder& rec = floor.AddComponent<Recorder>();
    Rigidbody& ball = Ball("ball", {0, 2, 0});
    ball.gameObject().layer = 4;
    Step(60);
    EXPECT_LT(ball.position().y, -1);
    EXPECT_THAT(rec.events, IsEmpty());
}

TEST_F(ContactTest, ContinuousCollisionStopsAFastBodyAtAThinWall) {
    for (bool ccd : {false, true}) {
        SCOPED_TRACE(ccd ? "continuous" : "discrete");
        // Both runs share one world, so the second has its own lane 20 m away.
        const float z = ccd ? 20.0f : 0.0f;
        GameObject& wall = StaticBox("wall", {5, 0, z}, {0.1f, 4, 4});
        Recorder& rec = wall.AddComponent<Recorder>();
        Rigidbody& shot = Ball("shot", {0, 0, z}, 0.05f, false);
        shot.continuousCollision = ccd;
        shot.SetVelocity({200, 0, 0});  // 4 m per step
        Step(5);
        if (ccd) {
            EXPECT_LT(shot.position().x, 5);
            EXPECT_THAT(rec.events, ElementsAre("hit shot"));
        } else {
            // The centre goes 0, 4, 8: at 4 the ball ends at 4.05, short of the wall at 4.95, and
            // at 8 it is past it.
            EXPECT_GT(shot.position().x, 5) << "between two steps it jumps over the wall";
            EXPECT_THAT(rec.events, IsEmpty());
        }
    }
}

}  // namespace
}  // namespace sc::test

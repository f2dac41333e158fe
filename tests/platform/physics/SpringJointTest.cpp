#include "PhysicsFixture.h"

namespace sc::test {
namespace {

// A 1 kg ball hanging under gravity from a spring anchored at (0, 10, 0).
class SpringJointTest : public PhysicsFixture {
protected:
    SpringJoint& Hang(Vec3 start, float spring, float damper, float minD, float maxD) {
        ball = &Ball("ball", start, 0.2f);
        SpringJoint& j = ball->gameObject().AddComponent<SpringJoint>();
        j.spring = spring;
        j.damper = damper;
        j.minDistance = minD;
        j.maxDistance = maxD;
        j.connectedAnchor = {0, 10, 0};
        return j;
    }
    float DistanceToAnchor() const { return Vec3::Distance(ball->position(), {0, 10, 0}); }
    Rigidbody* ball = nullptr;
};

TEST_F(SpringJointTest, HoldsTheBodyAtItsMaximumDistance) {
    Hang({0, 4, 0}, 200, 20, 0, 3);
    Step(500);
    // At rest the spring carries the weight: stretch = m·g / k beyond the maximum.
    EXPECT_NEAR(DistanceToAnchor(), 3 + 9.81f / 200, 2e-3f);
    EXPECT_LT(ball->velocity().magnitude(), 1e-2f);
}

TEST_F(SpringJointTest, InsideTheRangeItDoesNotPull) {
    Hang({0, 8, 0}, 200, 20, 0, 5);  // 2 m from the anchor: slack
    const int n = 20;
    Step(n);
    const float g = -9.81f;
    EXPECT_NEAR(ball->position().y, 8 + g * kStep * kStep * n * (n + 1) / 2, 1e-3f) << "free fall";
}

TEST_F(SpringJointTest, BelowTheMinimumItPushes) {
    SpringJoint& j = Hang({0, 9, 0}, 500, 30, 4, 4);  // a rope of fixed length 4
    world().settings().gravity = Vec3::zero();
    Step(300);
    EXPECT_NEAR(DistanceToAnchor(), 4, 1e-2f);
    EXPECT_FLOAT_EQ(j.minDistance, 4);
}

TEST_F(SpringJointTest, FieldsChangedEveryFrameTakeEffect) {
    SpringJoint& j = Hang({0, 4, 0}, 200, 20, 0, 6);
    Step(300);
    EXPECT_NEAR(DistanceToAnchor(), 6 + 9.81f / 200, 5e-3f);
    for (int i = 0; i < 100; ++i) {  // climb the rope: shorten it a little each frame
        j.maxDistance -= 0.03f;
        Step();
    }
    Step(300);
    EXPECT_NEAR(DistanceToAnchor(), 3 + 9.81f / 200, 5e-3f);
    j.spring = 0;
    j.damper = 0;
    Step(5);
    EXPECT_LT(ball->velocity().y, -0.5f) << "a slack joint lets go";
}

TEST_F(SpringJointTest, AnchorObjectWithoutBodyAndConnectedBody) {
    GameObject& hook = Object("hook", {0, 10, 0});
    SpringJoint& j = Hang({0, 4, 0}, 200, 20, 0, 3);
    j.connectedAnchor = Vec3::zero();
    j.SetConnectedObject(&hook);
    Step(200);
    hook.transform().SetPosition({5, 10, 0});  // the anchor moves; the body follows
    ball->drag = 1;  // the joint damps only along the line: let the swing die down
    Step(500);
    EXPECT_NEAR(ball->position().x, 5, 1e-2f);
    EXPECT_NEAR(Vec3::Distance(ball->position(), hook.transform().position()), 3 + 9.81f / 200, 5e-3f);

    // Connected to a free body, both ends are pulled together.
    world().settings().gravity = Vec3::zero();
    Rigidbody& other = Ball("other", {20, 10, 0}, 0.2f, false);
    j.SetConnectedBody(&other);
    j.damper = 2;
    ball->drag = 0;
    Step(5);
    EXPECT_LT(other.velocity().x, 0);
    EXPECT_GT(ball->velocity().x, 0);
    EXPECT_EQ(j.connectedBody(), &other);

    scene().Destroy(other.gameObject());
    Step();
    const Vec3 v = ball->velocity();
    Step(5);
    EXPECT_NEAR((ball->velocity() - v).magnitude(), 0, 1e-4f) << "a destroyed connection is slack";
}

}  // namespace
}  // namespace sc::test

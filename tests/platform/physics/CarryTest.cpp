// Moving platforms: a body standing on a moving kinematic body is carried by it.
#include <cmath>

#include "PhysicsFixture.h"

namespace sc::test {
namespace {

class CarryTest : public PhysicsFixture {
protected:
    // A vehicle bed (kinematic) and a player's body standing on it, at rest.
    Rigidbody* bed = nullptr;
    Rigidbody* rider = nullptr;

    void SetUp() override {
        GameObject& b = Object("bed", {0, 0, 0});
        Box(b, {6, 0.4f, 10});
        bed = &b.AddComponent<Rigidbody>();
        bed->isKinematic = true;
        GameObject& r = Object("rider", {1, 1.2f, 2});
        r.AddComponent<CapsuleCollider>();
        rider = &r.AddComponent<Rigidbody>();
        rider->constraints = RigidbodyConstraints::FreezeRotation;
        rider->drag = 5;  // as the player's ground drag
        Step(40);
    }
    // Where the rider sits in the bed's frame.
    Vec3 Seat() const { return bed->transform().InverseTransformPoint(rider->transform().position()); }
    // Drives the bed along a curve: `speed` m/s ahead, turning `turn` degrees a second.
    void Drive(float seconds, float speed, float turn) {
        for (int i = 0; i < int(seconds / kStep); ++i) {
            Transform& t = bed->transform();
            t.SetRotation(Quat::Euler(0, turn * kStep, 0) * t.rotation());
            t.SetPosition(t.position() + t.forward() * (speed * kStep));
            Step();
        }
    }
};

TEST_F(CarryTest, ABodyStandingOnAMovingPlatformKeepsItsPlaceAndReadsItsOwnSpeed) {
    ASSERT_EQ(rider->carrier(), bed) << "standing on the bed";
    const Vec3 seat = Seat();
    float fastest = 0;
    for (int i = 0; i < 150; ++i) {
        Drive(kStep, 11, 20);  // 40 km/h, a turn of 60 degrees over the run
        fastest = std::max(fastest, rider->velocity().magnitude());
    }
    EXPECT_LT(Vec3::Distance(Seat(), seat), 0.05f) << "carried, turning included";
    EXPECT_LT(fastest, 0.5f) << "its velocity is its own, relative to the bed";
    EXPECT_GT(Vec3::Distance(bed->transform().position(), Vec3::zero()), 30.0f);
}

TEST_F(CarryTest, LeavingThePlatformKeepsItsMotionInTheWorld) {
    Drive(1, 8, 0);
    ASSERT_EQ(rider->carrier(), bed);
    // The bed goes away under the rider at full speed: it flies on at the bed's 8 m/s.
    bed->gameObject().SetActive(false);
    Step(3);
    EXPECT_EQ(rider->carrier(), nullptr);
    const float drag = 1 + 5 * kStep;  // per step
    EXPECT_NEAR(rider->velocity().z, 8.0f / (drag * drag * drag), 0.3f);
}

TEST_F(CarryTest, StaticGroundAndATeleportedPlatformCarryNothing) {
    GameObject& ground = StaticBox("ground", {0, -0.5f, 100}, {20, 1, 20});
    Rigidbody& walker = Ball("walker", ground.transform().position() + Vec3(0, 1, 0));
    Step(40);
    EXPECT_EQ(walker.carrier(), nullptr);

    // A platform put somewhere is a jump, not a ride: its rider stays behind.
    const Vec3 before = rider->transform().position();
    bed->Teleport({0, 0, 50}, Quat::identity());
    Step(5);
    EXPECT_LT(std::fabs(rider->transform().position().z - before.z), 0.1f);
    EXPECT_LT(std::fabs(rider->velocity().z), 0.1f);
}

}  // namespace
}  // namespace sc::test

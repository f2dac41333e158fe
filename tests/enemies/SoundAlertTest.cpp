// The radius operations of a noisy object: which receivers a sphere reaches, and the blast
// falloff, with small stand-ins for guards and players.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/DamageReceiver.h"
#include "common/Layers.h"
#include "common/PlayerDamage.h"
#include "common/SoundAlertReceiver.h"
#include "enemies/SoundCamshakeRadius.h"
#include "platform/app/Runtime.h"
#include "platform/camshake/CameraShaker.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Scene.h"

namespace game::test {
namespace {

using sc::Vec3;

// Places boxes at chosen distances from a noise emitter and checks which receivers its sphere
// reaches and what they are given. The receivers only record their calls, so a test can tell a
// missed call from a repeated one or a wrong value. Colliders decide who is reached, while a
// distance decides how strong a blast or shake is, and several cases set the two against each
// other.
class FakeGuard : public sc::Component, public SoundAlertReceiver, public DamageReceiver {
    SC_COMPONENT(FakeGuard)
public:
    std::vector<std::pair<Vec3, float>> looks;
    std::vector<Vec3> investigations;
    float damage = 0;
    void LookAt_LookAround(Vec3 pos, float LookTime) override { looks.emplace_back(pos, LookTime); }
    void InvestigateThenLook(Vec3 movePos) override { investigations.push_back(movePos); }
    void GetDamage(float DMG) override { damage += DMG; }
    static void Reflect(sc::TypeBuilder<FakeGuard>&) {}
};

class FakePlayer : public sc::Component, public PlayerDamage {
    SC_COMPONENT(FakePlayer)
public:
    std::vector<int> hits;
    void TakeDamage(int Damage) override { hits.push_back(Damage); }
    static void Reflect(sc::TypeBuilder<FakePlayer>&) {}
};

class Radius : public ::testing::Test {
protected:
    sc::Runtime rt;
    SoundCamshakeRadius* emitter = nullptr;

    void SetUp() override {
        rt.RegisterScene(0, "Test", [](sc::Scene& s) { layers::Setup(s); });
        rt.LoadScene(0);
        // Tests that leave the emitter in place count distances from the world origin, so a thing
        // at {0, 0, 3} is 3 m away.
        emitter = &scene().CreateObject("Emitter").AddComponent<SoundCamshakeRadius>();
    }
    sc::Scene& scene() { return rt.scene(); }

    /// An object at `at` with a small solid box of `size` around its origin, or offset.
    sc::GameObject& Thing(const std::string& name, Vec3 at, Vec3 size = {0.2f, 0.2f, 0.2f}, Vec3 offset = {}) {
        sc::GameObject& o = scene().CreateObject(name);
        o.transform().localPosition = at;
        auto& box = o.AddComponent<sc::BoxCollider>();
        box.size = size;
        box.center = offset;
        return o;
    }
    FakeGuard& Guard(Vec3 at) { return Thing("Guard", at).AddComponent<FakeGuard>(); }
    /// A body whose player component sits on a child, as on the player template.
    FakePlayer& PlayerBody(Vec3 at, Vec3 size = {0.2f, 0.2f, 0.2f}, Vec3 offset = {}) {
        sc::GameObject& b = Thing("Body", at, size, offset);
        return scene().CreateObject("Controller", &b.transform()).AddComponent<FakePlayer>();
    }
    // Call this after placing objects and before the emitter acts, so that they have had a frame
    // in the scene when the sphere is queried.
    void Settle() { rt.Frame(1.0f / 60.0f); }
};

TEST_F(Radius, AlertsReachGuardsThroughTheirOwnCollidersOnly) {
    FakeGuard& near = Guard({3, 0, 0});
    FakeGuard& far = Guard({12, 0, 0});
    // Its own collider lies outside the sphere; a child's sensor volume reaches in.
    FakeGuard& reaching = Guard({8, 0, 0});
    sc::GameObject& sensor = scene().CreateObject("Sight", &reaching.transform());
    auto& volume = sensor.AddComponent<sc::BoxCollider>();
    volume.size = {6, 1, 1};
    volume.isTrigger = true;
    Settle();

    emitter->transform().localPosition = {0, 0, 0};
    emitter->SoundAlert(5);
    ASSERT_EQ(near.looks.size(), 1u);
    EXPECT_EQ(near.looks[0].first, Vec3{});
    EXPECT_EQ(near.looks[0].second, 1);
    EXPECT_TRUE(far.looks.empty());
    EXPECT_TRUE(reaching.looks.empty());

    emitter->SoundAlertPosition(5, {1, 2, 3});
    ASSERT_EQ(near.looks.size(), 2u);
    EXPECT_EQ(near.looks[1].first, (Vec3{1, 2, 3}));

    // The guard at 8 m now has its own box (7.9 to 8.1 m) inside the sphere, and part of its
    // sensor too, yet gets one call: the child's volume adds none.
    emitter->SoundAlertInvestigate(10, {4, 0, 4});
    EXPECT_EQ(near.investigations, std::vector<Vec3>{Vec3(4, 0, 4)});
    EXPECT_EQ(reaching.investigations.size(), 1u);
    EXPECT_TRUE(far.investigations.empty());
}

TEST_F(Radius, AGuardWithTwoCollidersInTheSphereReactsTwiceAndAnEmptySphereDoesNothing) {
    FakeGuard& guard = Guard({2, 0, 0});
    // The box spans 1.9 to 2.1 m and this sphere 1.7 to 2.3 m, so radius 1 meets neither and
    // radius 4 holds both. Calls are made per collider, not per guard.
    guard.gameObject().AddComponent<sc::SphereCollider>().radius = 0.3f;
    Settle();
    emitter->SoundAlert(1);
    EXPECT_TRUE(guard.looks.empty());
    emitter->SoundAlert(4);
    EXPECT_EQ(guard.looks.size(), 2u);
}

struct FalloffCase {
    const char* name;
    Vec3 origin;
    Vec3 colliderSize;
    Vec3 colliderOffset;
    int damage;
};

TEST_F(Radius, BlastDamageFallsOffWithTheDistanceToTheReceiversOrigin) {
    // Damage is divided by the distance, held between 1 and the radius. At 3 m, 100 / 3 is cut to
    // 33; at 6 m the divisor stops at 5 and gives 20. That last box spans 3.25 to 5.75 m, so the
    // sphere meets it although the origin lies outside.
    const FalloffCase cases[] = {
        {"0.4 m", {0.4f, 0, 0}, {0.2f, 0.2f, 0.2f}, {}, 100},
        {"1 m", {0, 1, 0}, {0.2f, 0.2f, 0.2f}, {}, 100},
        {"3 m", {0, 0, 3}, {0.2f, 0.2f, 0.2f}, {}, 33},
        {"4 m", {-4, 0, 0}, {0.2f, 0.2f, 0.2f}, {}, 25},
        {"origin 6 m off, collider reaching in: the radius divides", {6, 0, 0}, {2.5f, 0.2f, 0.2f}, {-1.5f, 0, 0}, 20},
    };
    for (const FalloffCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlayer& p = PlayerBody(c.origin, c.colliderSize, c.colliderOffset);
        FakeGuard& guard = Guard(c.origin + Vec3{0, 0.5f, 0});
        Settle();
        emitter->PlayerDamageFaloff(100, 5);
        EXPECT_EQ(p.hits, std::vector<int>{c.damage});
        EXPECT_EQ(guard.damage, 0) << "guards take blasts from the explosives themselves";
        scene().Destroy(p.gameObject().transform().parent()->gameObject());
        scene().Destroy(guard.gameObject());
        Settle();
    }
}

TEST_F(Radius, ARadiusBelowOneDividesByTheRadiusBeyondAMetre) {
    FakePlayer& close = PlayerBody({0.3f, 0, 0});
    // The box runs from -1.3 to 2.1 m and so covers the emitter. Its origin is beyond a metre, so
    // the divisor is the radius: 10 / 0.5 = 20, more than the 10 dealt at 0.3 m, where the divisor
    // is 1.
    FakePlayer& reaching = PlayerBody({2, 0, 0}, {3.4f, 0.2f, 0.2f}, {-1.6f, 0, 0});
    Settle();
    emitter->PlayerDamageFaloff(10, 0.5f);
    EXPECT_EQ(close.hits, std::vector<int>{10});
    EXPECT_EQ(reaching.hits, std::vector<int>{20});
}

TEST_F(Radius, TheCameraShakeOfACameraBelowABodyFallsOffLikeTheDamage) {
    sc::GameObject& body = Thing("Body", {0, 0, 4});
    // The shaker's object has no collider; the body's box is what the sphere meets, and both shake
    // values are divided by its 4 m. The far body's box starts at 10.9 m, past the radius of 10.
    sc::GameObject& camera = scene().CreateObject("Camera", &body.transform());
    auto& shaker = camera.AddComponent<sc::CameraShaker>();
    sc::GameObject& farBody = Thing("FarBody", {0, 0, 11});
    auto& farShaker = scene().CreateObject("Camera", &farBody.transform()).AddComponent<sc::CameraShaker>();
    Settle();
    emitter->CamShake(5, 10, 0.1f, 1, 10);
    ASSERT_EQ(shaker.shakeInstances().size(), 1u);
    EXPECT_FLOAT_EQ(shaker.shakeInstances()[0].magnitude, 5.0f / 4);
    EXPECT_FLOAT_EQ(shaker.shakeInstances()[0].roughness, 10.0f / 4);
    EXPECT_TRUE(farShaker.shakeInstances().empty());
}

}  // namespace
}  // namespace game::test

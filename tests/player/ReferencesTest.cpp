// References to objects that die on their own schedule, and the seams the player is reached
// through: a destroyed camera or gun reads as gone, never as freed memory (this suite runs
// under AddressSanitizer).
#include <gtest/gtest.h>

#include "MovementFixture.h"
#include "common/Revivable.h"
#include "common/Tags.h"
#include "common/WeaponSelection.h"
#include "player/ReviveCollider.h"

namespace game::test {
namespace {

struct FakeWeapons : sc::Component, WeaponSelection {
    SC_COMPONENT(FakeWeapons)
public:
    int calls = 0;
    void SetWeapon() override { ++calls; }
};

struct FakeDowned : sc::Component, Revivable {
    SC_COMPONENT(FakeDowned)
public:
    int revives = 0;
    void Revive() override { ++revives; }
};

TEST(NameTagTest, TheMainCameraDestroyedWhileATagFacesItLeavesTheTagStill) {
    sc::Runtime rt;
    sc::Scene& scene = rt.scene();
    sc::GameObject& camera = scene.CreateObject("Main Camera");
    camera.SetTag(tags::MainCamera);
    camera.transform().localPosition = {0, 0, 10};
    sc::GameObject& tagObject = scene.CreateObject("NameTag");
    NameTag& tag = tagObject.AddComponent<NameTag>();

    rt.Run(70, 1.0f / 60.0f);  // the tag finds the camera after 1 s
    ASSERT_EQ(tag.player, &camera);
    const sc::Quat facing = tagObject.transform().rotation();
    EXPECT_NEAR(sc::Quat::Angle(facing, sc::Quat::LookRotation({0, 0, 1})), 0, 0.5f);

    scene.Destroy(camera);
    rt.Run(30, 1.0f / 60.0f);  // the camera is freed at the end of the first of these frames
    EXPECT_EQ(tag.player.get(), nullptr);
    EXPECT_NEAR(sc::Quat::Angle(tagObject.transform().rotation(), facing), 0, 1e-3f);
    EXPECT_EQ(rt.log().problems(), 0);
}

TEST_F(PlayerWorld, TheDrawnGunDestroyedLeavesThePlayerRunningWithoutIt) {
    Floor();
    Spawn();
    gun->Aiming = true;
    Run(0.25f);
    ASSERT_FLOAT_EQ(player->currentSpeed, player->default_speed / 3) << "aiming slows the player";

    sc::GameObject& gunObject = gun->gameObject();
    scene().Destroy(gunObject);
    EXPECT_FALSE(player->GunAiming()) << "a gun marked for destruction no longer aims";
    script.SetAxis("Vertical", 1);
    SetSensor(*player->vault_obs, true);
    Run(1);  // the gun is freed after the first of these frames
    EXPECT_EQ(player->currentGun.get(), nullptr);
    EXPECT_EQ(player->currentGunScript.get(), nullptr);
    EXPECT_FLOAT_EQ(player->currentSpeed, player->default_speed);
    EXPECT_FALSE(player->Vaulting) << "no vault without a drawn gun";
    EXPECT_GT(Position().z, 0.5f) << "the player still walks";
}

TEST_F(PlayerWorld, StartingShowsTheStoredGunThroughTheWeaponManagerOfTheBody) {
    Floor();
    Spawn();
    // The weapon manager sits somewhere below the body, in an inactive part.
    sc::GameObject& holder = scene().CreateObject("Weapons", &body->transform());
    holder.SetActive(false);
    FakeWeapons& weapons = holder.AddComponent<FakeWeapons>();
    rt.Frame(kDt);
    rt.Frame(kDt);
    EXPECT_EQ(weapons.calls, 1);
}

TEST(ReviveColliderTest, APulseRevivesTheFirstDownedPlayerItListsOnce) {
    sc::Runtime rt;
    sc::Scene& scene = rt.scene();
    sc::GameObject& pulse = scene.CreateObject("Revive");
    auto& sensor = pulse.AddComponent<DetectObstruction>();
    auto& revive = pulse.AddComponent<ReviveCollider>();
    revive.PlayerDetect = &sensor;
    // The player component sits below the listed body, as on the downed player's own peer.
    sc::GameObject& downed = scene.CreateObject("Downed");
    FakeDowned& player = scene.CreateObject("Controller", &downed.transform()).AddComponent<FakeDowned>();
    sensor.AddObject(downed);

    rt.Run(10, 1.0f / 60.0f);
    EXPECT_EQ(player.revives, 1);
    EXPECT_TRUE(revive.HasRevived);

    // A sensor destroyed before it is read leaves the pulse idle.
    sc::GameObject& other = scene.CreateObject("Revive2");
    auto& lone = other.AddComponent<ReviveCollider>();
    auto& gone = scene.CreateObject("Sensor").AddComponent<DetectObstruction>();
    gone.AddObject(downed);
    lone.PlayerDetect = &gone;
    scene.Destroy(gone.gameObject());
    rt.Run(10, 1.0f / 60.0f);
    EXPECT_EQ(player.revives, 1);
    EXPECT_FALSE(lone.HasRevived);
}

}  // namespace
}  // namespace game::test

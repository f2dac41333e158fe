// The shipped mission scene end to end: the local player's class gun is drawn in first
// person, fires at a prop in front of it, shows its spare magazines on the HUD and reloads.
#include <gtest/gtest.h>

#include "common/Layers.h"
#include "common/Tags.h"
#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/net/NetHub.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "player/Player.h"
#include "weapons/GunScript.h"
#include "weapons/Props.h"

namespace game::test {
namespace {

TEST(MissionShot, ThePlayersGunHitsAPropInFrontAndTheHudShowsItsMagazines) {
    sc::Runtime rt;
    rt.log().SetMinLevel(sc::LogLevel::Error);
    sc::NetHub hub{sc::NetHubSettings::Accepting({})};
    content::InstallServices(rt, &hub);
    content::RegisterGame(rt);
    Set(rt.prefs(), keys::Offline, 1);
    rt.LoadScene(1);
    rt.Run(120);
    Manager* m = rt.scene().FindObjectOfType<Manager>();
    ASSERT_TRUE(m && m->player);
    auto* local = dynamic_cast<Player*>(m->player.component());
    ASSERT_NE(local, nullptr);
    Player& player = *local;
    auto* gun = dynamic_cast<GunScript*>(player.currentGunScript.component());
    ASSERT_NE(gun, nullptr) << "the class's gun is the player's";
    EXPECT_TRUE(gun->gameObject().activeInHierarchy());

    // A crate on a stand, level with the eye, 4 m ahead.
    sc::Transform& eye = player.cam->transform();
    const sc::Vec3 ahead = eye.position() + sc::Vec3(eye.forward().x, 0, eye.forward().z).normalized() * 4;
    sc::GameObject& stand = rt.scene().CreateObject("Stand");
    stand.layer = layers::Ground;
    stand.transform().localPosition = ahead - sc::Vec3(0, 0.4f + 1.0f, 0);
    stand.AddComponent<sc::BoxCollider>().size = {1.2f, 2, 1.2f};
    sc::GameObject* crate = rt.scene().Instantiate("Spawnables/Crate", ahead - sc::Vec3(0, 0.4f, 0));
    ASSERT_NE(crate, nullptr);
    Props& prop = *crate->GetComponent<Props>();
    rt.Run(60);
    const float hp = prop.HP;

    auto& input = sc::ScriptedInput::Of(sc::Input::Of(rt));
    input.PressButton("Fire1");
    rt.Run(2);
    // The collider sits on the prop itself: two damage calls of GunDamage per ray.
    EXPECT_FLOAT_EQ(prop.HP, hp - 2 * gun->GunDamage / 3);
    EXPECT_EQ(gun->currentammo, gun->MagazineSize - 1);

    sc::GameObject* mag = rt.scene().FindWithTag(tags::CanvasMag);
    ASSERT_NE(mag, nullptr);
    const int spare = gun->magazines;
    // Rounds in the gun, then in the spare magazines.
    const int size = int(gun->MagazineSize);
    EXPECT_EQ(mag->GetComponent<sc::Text>()->text, std::to_string(size - 1) + " / " + std::to_string(spare * size));
    input.PressKey(sc::KeyCode::R);
    rt.Run(static_cast<int>((gun->ReloadDuration + 0.3f) * 60));
    EXPECT_EQ(gun->currentammo, gun->MagazineSize + 1);
    EXPECT_EQ(mag->GetComponent<sc::Text>()->text, std::to_string(size + 1) + " / " + std::to_string((spare - 1) * size));
}

}  // namespace
}  // namespace game::test

// The view of a drone or mini-camera with the shipped device templates: a device lost
// while the tablet opens leaves no view of nothing, and the look and the gun come back.
#include <gtest/gtest.h>

#include "common/Gadgets.h"
#include "content/Content.h"
#include "tests/player/MovementFixture.h"

namespace game::test {
namespace {

TEST_F(PlayerWorld, ADeviceLostWhileItsViewOpensGivesTheLookAndTheGunBack) {
    content::RegisterDeviceTemplates(rt);
    Floor();
    struct Case {
        const char* name;
        sc::KeyCode Player::*key;
        Ref<RemoteDevice> Player::*device;
        bool Player::*looking;
    };
    const Case cases[] = {
        {"drone", &Player::Drone_Key, &Player::Currentdrone, &Player::IsDroning},
        {"mini-camera", &Player::MiniCam_Key, &Player::CurrentMinicam, &Player::IsUsingMinicam},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (body) scene().Destroy(*body);
        Spawn();
        Run(0.2f);
        player->*c.key = sc::KeyCode::Alpha1;
        player->MinicamAmount = 1;
        script.PressKey(sc::KeyCode::Alpha1);
        Run(1.3f);  // thrown; the gun is back
        RemoteDevice* device = (player->*c.device).get();
        ASSERT_NE(device, nullptr);
        script.PressKey(sc::KeyCode::Alpha1);
        Run(0.2f);
        ASSERT_FALSE(fpc->canrotate) << "the tablet is opening";
        device->DestroyDevice();
        Run(1);
        EXPECT_FALSE(player->*c.looking);
        EXPECT_TRUE(fpc->canrotate);
        EXPECT_FALSE(player->IsAction);
        EXPECT_TRUE(player->currentGun->activeSelf());
    }
}

}  // namespace
}  // namespace game::test

// The view of a drone or mini-camera with the shipped device templates: a device lost
// while the tablet opens leaves no view of nothing, and the look and the gun come back.
#include <gtest/gtest.h>

#include "common/Gadgets.h"
#include "content/Content.h"
#include "tests/player/MovementFixture.h"
#include "tests/player/GadgetAccess.h"

namespace game::test {
namespace {

TEST_F(PlayerWorld, ADeviceLostWhileItsViewOpensGivesTheLookAndTheGunBack) {
    content::RegisterDeviceTemplates(rt);
    Floor();
    struct Case {
        const char* name;
        DeviceAction& (*gadget)(const sc::Component&);
    };
    const Case cases[] = {
        {"drone", &DeviceOf<DroneLaunch>},
        {"mini-camera", &DeviceOf<MinicamThrow>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (body) scene().Destroy(*body);
        Spawn();
        Run(0.2f);
        c.gadget(*player).key = sc::KeyCode::Alpha1;
        Gadget<MinicamThrow>(*player).amount = 1;
        script.PressKey(sc::KeyCode::Alpha1);
        Run(1.3f);  // thrown; the gun is back
        RemoteDevice* device = c.gadget(*player).device.get();
        ASSERT_NE(device, nullptr);
        script.PressKey(sc::KeyCode::Alpha1);
        Run(0.2f);
        ASSERT_FALSE(fpc->canrotate) << "the tablet is opening";
        device->DestroyDevice();
        Run(1);
        EXPECT_FALSE(c.gadget(*player).viewing);
        EXPECT_TRUE(fpc->canrotate);
        EXPECT_FALSE(player->IsAction);
        EXPECT_TRUE(player->currentGun->activeSelf());
    }
}

}  // namespace
}  // namespace game::test

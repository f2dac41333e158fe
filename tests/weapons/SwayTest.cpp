// The held gun's sway on the shipped player: bounded while the body turns or falls, and
// back at rest within the configured time after a 90 degree turn, however fast.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/Layers.h"
#include "content/Content.h"
#include "content/GunRecords.h"
#include "content/WeaponTemplates.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Scene.h"
#include "player/FirstPersonController.h"
#include "weapons/WeaponManager.h"

namespace game {
namespace {

constexpr float kDt = 1.0f / 60;

// GoogleTest builds a new fixture for each test, so a turned or falling body never carries over
// into the next one. The pointers refer to objects inside `rt` and are good only as long as it
// lives.
class Sway : public ::testing::Test {
protected:
    sc::Runtime rt;
    sc::GameObject* body = nullptr;
    GunSway* sway = nullptr;
    FirstPersonController* fpc = nullptr;

    void SetUp() override {
        rt.log().SetSink(nullptr);
        content::RegisterPlayerTemplate(rt);
        content::RegisterWeaponTemplates(rt);
        rt.RegisterScene(0, "Test", [](sc::Scene& s) {
            layers::Setup(s);
            sc::GameObject& floor = s.CreateObject("Floor");
            floor.layer = layers::Ground;
            floor.transform().localPosition = {0, -0.5f, 0};
            floor.AddComponent<sc::BoxCollider>().size = {100, 1, 100};
        });
        rt.LoadScene(0);
        Set(rt.prefs(), keys::SensX, 20.0f);  // a settings screen's middle: 2 degrees a unit
        Set(rt.prefs(), keys::SensY, 20.0f);
        body = rt.scene().Instantiate(content::kPlayerTemplate, {0, 1, 0});
        ASSERT_NE(body, nullptr);
        Run(1);
        sway = body->GetComponentInChildren<GunSway>();
        fpc = body->GetComponentInChildren<FirstPersonController>();
        ASSERT_NE(sway, nullptr);
        ASSERT_NE(fpc, nullptr);
    }
    void Run(float seconds) {
        // Adding a half rounds to the nearest frame: one second divided by the float `kDt` can
        // come out just under 60, which a plain cast would cut to 59.
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) rt.Frame(kDt);
    }
    sc::ScriptedInput& script() { return sc::ScriptedInput::Of(sc::Input::Of(rt)); }
    float Yaw() const { return body->transform().Find("Controller")->eulerAngles().y; }
};

TEST_F(Sway, AfterANinetyDegreeTurnAtAnyRateTheGunIsBackAtRestWithinTheRestTime) {
    sc::Runtime records;
    records.log().SetSink(nullptr);
    // The settings are read apart from the player and compared with the live component, so the
    // limits tested below are the configured ones.
    const content::GunSwaySettings shipped = content::Guns(records)->sway;
    EXPECT_FLOAT_EQ(sway->restTime, shipped.restTime);
    EXPECT_FLOAT_EQ(sway->maxOffset, shipped.maxOffset);
    ASSERT_LT(sway->Offset(), 1e-3f) << "at rest before the turn";
    // The fastest is the whole turn in one frame; the slowest a quarter second.
    for (int frames : {1, 3, 15}) {
        SCOPED_TRACE(std::to_string(frames) + " frames");
        const float start = Yaw();
        // Dividing by the live sensitivity keeps the turn at 90 degrees whatever the setting. At 2
        // degrees a unit, 1, 3 and 15 frames need 45, 15 and 3 units a frame.
        const float perFrame = 90.0f / static_cast<float>(frames) / fpc->mouseLook.XSensitivity;
        float widest = 0;
        script().SetAxis("Mouse X", perFrame);
        for (int f = 0; f < frames; ++f) {
            rt.Frame(kDt);
            widest = std::max(widest, sway->Offset());
        }
        script().SetAxis("Mouse X", 0);
        // Adding 360 before the remainder handles a yaw that wraps: from 300 to 30 the difference
        // is -270, which becomes 90.
        EXPECT_NEAR(std::fmod(Yaw() - start + 360, 360), 90, 1) << "the body turned a quarter";
        EXPECT_GT(widest, 0) << "the gun lagged behind the turn";
        float time = 0;
        // The clock starts after the last turning frame. The 5 second cap makes a gun that never
        // settles fail the check below instead of looping forever.
        for (; time < 5 && sway->Offset() > 1e-3f; time += kDt) {
            rt.Frame(kDt);
            widest = std::max(widest, sway->Offset());
        }
        EXPECT_LE(widest, sway->maxOffset + 1e-4f) << "never further than the clamp";
        EXPECT_LE(time, sway->restTime + 2 * kDt) << "at rest within the rest time";
    }
}

TEST_F(Sway, AFallingBodyMovesTheGunNoFurtherThanTheClamp) {
    // Ninety frames are 1.5 s, while a free fall of 40 m at 9.81 m/s² takes about 2.9 s, so the
    // body would still be in the air at the end.
    body->transform().SetPosition({0, 40, 0});
    float widest = 0;
    for (int f = 0; f < 90; ++f) {
        rt.Frame(kDt);
        widest = std::max(widest, sway->Offset());
    }
    // The lower bound matters too: a gun that hardly moved would pass the clamp check without
    // testing it.
    EXPECT_GT(widest, 0.5f * sway->maxOffset);
    EXPECT_LE(widest, sway->maxOffset + 1e-4f);
}

}  // namespace
}  // namespace game

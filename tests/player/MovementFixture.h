#pragma once
// One device with a physics scene (a floor, whatever a test adds) and the player template,
// driven through the scripted input source at a fixed frame time.
#include <gtest/gtest.h>

#include <string>

#include "content/Content.h"
#include "common/AimState.h"
#include "common/Layers.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"
#include "common/DetectObstruction.h"
#include "player/FirstPersonController.h"
#include "player/Player.h"

namespace game::test {

inline constexpr float kDt = 1.0f / 60.0f;

/// Stands in for the gun: the player reads its `Aiming` flag through the aiming seam.
class FakeGun : public sc::Component, public AimState {
    SC_COMPONENT(FakeGun)
public:
    bool Aiming = false;
    bool IsAiming() const override { return Aiming; }
    static void Reflect(sc::TypeBuilder<FakeGun>& t) { t.field("Aiming", &FakeGun::Aiming); }
};

class PlayerWorld : public ::testing::Test {
protected:
    sc::Runtime rt;
    sc::Input& input = sc::Input::Of(rt);
    sc::ScriptedInput& script = sc::ScriptedInput::Of(input);
    sc::GameObject* body = nullptr;
    Player* player = nullptr;
    FirstPersonController* fpc = nullptr;
    FakeGun* gun = nullptr;

    void SetUp() override {
        content::RegisterPlayerTemplate(rt);
        rt.RegisterScene(0, "Test", [](sc::Scene& s) { layers::Setup(s); });
        rt.LoadScene(0);
    }

    sc::Scene& scene() { return rt.scene(); }

    /// A static box of `size` whose top face centre is at `top`.
    sc::GameObject& Box(std::string name, sc::Vec3 top, sc::Vec3 size, std::string tag = "Untagged") {
        sc::GameObject& o = scene().CreateObject(std::move(name));
        o.layer = layers::Ground;
        o.SetTag(std::move(tag));
        o.transform().localPosition = top - sc::Vec3{0, size.y / 2, 0};
        o.AddComponent<sc::BoxCollider>().size = size;
        return o;
    }
    sc::GameObject& Floor() { return Box("Floor", {0, 0, 0}, {1000, 1, 1000}); }

    /// Spawns the template, switches its controller on (as the owner's presentation does)
    /// and gives it a drawn gun. Standing on a floor at y = 0 means a body origin at y = 1.
    Player& Spawn(sc::Vec3 at = {0, 1, 0}, float yaw = 0) {
        body = scene().Instantiate(content::kPlayerTemplate, at, sc::Quat::Euler(0, yaw, 0));
        EXPECT_NE(body, nullptr);
        sc::GameObject& controller = body->transform().Find("Controller")->gameObject();
        sc::Transform* holder = body->transform().Find("Controller/CamRotation/LeanCamera/Main Camera/LeanWeapon/WeaponHolder");
        // The stand-in gun replaces the template's own guns and their manager.
        for (sc::Transform* g : holder->children()) scene().Destroy(g->gameObject());
        sc::GameObject& gunObject = scene().CreateObject("Gun", holder);
        gun = &gunObject.AddComponent<FakeGun>();
        controller.SetActive(true);
        player = controller.GetComponent<Player>();
        fpc = controller.GetComponent<FirstPersonController>();
        player->currentGun = &gunObject;
        player->currentGunScript = gun;
        return *player;
    }

    sc::Rigidbody& Body() { return *body->GetComponent<sc::Rigidbody>(); }
    sc::Vec3 Position() { return body->transform().position(); }
    /// The body velocity in its own axes (x right, z forward).
    sc::Vec3 LocalVelocity() { return body->transform().InverseTransformDirection(Body().velocity()); }

    void Run(float seconds, float dt = kDt) {
        const int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < frames; ++i) rt.Frame(dt);
    }

    /// Puts a sensor in the given state by hand: for bodies away from anything solid, so
    /// that no physics notice disturbs it.
    void SetSensor(DetectObstruction& sensor, bool reporting) {
        if (!marker_) marker_ = &scene().CreateObject("Marker");
        if (reporting)
            sensor.AddObject(*marker_);
        else
            sensor.RemoveObject(*marker_);
    }
    /// The ground sensor by hand, seen by both controllers in the next frame whatever
    /// their update order.
    void SetGrounded(bool grounded) {
        SetSensor(*fpc->DetectGround, grounded);
        fpc->GroundCheck();
    }

private:
    sc::GameObject* marker_ = nullptr;
};

}  // namespace game::test

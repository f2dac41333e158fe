#pragma once
// The body controller of the local player: turns the movement stick into forces on the
// body, decides from its ground sensor whether the body stands on something, and drives
// the look once all per-frame work is done. It sits beside `Player` on the player's
// controller object, which is active on the owner's peer only.
#include "common/BodyController.h"
#include "common/BodyMotion.h"
#include "common/GadgetState.h"
#include "common/Ref.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"
#include "player/MouseLook.h"

namespace sc {
class CapsuleCollider;
class Rigidbody;
class Transform;
}  // namespace sc

namespace game {

class DetectObstruction;
class Player;

struct MovementSettings {
    // Drive rates per axis; they multiply `Player::currentSpeed`.
    float ForwardSpeed = 8;
    float BackwardSpeed = 4;
    float StrafeSpeed = 4;
};

struct AdvancedSettings {
    /// Walking follows a turn of the view in the air too.
    bool airControl = false;
};

class FirstPersonController : public sc::Component, public BodyMotion, public BodyController {
    SC_COMPONENT(FirstPersonController)
public:
    /// Body velocity in body-local axes, refreshed each frame.
    sc::Vec3 relativeMovementUpdate;
    sc::Vec3 RelativeVelocity() const override { return relativeMovementUpdate; }
    /// Body displacement over 0.05 s in body-local axes, sampled every 0.1 s.
    sc::Vec3 relativeTransform;
    /// Configured: the transform that pitches the view (the camera's pivot).
    sc::Transform* cam = nullptr;
    MovementSettings movementSettings;
    MouseLook mouseLook;
    AdvancedSettings advancedSettings;
    /// Configured: the sensor under the feet (a child of this object).
    DetectObstruction* DetectGround = nullptr;
    /// Configured: the owning player, beside this component.
    Player* player = nullptr;
    // Found at creation: the body (the nearest Rigidbody up the tree) and its capsule.
    sc::Handle<sc::Rigidbody> m_RigidBody;
    sc::Handle<sc::CapsuleCollider> m_Capsule;
    bool m_IsGrounded = false;
    /// Look enabled. While false the look is frozen and `Player` keeps the body kinematic.
    bool canrotate = true;
    /// Configured: look input turns the camera alone.
    bool rotatecamonly = false;
    /// Drive forces allowed.
    bool CanMove = true;
    /// Look sensitivities from the store ("SensX", "SensY" divided by 10).
    float def_sensX = 0;
    float def_sensY = 0;
    /// Configured: the share of the look sensitivity left while the gun aims.
    float aimedSensitivity = 0.5f;
    /// Configured: drive force per unit of `Player::currentSpeed` and axis rate, per second.
    float driveFactor = 0.5f;
    /// Body position at the last sample.
    sc::Vec3 lastpos;

    bool Grounded() const override { return m_IsGrounded; }
    void KickLook(float pitch, float yaw) override;

    /// Samples the body position and schedules UpdatePos 0.05 s later. Repeats every 0.1 s.
    void LastPos();
    /// relativeTransform := the body-local displacement since LastPos.
    void UpdatePos();
    /// m_IsGrounded := the ground sensor reports an obstruction (no casts).
    void GroundCheck();
    /// The raw movement axes: x = "Horizontal", y = "Vertical".
    sc::Vec2 GetInput() const;

    void Awake() override;
    /// Sensitivities, ground check, body-local velocity and the drive forces.
    void Update() override;
    /// The look, after every other per-frame step.
    void LateUpdate() override;

    static void Reflect(sc::TypeBuilder<FirstPersonController>& t);

private:
    void RotateView();
    Ref<GadgetState> gadgets_;  // beside this component: a drone view keeps the look still
};

}  // namespace game

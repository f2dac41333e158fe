#pragma once
// A simulated body. Its colliders are those on its own object and on descendants up to the
// next Rigidbody (one compound shape); with none it still moves, but touches nothing.
//
// Each physics step, in order: the body is put at its object's pose if code moved the
// object since the last step (a kinematic body moved that way travels there over the
// step and pushes what is in its path; Teleport jumps instead); drag is applied (v ← v / (1 + drag·dt), likewise the
// angular velocity with angularDrag); then gravity (when useGravity) and everything added
// by AddForce/AddTorque since the last step; frozen axes are zeroed; Bullet moves the body
// and the resulting pose is written back to the object's Transform.
//
// Moving platforms: a dynamic body standing on a kinematic one (a contact under it, the
// surface no steeper than about 50 degrees) is carried by it: each step moves it with the
// platform's motion over the step, turning included, on top of its own. Its velocity is
// then its own, relative to the platform (a rider seated in a moving vehicle reads zero);
// stepping off or on keeps its motion in the world, moved into the new frame.
//
// The centre of mass is the object's origin; the inertia is that of the box bounding its
// colliders. Bodies never sleep.
#include <cstdint>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace sc {

class PhysicsWorld;

/// How AddForce and AddTorque read their vector.
enum class ForceMode {
    Force,           // N (N·m): integrated over the next step, scaled by 1/mass
    Acceleration,    // m/s² (rad/s²): integrated over the next step, mass ignored
    Impulse,         // N·s (N·m·s): a change of momentum at the next step
    VelocityChange,  // m/s (rad/s): a change of velocity at the next step, mass ignored
};

/// Bits of Rigidbody::constraints. Axes are world axes.
namespace RigidbodyConstraints {
inline constexpr int None = 0;
inline constexpr int FreezePositionX = 1 << 1;
inline constexpr int FreezePositionY = 1 << 2;
inline constexpr int FreezePositionZ = 1 << 3;
inline constexpr int FreezeRotationX = 1 << 4;
inline constexpr int FreezeRotationY = 1 << 5;
inline constexpr int FreezeRotationZ = 1 << 6;
inline constexpr int FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ;
inline constexpr int FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ;
inline constexpr int FreezeAll = FreezePosition | FreezeRotation;
}  // namespace RigidbodyConstraints

class Rigidbody : public Component {
    SC_COMPONENT(Rigidbody)
public:
    /// kg; values below 1e-4 count as 1e-4.
    float mass = 1;
    /// Linear drag, 1/s (see the step order above). 0: none.
    float drag = 0;
    /// Angular drag, 1/s.
    float angularDrag = 0.05f;
    bool useGravity = true;
    /// A kinematic body ignores forces, gravity and contacts and moves only where code
    /// puts its Transform; it still pushes dynamic bodies. May change at any time.
    bool isKinematic = false;
    /// RigidbodyConstraints bits.
    int constraints = RigidbodyConstraints::None;
    /// Follows the body's centre along its motion each step, so that a fast, small body (a
    /// thrown device, a projectile) stops at a thin wall instead of passing through it
    /// between two steps: it is put back where the path meets a collider and the next step
    /// makes the contact. Costs one ray per step that moves it further than a quarter of
    /// its thinnest extent.
    bool continuousCollision = false;

    bool freezeRotation() const {
        return (constraints & RigidbodyConstraints::FreezeRotation) == RigidbodyConstraints::FreezeRotation;
    }
    void SetFreezeRotation(bool on);

    /// m/s, world axes, relative to the carrier while the body is carried (see above).
    /// Setting takes effect at once (frozen axes are zeroed) and is what
    /// the next step starts from. A kinematic body keeps what was last set.
    Vec3 velocity() const { return velocity_; }
    void SetVelocity(Vec3 v);
    /// rad/s, world axes.
    Vec3 angularVelocity() const { return angularVelocity_; }
    void SetAngularVelocity(Vec3 w);

    /// The body's pose is its object's world pose.
    Vec3 position() const;
    Quat rotation() const;

    /// Adds to what the next step applies; several calls in one frame add up. Ignored by
    /// kinematic bodies (and discarded when the body turns kinematic before the step).
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    /// As AddForce, with the vector in the body's local axes (read at the time of the call).
    void AddRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    /// Force at a world point: the force plus the torque it exerts about the origin.
    void AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);

    /// The kinematic body this one stands on and is carried by, as the last physics step
    /// found it; null when none (or the body is not in a world).
    Rigidbody* carrier() const;

    /// Velocity of a world point moving with the body, m/s.
    Vec3 GetPointVelocity(Vec3 worldPoint) const;

    /// Places the body and its object at a world pose at once, as a jump, not a motion:
    /// nothing is derived from the distance covered, so the body pushes nothing it lands
    /// on or passes, and it is left at rest (velocity and angular velocity zero, forces
    /// added since the last step dropped). For kinematic and dynamic bodies alike; queries
    /// see the new pose at once. Use it for every placement (spawns, respawns, seats,
    /// network snaps); moving the Transform of a kinematic body is motion and pushes with
    /// the speed of the move. A non-finite pose is refused (logged, nothing changes).
    void Teleport(Vec3 position, Quat rotation);

    static void Reflect(TypeBuilder<Rigidbody>& t);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    Vec3 FilterLinear(Vec3 v) const;
    Vec3 FilterAngular(Vec3 w) const;

    Vec3 velocity_;
    Vec3 angularVelocity_;
    // Added since the last step, world axes, by kind of integration.
    Vec3 force_, acceleration_, impulse_, velocityChange_;
    Vec3 torque_, angularAcceleration_, angularImpulse_, angularVelocityChange_;
    PhysicsWorld* world_ = nullptr;  // set while registered
    uint32_t serial_ = 0;
};

}  // namespace sc

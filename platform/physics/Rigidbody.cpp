/*
 * Keeps a body's velocities and the pushes it has been given between physics steps, and hands the
 * body to its scene's PhysicsWorld while it is enabled. Force and torque calls only add to sums,
 * one for each mode, so they move nothing by themselves. Velocity setters pass through the
 * constraint filters, while Teleport writes the transform directly, clears all motion and then
 * tells the world.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>

#include "platform/app/Runtime.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"

namespace sc {

// Both velocities are read from text through their setters, so the constraints held at that moment
// filter them. Text that does not parse returns false and leaves the velocity as it was.
void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass, Range{0, 100000, true})
        .field("drag", &Rigidbody::drag, Range{0, 1000})
        .field("angularDrag", &Rigidbody::angularDrag, Range{0, 1000})
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("constraints", &Rigidbody::constraints, Range{0, RigidbodyConstraints::FreezeAll})
        .field("continuousCollision", &Rigidbody::continuousCollision)
        .field("velocity", "Vec3", [](const Rigidbody& r) { return ToString(r.velocity()); },
               [](Rigidbody& r, const std::string& s) {
                   Vec3 v;
                   if (!Parse(s, v)) return false;
                   r.SetVelocity(v);
                   return true;
               })
        .range({-1000, 1000})
        .field("angularVelocity", "Vec3", [](const Rigidbody& r) { return ToString(r.angularVelocity()); },
               [](Rigidbody& r, const std::string& s) {
                   Vec3 v;
                   if (!Parse(s, v)) return false;
                   r.SetAngularVelocity(v);
                   return true;
               })
        .range({-1000, 1000});
}

void Rigidbody::OnEnable() { scene().system<PhysicsWorld>().Register(*this); }

void Rigidbody::OnDisable() {
    if (world_) world_->Unregister(*this);
}

void Rigidbody::SetFreezeRotation(bool on) {
    if (on)
        constraints |= RigidbodyConstraints::FreezeRotation;
    else
        constraints &= ~RigidbodyConstraints::FreezeRotation;
    // Drops spin already present about an axis just frozen. Unfreezing does not bring it back.
    angularVelocity_ = FilterAngular(angularVelocity_);
}

// Works on world axes: with only FreezePositionY set, (3, -2, 1) becomes (3, 0, 1).
Vec3 Rigidbody::FilterLinear(Vec3 v) const {
    if (constraints & RigidbodyConstraints::FreezePositionX) v.x = 0;
    if (constraints & RigidbodyConstraints::FreezePositionY) v.y = 0;
    if (constraints & RigidbodyConstraints::FreezePositionZ) v.z = 0;
    return v;
}

Vec3 Rigidbody::FilterAngular(Vec3 w) const {
    if (constraints & RigidbodyConstraints::FreezeRotationX) w.x = 0;
    if (constraints & RigidbodyConstraints::FreezeRotationY) w.y = 0;
    if (constraints & RigidbodyConstraints::FreezeRotationZ) w.z = 0;
    return w;
}

void Rigidbody::SetVelocity(Vec3 v) { velocity_ = FilterLinear(v); }
void Rigidbody::SetAngularVelocity(Vec3 w) { angularVelocity_ = FilterAngular(w); }

Vec3 Rigidbody::position() const { return transform().position(); }
Quat Rigidbody::rotation() const { return transform().rotation(); }

void Rigidbody::AddForce(Vec3 f, ForceMode mode) {
    // A push on a kinematic body is dropped, not saved for when it turns dynamic.
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force: force_ += f; break;
        case ForceMode::Acceleration: acceleration_ += f; break;
        case ForceMode::Impulse: impulse_ += f; break;
        case ForceMode::VelocityChange: velocityChange_ += f; break;
    }
}

void Rigidbody::AddRelativeForce(Vec3 f, ForceMode mode) {
    // The direction is turned to world space now, so later rotation of the body does not turn the
    // stored force.
    AddForce(transform().TransformDirection(f), mode);
}

void Rigidbody::AddTorque(Vec3 t, ForceMode mode) {
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force: torque_ += t; break;
        case ForceMode::Acceleration: angularAcceleration_ += t; break;
        case ForceMode::Impulse: angularImpulse_ += t; break;
        case ForceMode::VelocityChange: angularVelocityChange_ += t; break;
    }
}

void Rigidbody::AddRelativeTorque(Vec3 t, ForceMode mode) {
    AddTorque(transform().TransformDirection(t), mode);
}

void Rigidbody::AddForceAtPosition(Vec3 f, Vec3 worldPoint, ForceMode mode) {
    AddForce(f, mode);
    // The lever arm runs from the object's position: a force (0, 10, 0) applied 1 m along x from
    // it adds a torque of (0, 0, 10).
    AddTorque(Vec3::Cross(worldPoint - position(), f), mode);
}

void Rigidbody::Teleport(Vec3 p, Quat r) {
    auto finite = [](float v) { return std::isfinite(v); };
    // A quaternion shorter than about 1e-6 has no usable direction to normalize. A refused call
    // leaves pose, velocities and sums untouched.
    if (!finite(p.x) || !finite(p.y) || !finite(p.z) || !finite(r.x) || !finite(r.y) || !finite(r.z) ||
        !finite(r.w) || Quat::Dot(r, r) < 1e-12f) {
        runtime().log().Warning("physics: Teleport of '" + gameObject().path() +
                                "' to a non-finite position or rotation refused");
        return;
    }
    transform().SetPosition(p);
    transform().SetRotation(r.normalized());
    velocity_ = angularVelocity_ = Vec3::zero();
    force_ = acceleration_ = impulse_ = velocityChange_ = Vec3::zero();
    torque_ = angularAcceleration_ = angularImpulse_ = angularVelocityChange_ = Vec3::zero();
    // Comes last, so the world is told once the new pose and zeroed motion are in place.
    if (world_) world_->Teleported(*this);
}

Rigidbody* Rigidbody::carrier() const { return world_ ? world_->CarrierOf(*this) : nullptr; }

Vec3 Rigidbody::GetPointVelocity(Vec3 worldPoint) const {
    // Spin adds w x r: with velocity (1, 0, 0), spin (0, 2, 0) and a point 3 m along z, the result
    // is (7, 0, 0).
    return velocity_ + Vec3::Cross(angularVelocity_, worldPoint - position());
}

}  // namespace sc

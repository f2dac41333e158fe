#pragma once
// The physics world of one scene: `scene.system<PhysicsWorld>()`. It steps once per
// physics step of its runtime, with the step's dt, and then delivers, in this order and
// each list sorted by the colliders' registration order:
//   1. OnTriggerExit, 2. OnTriggerEnter: for each (trigger, other collider) pair whose
//      overlap ended / began in the step, to the components of both colliders' objects;
//   3. OnCollisionEnter: for each pair of solid colliders whose contact began, to the
//      components of both colliders' objects and of their bodies' objects when those
//      differ.
// Only active, enabled components receive notices. A pair ends silently when either
// collider leaves the world (deactivated, disabled, destroyed): no exit is sent.
//
// Pairs: triggers notice every collider they overlap (static ones and other triggers
// included) except the colliders of their own body, judged on the poses after the step;
// solid pairs collide only when one side is a dynamic body; every pair is filtered by the
// layer matrix (settings()). A contact or overlap begins when the shapes touch
// (distance <= 0) and lasts while they stay within 1 cm.
//
// Everything here runs on the game thread. Worlds share nothing; each owns its Bullet
// world.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/PhysicsSettings.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Scene.h"

namespace sc {

class Collider;
class Rigidbody;
class SpringJoint;

class PhysicsWorld : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;

    Scene& scene() const { return scene_; }
    PhysicsSettings& settings() { return settings_; }
    const PhysicsSettings& settings() const { return settings_; }

    /// One step of `dt` seconds (the runtime passes its physics step); notices follow.
    void FixedStep(float dt) override;

    // ---- queries ----
    // Queries see colliders added or removed since the last step at once; moved objects
    // at their poses of the last step unless SyncTransforms() ran (or
    // settings().autoSyncTransforms is set). Non-finite input finds nothing (logged).

    /// The closest solid collider on `mask` hit by the ray, triggers skipped. `direction`
    /// need not be unit length (zero finds nothing). A ray that starts inside a collider
    /// does not hit that collider.
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = std::numeric_limits<float>::infinity(),
                 LayerMask mask = LayerMask::Everything(), RaycastHit* hit = nullptr);
    bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity(),
                 LayerMask mask = LayerMask::Everything()) {
        return Raycast(origin, direction, maxDistance, mask, &hit);
    }
    /// Every solid collider on `mask` the ray hits, nearest first (ties by registration).
    std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction,
                                       float maxDistance = std::numeric_limits<float>::infinity(),
                                       LayerMask mask = LayerMask::Everything());
    /// True when the segment from `from` to `to` meets a solid collider on `mask`
    /// (line of sight is blocked); `hit`, when given, receives the one nearest `from`.
    bool Linecast(Vec3 from, Vec3 to, LayerMask mask = LayerMask::Everything(), RaycastHit* hit = nullptr);
    /// Every collider on `mask` touching or inside the sphere, triggers included, each
    /// once, in registration order.
    std::vector<Collider*> OverlapSphere(Vec3 center, float radius, LayerMask mask = LayerMask::Everything());

    /// Brings objects moved, re-parented or re-shaped since the last step into the world
    /// now (the step does this itself). Transforms and colliders report their writes, so
    /// only those written are looked at: a level of static boxes costs nothing per step.
    /// Writing one component of a pose or shape vector (`localPosition.x = 1`) is not
    /// reported: assign the whole value or use a setter.
    void SyncTransforms();

    /// The kinematic body `body` stands on and is carried by, as the last step found it
    /// (null: none). See Rigidbody::carrier.
    Rigidbody* CarrierOf(const Rigidbody& body) const;

    // ---- inspection ----
    int bodyCount() const;
    int colliderCount() const;
    /// Physics steps run by this world.
    uint64_t stepCount() const { return steps_; }

private:
    friend class Rigidbody;
    friend class Collider;
    friend class SpringJoint;
    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body);
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Register(SpringJoint& joint);
    void Unregister(SpringJoint& joint);
    void Teleported(Rigidbody& body);
    void ColliderChanged(Collider& collider);

    struct Impl;
    Scene& scene_;
    PhysicsSettings settings_;
    std::unique_ptr<Impl> impl_;
    uint64_t steps_ = 0;
};

}  // namespace sc

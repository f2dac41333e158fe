#pragma once
// Base of the collider shapes. A collider belongs to the nearest Rigidbody on its object or
// an ancestor (one compound body); without one it is static. It is in the world while its
// object is active and the component enabled: deactivation, disabling and destruction
// take it out without any exit or contact notice.
//
// Shapes take the object's lossyScale: a box scales per axis, a sphere by the largest
// axis, a capsule's height by y and its radius by the larger of x and z.
#include <cstdint>

#include "platform/core/Math.h"
#include "platform/physics/LayerMask.h"
#include "platform/scene/Component.h"

namespace sc {

class PhysicsWorld;
class Rigidbody;

/// A collider's shape in its object's local frame, before scaling.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vec3 center;
    Vec3 size{1, 1, 1};  // box
    float radius = 0.5f; // sphere, capsule
    float height = 2;    // capsule, total (caps included), along y
    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
public:
    /// A trigger volume: no contact response, notices OnTriggerEnter/OnTriggerExit, skipped
    /// by rays and segment casts, found by OverlapSphere. May change at any time.
    bool isTrigger = false;
    /// Friction coefficient; Bullet multiplies those of the two sides. A compound body
    /// uses the friction and bounciness of its first collider.
    float friction = 0.6f;
    /// Restitution 0..1; multiplied like friction.
    float bounciness = 0;
    /// A trigger notices no collider on these layers, on top of the layer matrix: a sensor
    /// that looks for one kind of object need not test every member of a crowd of others.
    /// Takes effect at the next step. Solid colliders ignore it.
    LayerMask excludeLayers;

    /// The body this collider belongs to (nearest enabled Rigidbody on its object or an
    /// ancestor, active in the hierarchy), or nullptr.
    Rigidbody* attachedRigidbody() const;

    virtual ColliderShape shape() const = 0;

    void OnEnable() override;
    void OnDisable() override;

protected:
    template <class T> static void ReflectCollider(TypeBuilder<T>& t) {
        t.field("isTrigger", &Collider::isTrigger)
            .field("friction", &Collider::friction)
            .field("bounciness", &Collider::bounciness);
    }

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;  // set while registered
    uint32_t serial_ = 0;
};

}  // namespace sc

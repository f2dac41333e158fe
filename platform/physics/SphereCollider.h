/*
 * Describes a sphere to the physics layer: shape() copies the current centre and radius into a
 * fresh ColliderShape on each call, and Reflect exposes both after the fields common to colliders.
 */
#pragma once
#include "platform/physics/Collider.h"

namespace sc {

class SphereCollider : public Collider {
    SC_COMPONENT(SphereCollider)
public:
    Vec3 center;
    float radius = 0.5f;

    ColliderShape shape() const override {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Sphere;
        s.center = center;
        s.radius = radius;
        return s;
    }
    static void Reflect(TypeBuilder<SphereCollider>& t) {
        ReflectCollider(t);
        t.field("center", &SphereCollider::center).field("radius", &SphereCollider::radius);
    }
};

}  // namespace sc

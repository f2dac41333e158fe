/*
 * Supplies a sphere to the physics layer: shape() copies the current center and radius into a
 * fresh ColliderShape whose other members keep their defaults, and Reflect exposes both fields
 * with their allowed ranges.
 */
#pragma once
#include "platform/physics/Collider.h"

namespace sc {

class SphereCollider : public Collider {
    SC_COMPONENT(SphereCollider)
public:
    ColliderVector center{*this, Vec3::zero()};
    ColliderValue<float> radius{*this, 0.5f};

    ColliderShape shape() const override {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Sphere;
        s.center = center;
        s.radius = radius;
        return s;
    }
    static void Reflect(TypeBuilder<SphereCollider>& t) {
        ReflectCollider(t);
        ReflectValue(t, "center", &SphereCollider::center).range({-10000, 10000});
        ReflectValue(t, "radius", &SphereCollider::radius).range({0, 1000});
    }
};

}  // namespace sc

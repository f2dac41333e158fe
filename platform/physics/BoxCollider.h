/*
 * Describes a box to the physics world: assigning a new centre or size notifies the world, which
 * can then read both, still unscaled, through shape().
 */
#pragma once
#include "platform/physics/Collider.h"

namespace sc {

class BoxCollider : public Collider {
    SC_COMPONENT(BoxCollider)
public:
    /// Local frame of the object, metres before scaling.
    ColliderVector center{*this, Vec3::zero()};
    ColliderVector size{*this, Vec3{1, 1, 1}};

    // Radius and height keep their defaults, so two box shapes compare equal exactly when centre
    // and size match.
    ColliderShape shape() const override {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Box;
        s.center = center;
        s.size = size;
        return s;
    }
    static void Reflect(TypeBuilder<BoxCollider>& t) {
        ReflectCollider(t);
        ReflectValue(t, "center", &BoxCollider::center).range({-10000, 10000});
        ReflectValue(t, "size", &BoxCollider::size).range({0, 10000});
    }
};

}  // namespace sc

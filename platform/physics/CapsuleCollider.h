#pragma once
#include "platform/physics/Collider.h"

namespace sc {

/// An upright capsule (along the object's y axis). `height` is the total height, caps
/// included; a height below 2·radius gives a sphere. Height and radius may change every
/// frame: the new shape takes effect at the next step.
class CapsuleCollider : public Collider {
    SC_COMPONENT(CapsuleCollider)
public:
    ColliderVector center{*this, Vec3::zero()};
    ColliderValue<float> radius{*this, 0.5f};
    ColliderValue<float> height{*this, 2.0f};

    ColliderShape shape() const override {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Capsule;
        s.center = center;
        s.radius = radius;
        s.height = height;
        return s;
    }
    static void Reflect(TypeBuilder<CapsuleCollider>& t) {
        ReflectCollider(t);
        ReflectValue(t, "center", &CapsuleCollider::center).range({-10000, 10000});
        ReflectValue(t, "radius", &CapsuleCollider::radius).range({0, 1000});
        ReflectValue(t, "height", &CapsuleCollider::height).range({0, 1000});
    }
};

}  // namespace sc

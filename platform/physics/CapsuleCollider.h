#pragma once
#include "platform/physics/Collider.h"

namespace sc {

/// An upright capsule (along the object's y axis). `height` is the total height, caps
/// included; a height below 2·radius gives a sphere. Height and radius may change every
/// frame: the new shape takes effect at the next step.
class CapsuleCollider : public Collider {
    SC_COMPONENT(CapsuleCollider)
public:
    Vec3 center;
    float radius = 0.5f;
    float height = 2;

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
        t.field("center", &CapsuleCollider::center)
            .field("radius", &CapsuleCollider::radius)
            .field("height", &CapsuleCollider::height);
    }
};

}  // namespace sc

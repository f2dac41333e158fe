/*
 * Copies the box's fields into a new ColliderShape at each shape() call, so the result follows
 * later edits.
 */
#pragma once
#include "platform/physics/Collider.h"

namespace sc {

class BoxCollider : public Collider {
    SC_COMPONENT(BoxCollider)
public:
    /// Local frame of the object, metres before scaling.
    Vec3 center;
    Vec3 size{1, 1, 1};

    ColliderShape shape() const override {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Box;
        s.center = center;
        s.size = size;
        // Radius and height stay at their defaults, so boxes with equal centre and size compare
        // equal.
        return s;
    }
    static void Reflect(TypeBuilder<BoxCollider>& t) {
        ReflectCollider(t);
        t.field("center", &BoxCollider::center).field("size", &BoxCollider::size);
    }
};

}  // namespace sc

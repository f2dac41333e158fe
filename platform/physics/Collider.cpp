/*
 * Ties a collider to its scene's PhysicsWorld while it is enabled, and finds the body it belongs
 * to by walking up the hierarchy.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"

namespace sc {

Rigidbody* Collider::attachedRigidbody() const {
    if (!gameObject().activeInHierarchy()) return nullptr;
    // Starts at the collider's own object; a disabled Rigidbody is passed over for one higher up.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled())
            return rb;
    return nullptr;
}

void Collider::FieldsChanged() {
    if (world_) world_->ColliderChanged(*this);
}

void Collider::OnEnable() { scene().system<PhysicsWorld>().Register(*this); }

void Collider::OnDisable() {
    if (world_) world_->Unregister(*this);
}

}  // namespace sc

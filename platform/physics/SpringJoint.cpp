/*
 * Registers a spring joint with the scene's PhysicsWorld and finds its two ends in world space;
 * the spring force is not computed here. The connected object is kept as an id and looked up again
 * on each use, so no pointer to it is held between calls.
 */
#include "platform/physics/SpringJoint.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"

namespace sc {

void SpringJoint::Reflect(TypeBuilder<SpringJoint>& t) {
    t.field("spring", &SpringJoint::spring, Range{0, 1e6})
        .field("damper", &SpringJoint::damper, Range{0, 1e5})
        .field("minDistance", &SpringJoint::minDistance, Range{0, 10000})
        .field("maxDistance", &SpringJoint::maxDistance, Range{0, 10000})
        .field("anchor", &SpringJoint::anchor, Range{-10000, 10000})
        .field("connectedAnchor", &SpringJoint::connectedAnchor)
        .unranged("a point anywhere in a map when no object is connected");
}

void SpringJoint::OnEnable() { scene().system<PhysicsWorld>().Register(*this); }

void SpringJoint::OnDisable() {
    // world_ is null unless the joint is registered, so disabling an unregistered joint does
    // nothing.
    if (world_) world_->Unregister(*this);
}

void SpringJoint::SetConnectedObject(GameObject* object) { connected_ = object ? object->id() : ObjectId{}; }

void SpringJoint::SetConnectedBody(Rigidbody* body) {
    // The body itself is not stored; connectedBody finds it again through its object.
    SetConnectedObject(body ? &body->gameObject() : nullptr);
}

GameObject* SpringJoint::connectedObject() const {
    return connected_.valid() ? scene().Get(connected_) : nullptr;
}

Rigidbody* SpringJoint::connectedBody() const {
    GameObject* o = connectedObject();
    return o ? o->GetComponent<Rigidbody>() : nullptr;
}

Vec3 SpringJoint::worldAnchor() const { return transform().TransformPoint(anchor); }

Vec3 SpringJoint::worldConnectedAnchor() const {
    if (GameObject* o = connectedObject()) return o->transform().TransformPoint(connectedAnchor);
    return connectedAnchor;
}

}  // namespace sc

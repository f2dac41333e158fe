#pragma once
// A spring between this object's Rigidbody and either another body or a fixed point (an
// anchor object without a body, or a world point). It acts only while the distance d
// between the two anchor points lies outside [minDistance, maxDistance]:
//   stretch = d - clamp(d, minDistance, maxDistance)
//   F = -(spring·stretch + damper·(relative velocity along the line)) along the line,
// applied to this body at its anchor each physics step (the connected body, if dynamic,
// gets -F). Every field may change every frame; the next step uses the new values.
#include <cstdint>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

namespace sc {

class PhysicsWorld;
class Rigidbody;

class SpringJoint : public Component {
    SC_COMPONENT(SpringJoint)
public:
    /// N/m.
    float spring = 10;
    /// N·s/m, along the line only.
    float damper = 0.2f;
    /// Metres; maxDistance below minDistance counts as minDistance.
    float minDistance = 0;
    float maxDistance = 0;
    /// The anchor on this body, in its object's local frame.
    Vec3 anchor;
    /// The other end: in the connected object's local frame, or in world space when
    /// nothing is connected.
    Vec3 connectedAnchor;

    /// Connects to an object (with or without a Rigidbody: without one it is a fixed
    /// point that follows the object); nullptr connects to the world point connectedAnchor.
    /// A destroyed or inactive connected object leaves the joint slack.
    void SetConnectedObject(GameObject* object);
    void SetConnectedBody(Rigidbody* body);
    GameObject* connectedObject() const;
    /// The connected object's Rigidbody, or nullptr.
    Rigidbody* connectedBody() const;

    /// World positions of the two ends now.
    Vec3 worldAnchor() const;
    Vec3 worldConnectedAnchor() const;

    static void Reflect(TypeBuilder<SpringJoint>& t);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    ObjectId connected_;
    PhysicsWorld* world_ = nullptr;  // set while registered
    uint32_t serial_ = 0;
};

}  // namespace sc

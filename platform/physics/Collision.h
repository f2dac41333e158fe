#pragma once
// What OnCollisionEnter receives: the other side of a contact that began this step.
#include <vector>

#include "platform/core/Math.h"

namespace sc {

class Collider;
class Rigidbody;
class GameObject;

/// One point of a contact, seen from the receiving side.
struct ContactPoint {
    /// On the surface of the other collider, world space.
    Vec3 point;
    /// Unit normal pointing from the other collider towards this one.
    Vec3 normal;
    /// Negative while the two overlap, metres.
    float separation = 0;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

/// The other collider of a contact that began in the last physics step. Pointers stay
/// valid until the end of the frame (destruction is deferred to it).
struct Collision {
    /// The collider touched.
    Collider* collider = nullptr;
    /// Its body, or nullptr for a static collider.
    Rigidbody* rigidbody = nullptr;
    /// The object of the collider touched (not of its body).
    GameObject* gameObject = nullptr;
    /// The other body's velocity minus this one's, as they were before the step (static
    /// sides count as still), m/s.
    Vec3 relativeVelocity;
    /// Points between the pair of colliders, at least one.
    std::vector<ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
};

}  // namespace sc

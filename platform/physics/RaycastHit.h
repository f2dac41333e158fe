#pragma once
#include "platform/core/Math.h"

namespace sc {

class Collider;
class GameObject;
class Rigidbody;

/// The result of a ray or segment cast. Pointers stay valid until the end of the frame.
struct RaycastHit {
    /// Where the ray meets the surface, world space.
    Vec3 point;
    /// Unit surface normal at the point, facing the ray's origin side.
    Vec3 normal;
    /// From the ray's origin to the point, metres.
    float distance = 0;
    Collider* collider = nullptr;
    /// The collider's object.
    GameObject* gameObject = nullptr;
    /// The collider's body, or nullptr for a static collider.
    Rigidbody* rigidbody = nullptr;
};

}  // namespace sc

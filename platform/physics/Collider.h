#pragma once
// Base of the collider shapes. A collider belongs to the nearest Rigidbody on its object or
// an ancestor (one compound body); without one it is static. It is in the world while its
// object is active and the component enabled: deactivation, disabling and destruction
// take it out without any exit or contact notice.
//
// Shapes take the object's lossyScale: a box scales per axis, a sphere by the largest
// axis, a capsule's height by y and its radius by the larger of x and z.
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/core/Math.h"
#include "platform/physics/LayerMask.h"
#include "platform/scene/Component.h"

namespace sc {

class Collider;
class PhysicsWorld;
class Rigidbody;

/// A collider's own number or flag: reads as its value; assigning it tells the physics
/// world, which re-reads the collider at its next sync (a static collider is not looked at
/// otherwise). A copy is a plain value that belongs to no collider.
template <class T>
class ColliderValue {
public:
    ColliderValue() = default;
    ColliderValue(Collider& owner, T value) : value_(value), owner_(&owner) {}
    ColliderValue(const ColliderValue& other) : value_(other.value_) {}
    ColliderValue& operator=(const ColliderValue& other) { return *this = other.value_; }
    ColliderValue& operator=(T value);
    ColliderValue& operator+=(T d) { return *this = value_ + d; }
    ColliderValue& operator-=(T d) { return *this = value_ - d; }
    operator T() const { return value_; }

private:
    T value_{};
    Collider* owner_ = nullptr;
};

/// A collider's own vector (centre, size), told like ColliderValue. Writing one component
/// (`size.x = 2`) is not seen: assign the whole value.
class ColliderVector : public Vec3 {
public:
    ColliderVector() = default;
    ColliderVector(Collider& owner, Vec3 value) : Vec3(value), owner_(&owner) {}
    ColliderVector(const ColliderVector& other) : Vec3(other) {}
    ColliderVector& operator=(const ColliderVector& other) { return *this = static_cast<const Vec3&>(other); }
    ColliderVector& operator=(const Vec3& value);
    ColliderVector& operator+=(Vec3 d) { return *this = static_cast<const Vec3&>(*this) + d; }
    ColliderVector& operator-=(Vec3 d) { return *this = static_cast<const Vec3&>(*this) - d; }
    ColliderVector& operator*=(float k) { return *this = static_cast<const Vec3&>(*this) * k; }

private:
    Collider* owner_ = nullptr;
};

/// A collider's shape in its object's local frame, before scaling.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vec3 center;
    Vec3 size{1, 1, 1};  // box
    float radius = 0.5f; // sphere, capsule
    float height = 2;    // capsule, total (caps included), along y
    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
public:
    /// A trigger volume: no contact response, notices OnTriggerEnter/OnTriggerExit, skipped
    /// by rays and segment casts, found by OverlapSphere. May change at any time.
    ColliderValue<bool> isTrigger{*this, false};
    /// Friction coefficient; Bullet multiplies those of the two sides. A compound body
    /// uses the friction and bounciness of its first collider.
    ColliderValue<float> friction{*this, 0.6f};
    /// Restitution 0..1; multiplied like friction.
    ColliderValue<float> bounciness{*this, 0.0f};
    /// A trigger notices no collider on these layers, on top of the layer matrix: a sensor
    /// that looks for one kind of object need not test every member of a crowd of others.
    /// Takes effect at the next step. Solid colliders ignore it.
    LayerMask excludeLayers;

    /// The body this collider belongs to (nearest enabled Rigidbody on its object or an
    /// ancestor, active in the hierarchy), or nullptr.
    Rigidbody* attachedRigidbody() const;

    virtual ColliderShape shape() const = 0;

    void OnEnable() override;
    void OnDisable() override;

    /// Tells the world the collider's own values changed (the fields above and the shape's
    /// call it when assigned).
    void FieldsChanged();

protected:
    template <class T> static void ReflectCollider(TypeBuilder<T>& t) {
        ReflectValue(t, "isTrigger", &Collider::isTrigger);
        ReflectValue(t, "friction", &Collider::friction).range({0, 100});
        ReflectValue(t, "bounciness", &Collider::bounciness).range({0, 1});
    }
    /// Reflects a ColliderValue or ColliderVector field with the text form of its value.
    template <class T, class U, class F> static TypeBuilder<T>& ReflectValue(TypeBuilder<T>& t, std::string name, F U::*member) {
        using V = std::conditional_t<std::is_same_v<F, ColliderVector>, Vec3,
                                     std::conditional_t<std::is_same_v<F, ColliderValue<bool>>, bool, float>>;
        return t.field(
            std::move(name), member, detail::FieldTypeName(static_cast<const V*>(nullptr)),
            [](const std::string& s, F& out) {
                V v{};
                if (!detail::ParseField(s, v)) return false;
                out = v;
                return true;
            },
            [](const F& v) { return detail::FormatField(static_cast<V>(v)); });
    }

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;  // set while registered
    uint32_t serial_ = 0;
};

template <class T> ColliderValue<T>& ColliderValue<T>::operator=(T value) {
    const bool same = value_ == value;
    value_ = value;
    if (owner_ && !same) owner_->FieldsChanged();
    return *this;
}

inline ColliderVector& ColliderVector::operator=(const Vec3& value) {
    const bool same = static_cast<const Vec3&>(*this) == value;
    Vec3::operator=(value);
    if (owner_ && !same) owner_->FieldsChanged();
    return *this;
}

}  // namespace sc

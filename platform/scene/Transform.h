#pragma once
// Pose of a GameObject relative to its parent. World values are derived on demand.
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Ids.h"

namespace sc {

class GameObject;
class Scene;
class Transform;

/// A local pose field: reads as its value; assigning it a new value (=, +=, -=, *=) tells
/// the owning transform it moved. Writing one component (`localPosition.x = 1`) or through a bound
/// `Vec3&` is not seen by watchers: assign the whole value. A copy is a plain value that
/// belongs to no transform.
template <class T>
class PoseField : public T {
public:
    PoseField(Transform& owner, T value) : T(value), owner_(&owner) {}
    PoseField(const PoseField& other) : T(other), owner_(nullptr) {}
    PoseField& operator=(const PoseField& v) { return *this = static_cast<const T&>(v); }
    PoseField& operator=(const T& v) {
        // Bitwise, as hierarchyVersion compares: the same value written again moves nothing.
        const bool same = std::memcmp(static_cast<const T*>(this), &v, sizeof(T)) == 0;
        T::operator=(v);
        if (!same) Wrote();
        return *this;
    }
    PoseField& operator+=(const T& v) { return *this = static_cast<const T&>(*this) + v; }
    PoseField& operator-=(const T& v) { return *this = static_cast<const T&>(*this) - v; }
    PoseField& operator*=(float k) { return *this = static_cast<const T&>(*this) * k; }

private:
    void Wrote();
    Transform* owner_;  // the transform this field is a member of, or null for a copy
};

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const;
    /// A direct child by object name, or a path "a/b/c" of names; nullptr when absent.
    Transform* Find(std::string_view path) const;
    Transform* root();
    bool IsChildOf(const Transform& other) const;

    /// Re-parents; with `worldPositionStays` the world pose is kept, else the local pose.
    /// A parent inside this transform's own subtree is refused (logged, nothing changes).
    void SetParent(Transform* parent, bool worldPositionStays = true);

    PoseField<Vec3> localPosition{*this, Vec3::zero()};
    PoseField<Quat> localRotation{*this, Quat::identity()};
    PoseField<Vec3> localScale{*this, Vec3::one()};

    Vec3 position() const;
    void SetPosition(Vec3 world);
    Quat rotation() const;
    void SetRotation(Quat world);
    void SetPositionAndRotation(Vec3 p, Quat r) { SetPosition(p); SetRotation(r); }
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
    Vec3 localEulerAngles() const { return localRotation.eulerAngles(); }
    void SetLocalEulerAngles(Vec3 e) { localRotation = Quat::Euler(e); }
    /// Product of the scales up the chain (ignores rotation-induced shear).
    Vec3 lossyScale() const;

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    void SetForward(Vec3 f) { SetRotation(Quat::LookRotation(f)); }

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    /// Rotation only: unaffected by scale and position.
    Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return Quat::Inverse(rotation()) * world; }
    /// Rotation and scale, no position.
    Vec3 TransformVector(Vec3 local) const;
    Vec3 InverseTransformVector(Vec3 world) const;

    void Translate(Vec3 delta, bool worldSpace = false);
    void Rotate(Vec3 eulerDeg, bool worldSpace = false);
    void LookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::up());

    /// Grows whenever this transform's world pose or scale may have changed: after any
    /// write to the local pose or scale of it or of an ancestor (through a setter or the
    /// fields themselves) and after a re-parenting anywhere up the chain. An unchanged
    /// value means nothing moved, so per-frame consumers (physics bodies) can skip it.
    /// Costs a walk up the chain, comparing each level's fields with the last ones seen.
    uint64_t hierarchyVersion() const;

    // ---- write watching ----
    // A watched transform is listed, once, in its scene's list of written transforms when it
    // or any ancestor is written or re-parented; a consumer takes the list each step and
    // looks at those alone, instead of polling every transform it follows.

    /// Adds (+1) or removes (-1) one watch on this transform.
    void Watch(int delta);
    int watchCount() const { return watches_; }
    /// Moves the ids of the objects whose watched transforms were written since the last
    /// call into `out` (cleared first); each is listed again on its next write. Ids of
    /// objects destroyed meanwhile may be among them: resolve each with Scene::Get.
    static void TakeWritten(Scene& scene, std::vector<ObjectId>& out);
    /// Tells watchers this transform, or its object's layer, changed (the setters, the pose
    /// fields and GameObject::layer call it).
    void Wrote();

private:
    friend class GameObject;
    friend class Scene;
    void AddWatchedBelow(int delta);
    void ListWritten(std::vector<ObjectId>*& list);
    // This level's count: the public fields are written directly, so a write is noticed
    // by comparing them with the values seen at the last read.
    uint64_t localVersion() const;

    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable Vec3 seenPosition_ = Vec3::zero();
    mutable Quat seenRotation_ = Quat::identity();
    mutable Vec3 seenScale_ = Vec3::one();
    mutable uint64_t version_ = 0;
    int watches_ = 0;
    int watchedBelow_ = 0;  // watches on this transform and its whole subtree
    bool listed_ = false;   // in the scene's list of written transforms
    bool subtreeListed_ = false;  // every watched transform of the subtree is listed
};

template <class T> void PoseField<T>::Wrote() {
    if (owner_) owner_->Wrote();
}

}  // namespace sc

/*
 * Maintains the parent and child links between transforms and converts poses between local and
 * world space by walking up the parent chain at each call. Local values are what is stored, so
 * moving a parent moves everything below it with no update pass. Readers can detect change in two
 * ways: by comparing hierarchyVersion, or by watching a transform and collecting its id through
 * TakeWritten. The second way depends on the listed flags, which TakeWritten clears so that later
 * writes are reported again.
 */
#include "platform/scene/Transform.h"

#include <cstring>

#include "platform/app/Runtime.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace sc {

namespace {

// The scene's list of written, watched transforms, kept by the scene like its other systems.
struct WrittenTransforms : SceneSystem {
    explicit WrittenTransforms(Scene&) {}
    // Ids rather than pointers, so an object freed before the list is taken resolves to nullptr.
    std::vector<ObjectId> ids;
};

}  // namespace

Transform* Transform::GetChild(int i) const {
    return i >= 0 && i < childCount() ? children_[static_cast<size_t>(i)] : nullptr;
}

// Descends one path segment at a time from this transform; an empty path returns the transform
// itself. The first live child with a matching name is taken without going back, so "arm/hand"
// fails if the first "arm" has no "hand", even if a second one does.
Transform* Transform::Find(std::string_view path) const {
    const Transform* node = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : node->children_)
            if (c->owner_.name == part && !c->owner_.destroyed()) { next = c; break; }
        if (!next) return nullptr;
        node = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(node);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// A transform counts as a child of itself, which is how SetParent also refuses to make one its own
// parent.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(*this)) {
        owner_.scene().runtime().log().Error("SetParent: '" + owner_.name +
                                             "' cannot become a child of its own descendant");
        return;
    }
    // The world pose must be read before the links change, since it is computed through parent_.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    // The chain's sum of counts is what readers compare. Above every sum this subtree has
    // shown so far, it cannot repeat one under the new parent, whatever that parent's
    // counts are.
    version_ = hierarchyVersion() + 1;
    // The whole subtree's watch count moves from the old ancestors to the new ones.
    // AddWatchedBelow also clears their listed flags when the count is not zero.
    const int watched = watchedBelow_;
    if (parent_) {
        parent_->AddWatchedBelow(-watched);
        std::erase(parent_->children_, this);
    }
    if (parent_) gameObject().scene().ShapeChanged(parent_->gameObject());
    parent_ = parent;
    // Called again after parent_ has changed, so that this walk stamps the new chain; the call
    // above stamped the old one.
    gameObject().scene().ShapeChanged(gameObject());
    if (parent_) {
        parent_->children_.push_back(this);
        parent_->AddWatchedBelow(watched);
    }
    // The world pose of everything below may change although no local field was written, so
    // watchers have to hear of it here.
    Wrote();
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::one();
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        // A world scale of 6 under a parent scale of 2 becomes a local 3. On an axis where the
        // parent's scale is 0 the world value is kept as it is.
        localScale = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    // Comes last because it can run Awake, OnEnable and OnDisable handlers, which should find the
    // links and the pose complete.
    owner_.scene().OnActivationChanged(owner_);
}

namespace {
template <class T> bool SameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
}  // namespace

void Transform::Watch(int delta) {
    watches_ += delta;
    AddWatchedBelow(delta);
}

// watchedBelow_ counts the watches on a transform and on everything below it, so a change has to
// reach every ancestor.
void Transform::AddWatchedBelow(int delta) {
    if (delta == 0) return;
    for (Transform* t = this; t; t = t->parent_) {
        t->watchedBelow_ += delta;
        t->subtreeListed_ = false;  // a new watch below is not listed yet
    }
}

void Transform::Wrote() {
    if (watchedBelow_ == 0) return;
    // Looked up at the first id to be added and then shared through the recursion, so a write that
    // lists nothing does not create the system.
    std::vector<ObjectId>* list = nullptr;
    ListWritten(list);
}

void Transform::ListWritten(std::vector<ObjectId>*& list) {
    // A bone written every frame would otherwise walk its whole subtree at each write.
    if (subtreeListed_) return;
    // listed_ keeps an id from being added twice between two calls of TakeWritten.
    if (watches_ > 0 && !listed_) {
        if (!list) list = &owner_.scene().system<WrittenTransforms>().ids;
        list->push_back(owner_.id());
        listed_ = true;
    }
    for (Transform* c : children_)
        if (c->watchedBelow_ > 0) c->ListWritten(list);
    subtreeListed_ = true;
}

void Transform::TakeWritten(Scene& scene, std::vector<ObjectId>& out) {
    out.clear();
    WrittenTransforms* w = scene.findSystem<WrittenTransforms>();
    if (!w) return;
    // The swap hands over the ids and leaves the emptied buffer of out for the next round of
    // writes.
    out.swap(w->ids);
    for (ObjectId id : out)
        if (GameObject* o = scene.Get(id)) {
            o->transform().listed_ = false;
            // The flag may have been set by a write to an ancestor, so it is cleared all the way
            // up. One left set would make ListWritten return early and lose the next write.
            for (Transform* t = &o->transform(); t; t = t->parent_) t->subtreeListed_ = false;
        }
}

// Changes are counted when read, not when written: three writes between two reads count once, and
// a value put back before the read does not count.
uint64_t Transform::localVersion() const {
    // Bitwise, so that a NaN written once counts once and -0 after 0 counts as a move.
    if (!SameBits<Vec3>(localPosition, seenPosition_) || !SameBits<Quat>(localRotation, seenRotation_) ||
        !SameBits<Vec3>(localScale, seenScale_)) {
        seenPosition_ = localPosition;
        seenRotation_ = localRotation;
        seenScale_ = localScale;
        ++version_;
    }
    return version_;
}

uint64_t Transform::hierarchyVersion() const {
    // Every level's count only grows, and a re-parented level jumps above its old sum, so
    // the sum grows with any change up the chain and never comes back to a value it had.
    uint64_t sum = 0;
    // Counts of 3 here and 4 in the parent sum to 7. SetParent then sets this count to 8, so under
    // a new parent with a count of 1 the sum is at least 9.
    for (const Transform* t = this; t; t = t->parent_) sum += t->localVersion();
    return sum;
}

Vec3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition) : Vec3(localPosition);
}

void Transform::SetPosition(Vec3 world) {
    localPosition = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation : Quat(localRotation);
}

void Transform::SetRotation(Quat world) {
    // Solves parent * local = world for local. Normalizing keeps rounding errors from building up
    // over repeated writes.
    localRotation = parent_ ? (Quat::Inverse(parent_->rotation()) * world).normalized() : world;
}

Vec3 Transform::lossyScale() const {
    return parent_ ? Vec3::Scale(parent_->lossyScale(), localScale) : Vec3(localScale);
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    // Scale, then rotation, then position. With scale 2, no rotation and position (5, 0, 0), the
    // local point (1, 0, 0) becomes (7, 0, 0) in the parent's space.
    Vec3 p = localRotation * Vec3::Scale(localScale, local) + localPosition;
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    // Undoes TransformPoint in reverse, starting at the root: x = 7 gives (7 - 5) / 2 = 1. An axis
    // with scale 0 has no inverse and yields 0.
    Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    p = Quat::Inverse(localRotation) * (p - localPosition);
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(p.x, localScale.x), div(p.y, localScale.y), div(p.z, localScale.z)};
}

// Like TransformPoint without the positions, so it suits offsets, and scale still changes their
// length.
Vec3 Transform::TransformVector(Vec3 local) const {
    Vec3 v = localRotation * Vec3::Scale(localScale, local);
    return parent_ ? parent_->TransformVector(v) : v;
}

Vec3 Transform::InverseTransformVector(Vec3 world) const {
    Vec3 v = parent_ ? parent_->InverseTransformVector(world) : world;
    v = Quat::Inverse(localRotation) * v;
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(v.x, localScale.x), div(v.y, localScale.y), div(v.z, localScale.z)};
}

void Transform::Translate(Vec3 delta, bool worldSpace) {
    SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(Vec3 eulerDeg, bool worldSpace) {
    Quat q = Quat::Euler(eulerDeg);
    // Multiplying on the left turns about the world axes, on the right about the transform's own
    // axes.
    if (worldSpace)
        SetRotation((q * rotation()).normalized());
    else
        localRotation = (localRotation * q).normalized();
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
    Vec3 d = target - position();
    // A target closer than about 1e-6 units gives no usable direction, so the rotation is left as
    // it was.
    if (d.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quat::LookRotation(d, worldUp));
}

}  // namespace sc

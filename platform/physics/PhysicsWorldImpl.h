#pragma once
// What the physics world's sources share: the records kept for each collider and body,
// the Bullet world, and the helpers around them. Private to platform/physics.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include "platform/app/Runtime.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/ShapeQueries.h"
#include "platform/physics/SpringJoint.h"

namespace sc {

namespace physics_detail {

using physics_detail::Overlap;
using physics_detail::ShapeInstance;

// A contact or trigger overlap that began at distance <= 0 lasts while the shapes stay
// this close, so that resting contacts do not flicker in and out.
inline constexpr float kStayDistance = 0.01f;
// Rays longer than this are cut: Bullet's ray test needs a finite end point.
inline constexpr float kMaxRayLength = 1e5f;
inline constexpr float kMinMass = 1e-4f;
inline constexpr float kMinExtent = 1e-3f;

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) {
    btQuaternion r(q.x, q.y, q.z, q.w);
    const btScalar len = r.length();
    return len > btScalar(0) ? r / len : btQuaternion::getIdentity();
}
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform Pose(Vec3 p, Quat r) { return btTransform(ToBt(r), ToBt(p)); }

inline Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

inline int LayerOf(const GameObject& o) { return o.layer >= 0 && o.layer < PhysicsSettings::kLayerCount ? o.layer : 0; }

// What a Bullet object's user pointer points at.
enum class Kind { Body, Static, Trigger };

struct Tag {
    Kind kind;
};

enum class Role { None, Static, Trigger, Child };

// A shape's scaled dimensions: what decides whether the Bullet shape must be rebuilt.
struct Dims {
    ColliderShape::Kind kind = ColliderShape::Kind::Box;
    float a = 0, b = 0, c = 0;  // box: half extents; sphere: radius; capsule: radius, cylinder height
    bool operator==(const Dims&) const = default;
};

inline Dims ScaledDims(const ColliderShape& s, Vec3 scale) {
    const Vec3 k = Abs(scale);
    Dims d;
    d.kind = s.kind;
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            Vec3 h = Abs(Vec3::Scale(s.size, k)) * 0.5f;
            d.a = std::max(h.x, kMinExtent);
            d.b = std::max(h.y, kMinExtent);
            d.c = std::max(h.z, kMinExtent);
            break;
        }
        case ColliderShape::Kind::Sphere:
            d.a = std::max(std::fabs(s.radius) * std::max({k.x, k.y, k.z}), kMinExtent);
            break;
        case ColliderShape::Kind::Capsule: {
            d.a = std::max(std::fabs(s.radius) * std::max(k.x, k.z), kMinExtent);
            d.b = std::max(std::fabs(s.height) * k.y - 2 * d.a, 0.0f);
            break;
        }
    }
    if (!std::isfinite(d.a) || !std::isfinite(d.b) || !std::isfinite(d.c)) d = Dims{d.kind, kMinExtent, 0, kMinExtent};
    if (d.kind == ColliderShape::Kind::Box && d.b == 0) d.b = kMinExtent;
    return d;
}

inline std::unique_ptr<btCollisionShape> MakeShape(const Dims& d) {
    switch (d.kind) {
        case ColliderShape::Kind::Box: {
            auto box = std::make_unique<btBoxShape>(btVector3(d.a, d.b, d.c));
            // The default margin (4 cm) would eat thin boxes; it lies inside the extents.
            const float m = std::min(0.04f, 0.25f * std::min({d.a, d.b, d.c}));
            box->setMargin(m);
            return box;
        }
        case ColliderShape::Kind::Sphere: return std::make_unique<btSphereShape>(d.a);
        case ColliderShape::Kind::Capsule: return std::make_unique<btCapsuleShape>(d.a, d.b);
    }
    return nullptr;
}

struct BodyRec;

struct ColliderRec : Tag {
    uint32_t serial = 0;
    Collider* collider = nullptr;
    Role role = Role::None;
    BodyRec* owner = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    Dims dims;
    std::unique_ptr<btCollisionObject> object;  // Static and Trigger roles
    btDbvtNode* leaf = nullptr;                 // a trigger's box in the trigger tree of its layer
    int leafLayer = 0;
    // World pose of the shape (Static, Trigger) or its pose in the body's frame (Child).
    Vec3 pos;
    Quat rot;
    int layer = 0;
    float friction = 0, bounciness = 0;
    uint32_t filterRevision = 0;
    bool badPose = false;  // warned about a non-finite pose
    // Whether a sync has read the collider; after that it is read again only when its
    // transform chain is written or its own values are assigned.
    bool synced = false;
    bool changeQueued = false;  // listed in Impl::changed
};

struct BodyRec : Tag {
    uint32_t serial = 0;
    Rigidbody* rb = nullptr;
    std::unique_ptr<btRigidBody> bt;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderRec*> children;  // solid colliders, serial order
    bool inWorld = false;
    bool dirty = true;
    bool kinematic = false;
    bool ccd = false;
    float ccdRadius = 0;
    float mass = 1;
    int constraints = -1;
    Vec3 pos;
    Quat rot;
    Vec3 stepVelocity;  // linear velocity the last step started from
    // The kinematic body this one stands on (0: none), as the last step found it; its
    // velocity is kept relative to it. `carried`/`carriedSpin`: what the carrier added
    // to the body's motion in the last step (world axes).
    uint32_t carrier = 0;
    int stepsUnseen = 0;  // steps since the last contact with the carrier
    Vec3 carried, carriedSpin, carryFix;
    bool badPose = false;
    bool synced = false;   // `version` is the transform's version at the last pose sync
    uint64_t version = 0;
};

inline const Tag* TagOf(const btCollisionObject* o) { return o ? static_cast<const Tag*>(o->getUserPointer()) : nullptr; }

// The collider behind a (Bullet object, compound child index) pair, or nullptr.
inline ColliderRec* ColliderAt(const btCollisionObject* o, int childIndex) {
    const Tag* t = TagOf(o);
    if (!t) return nullptr;
    if (t->kind != Kind::Body) return const_cast<ColliderRec*>(static_cast<const ColliderRec*>(t));
    auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
    const int n = compound->getNumChildShapes();
    if (childIndex < 0 || childIndex >= n) {
        if (n != 1) return nullptr;
        childIndex = 0;
    }
    return static_cast<ColliderRec*>(compound->getChildShape(childIndex)->getUserPointer());
}

inline bool Dynamic(const Tag* t) {
    return t && t->kind == Kind::Body && !static_cast<const BodyRec*>(t)->kinematic;
}

// Which pairs the broadphase keeps for the solver: the layer matrix (group/mask bits),
// then solid pairs with at least one dynamic body. Triggers make no pairs: their overlaps
// are computed afresh after each step (persistent manifolds keep stale points when an
// object is teleported through a trigger).
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const Tag* a = TagOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const Tag* b = TagOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return true;
        if (a->kind == Kind::Trigger || b->kind == Kind::Trigger) return false;
        return Dynamic(a) || Dynamic(b);
    }
};

using PairKey = std::pair<uint32_t, uint32_t>;  // serials, first < second
inline PairKey KeyOf(uint32_t a, uint32_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }
/// Pairs kept sorted and unique: a step's tables are built, compared and searched as flat arrays.
using PairList = std::vector<PairKey>;
inline bool Holds(const PairList& pairs, const PairKey& key) { return std::binary_search(pairs.begin(), pairs.end(), key); }
inline void SortUnique(PairList& pairs) {
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

struct ContactEvent {
    PairKey key;
    Collision forFirst, forSecond;
};

struct RayHitRec {
    float distance;
    const ColliderRec* collider;
    Vec3 normal;
};

}  // namespace physics_detail

using namespace physics_detail;

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& w)
        : self(w),
          dispatcher(&config),
          world(&dispatcher, &broadphase, &solver, &config) {
        world.setGravity(btVector3(0, 0, 0));  // applied per body, with useGravity
        world.setForceUpdateAllAabbs(false);
        world.getPairCache()->setOverlapFilterCallback(&filter);
    }
    ~Impl();

    PhysicsWorld& self;
    Log& log() { return self.scene().runtime().log(); }

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    PairFilter filter;
    btDiscreteDynamicsWorld world;
    // Triggers stay out of Bullet's broadphase: it would pair every large sensor with all
    // it spans each step, only for the filter to refuse each pair. Their boxes live here,
    // a tree a layer, so that sensors that ignore sensors never walk through them.
    std::array<btDbvt, 32> triggerTrees;
    // The solid objects in Bullet's world on each layer (a body on each of its children's
    // layers). A query for a few sparse layers (a sight volume looking for players) tests
    // these few instead of walking the tree through every crowd of others.
    std::array<std::vector<const btCollisionObject*>, 32> onLayer;
    static constexpr size_t kFewObjects = 32;
    void Enlist(const btCollisionObject* o) {
        const uint32_t group = static_cast<uint32_t>(o->getBroadphaseHandle()->m_collisionFilterGroup);
        for (int l = 0; l < 32; ++l)
            if (group & (1u << l)) onLayer[size_t(l)].push_back(o);
    }
    void Delist(const btCollisionObject* o) {
        if (!o->getBroadphaseHandle()) return;
        const uint32_t group = static_cast<uint32_t>(o->getBroadphaseHandle()->m_collisionFilterGroup);
        for (int l = 0; l < 32; ++l)
            if (group & (1u << l)) std::erase(onLayer[size_t(l)], o);
    }

    uint32_t nextSerial = 1;
    std::map<uint32_t, std::unique_ptr<BodyRec>> bodies;
    std::map<uint32_t, std::unique_ptr<ColliderRec>> colliders;
    // The same colliders, and the triggers among them, in serial order: the per-step passes
    // walk flat lists.
    std::vector<ColliderRec*> colliderList, triggerList;
    std::map<uint32_t, SpringJoint*> joints;
    std::unordered_map<const GameObject*, BodyRec*> bodyByObject;
    // The serials of the colliders in this world by their object's id (ObjectId::packed).
    std::unordered_map<uint64_t, std::vector<uint32_t>> collidersByObject;
    std::vector<uint32_t> pending;  // colliders registered since the last sync
    std::vector<ObjectId> written;  // scratch for SyncWritten, kept for its capacity
    std::vector<uint32_t> changed;  // colliders whose own values were assigned since the last sync
    bool ownersDirty = true;        // every collider's owner may have changed (the first sync)
    bool anyDirty = false;          // some body's compound or mass needs a rebuild
    uint32_t appliedMatrix = 0;
    PairList triggerPairs, contactPairs;
    PairList scratch;  // this step's trigger overlaps, kept for its capacity

    // ---- structure ----
    // A non-finite pose would poison Bullet's broadphase: keep the last good one, say so once.
    bool AcceptPose(bool& warned, const GameObject& o, Vec3 p, Quat r) {
        if (IsFinite(p) && std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w)) {
            warned = false;
            return true;
        }
        if (!warned)
            log().Warning("physics: '" + o.path() +
                          "' has a non-finite position, rotation or collider centre; physics keeps its last pose");
        warned = true;
        return false;
    }
    void MarkDirty(BodyRec& b) {
        b.dirty = true;
        anyDirty = true;
    }
    BodyRec* FindOwner(const Collider& c) const {
        for (const Transform* t = &c.transform(); t; t = t->parent())
            if (auto it = bodyByObject.find(&t->gameObject()); it != bodyByObject.end()) return it->second;
        return nullptr;
    }
    void Detach(ColliderRec& c);
    void Attach(ColliderRec& c, Role role, BodyRec* owner);
    void AddObject(ColliderRec& c);
    void SyncCollider(ColliderRec& c);
    ColliderRec* Find(uint32_t serial) {
        auto it = colliders.find(serial);
        return it == colliders.end() ? nullptr : it->second.get();
    }
    // Re-syncs the colliders whose transforms (or an ancestor) were written since the last call.
    void SyncWritten();
    void RebuildBody(BodyRec& b);
    void SyncBodyParams(BodyRec& b);
    void SyncBodyPose(BodyRec& b);
    void RemoveBodyFromWorld(BodyRec& b);
    void FullSync();
    void SyncPending();
    void PrepareQuery() {
        if (self.settings_.autoSyncTransforms)
            FullSync();
        else
            SyncPending();
    }

    // ---- stepping ----
    void ApplySprings();
    void ApplyForces(float dt);
    void WriteBack();
    void Sweep(BodyRec& b, btTransform& t);
    void CollectTriggerOverlaps(PairList& seen);

    // ---- shapes in world space ----
    physics_detail::ShapeInstance InstanceOf(const ColliderRec& c) const {
        physics_detail::ShapeInstance s;
        s.kind = c.dims.kind;
        Vec3 p = c.pos;
        Quat r = c.rot;
        if (c.role == Role::Child && c.owner) {
            p = c.owner->rot * c.pos + c.owner->pos;
            r = c.owner->rot * c.rot;
        }
        s.pos = p;
        s.rot = r.normalized();
        s.half = {c.dims.a, c.dims.b, c.dims.c};
        s.radius = c.dims.a;
        s.halfSegment = c.dims.b * 0.5f;
        return s;
    }
    // Calls f(collider) for every collider whose object's broadphase box meets the shape's
    // bounds grown by `grow`, on the layers of `mask` (object level; children unfiltered).
    template <class F>
    void ForEachCandidate(const physics_detail::ShapeInstance& shape, float grow, LayerMask mask, F&& f) {
        struct Collect : btBroadphaseAabbCallback {
            uint32_t mask = 0;
            std::vector<const btCollisionObject*> found;
            bool process(const btBroadphaseProxy* p) override {
                if (static_cast<uint32_t>(p->m_collisionFilterGroup) & mask)
                    found.push_back(static_cast<const btCollisionObject*>(p->m_clientObject));
                return true;
            }
        } cb;
        cb.mask = mask.value;
        Vec3 lo, hi;
        physics_detail::Bounds(shape, lo, hi);
        const Vec3 g{grow, grow, grow};
        const btVector3 qlo = ToBt(lo - g), qhi = ToBt(hi + g);
        size_t few = 0;
        for (int l = 0; l < 32; ++l)
            if (mask.value & (1u << l)) few += onLayer[size_t(l)].size();
        if (few <= kFewObjects) {
            for (int l = 0; l < 32; ++l) {
                if (!(mask.value & (1u << l))) continue;
                for (const btCollisionObject* o : onLayer[size_t(l)]) {
                    const btBroadphaseProxy* p = o->getBroadphaseHandle();
                    const uint32_t shared = static_cast<uint32_t>(p->m_collisionFilterGroup) & mask.value;
                    if ((shared & (0u - shared)) != (1u << l)) continue;  // listed under a lower layer of the mask
                    if (TestAabbAgainstAabb2(p->m_aabbMin, p->m_aabbMax, qlo, qhi)) cb.found.push_back(o);
                }
            }
        } else {
            broadphase.aabbTest(qlo, qhi, cb);
        }
        struct CollectTriggers : btDbvt::ICollide {
            std::vector<const btCollisionObject*>* found = nullptr;
            void Process(const btDbvtNode* leaf) override {
                found->push_back(static_cast<const btCollisionObject*>(leaf->data));
            }
        } triggers;
        triggers.found = &cb.found;
        const btDbvtVolume box = btDbvtVolume::FromMM(qlo, qhi);
        for (int l = 0; l < 32; ++l)
            if ((mask.value & (1u << l)) && triggerTrees[size_t(l)].m_root)
                triggerTrees[size_t(l)].collideTV(triggerTrees[size_t(l)].m_root, box, triggers);
        for (const btCollisionObject* o : cb.found) {
            const Tag* t = TagOf(o);
            if (!t) continue;
            if (t->kind == Kind::Body) {
                for (const ColliderRec* c : static_cast<const BodyRec*>(t)->children) f(*c);
            } else {
                f(*static_cast<const ColliderRec*>(t));
            }
        }
    }
    void Notify();
    // Solid pairs in contact after the step (contactPairs), and those that began in it.
    std::vector<ContactEvent> CollectContacts();
    void DeliverTrigger(const PairKey& key, bool enter);
    void DeliverContact(ContactEvent& e);
    btDbvtVolume TriggerBox(const ColliderRec& c) const {
        btVector3 lo, hi;
        c.shape->getAabb(c.object->getWorldTransform(), lo, hi);
        return btDbvtVolume::FromMM(lo, hi);
    }
    // After a static collider or a trigger moved.
    void UpdateBox(ColliderRec& c) {
        if (c.role != Role::Trigger) return world.updateSingleAabb(c.object.get());
        btDbvtVolume box = TriggerBox(c);
        triggerTrees[size_t(c.leafLayer)].update(c.leaf, box);
    }

    // ---- carrying ----
    BodyRec* CarrierOf(const BodyRec& b) {
        if (!b.carrier) return nullptr;
        auto it = bodies.find(b.carrier);
        BodyRec* c = it == bodies.end() ? nullptr : it->second.get();
        return c && c->inWorld && c->kinematic && !c->dirty ? c : nullptr;
    }
    void FindCarriers();
    // Sets b.carried, carriedSpin and carryFix: what its carrier adds to its motion in a
    // step of dt.
    void CarryWith(BodyRec& b, float dt);

    // ---- rays ----
    enum class RayMode { Closest, All, Any };
    // Solid colliders on `mask` hit by the ray from `from` along unit `dir` within `length`:
    // the closest one (ties to the earliest registered), all, or the first found.
    void CastRay(Vec3 from, Vec3 dir, float length, LayerMask mask, RayMode mode, std::vector<RayHitRec>& hits,
                 const BodyRec* exclude = nullptr);

    // ---- helpers ----
    Vec3 ShapeWorldCenter(const Collider& c) const {
        return c.transform().TransformPoint(c.shape().center);
    }
    // Pose of the collider's shape in its body's frame, from local fields only, so that it
    // does not drift with the body's world pose.
    void RelativePose(const Collider& c, const BodyRec& b, Vec3& pos, Quat& rot) const {
        Vec3 p = c.shape().center;
        Quat r = Quat::identity();
        const Transform* bodyT = &b.rb->transform();
        for (const Transform* t = &c.transform(); t && t != bodyT; t = t->parent()) {
            p = t->localRotation * Vec3::Scale(t->localScale, p) + t->localPosition;
            r = t->localRotation * r;
        }
        pos = Vec3::Scale(bodyT->lossyScale(), p);
        rot = r;
    }
    static void InsertBySerial(std::vector<ColliderRec*>& list, ColliderRec& c) {
        auto it = std::lower_bound(list.begin(), list.end(), c.serial,
                                   [](const ColliderRec* a, uint32_t s) { return a->serial < s; });
        if (it == list.end() || *it != &c) list.insert(it, &c);
    }
    static void EraseBySerial(std::vector<ColliderRec*>& list, const ColliderRec& c) {
        auto it = std::lower_bound(list.begin(), list.end(), c.serial,
                                   [](const ColliderRec* a, uint32_t s) { return a->serial < s; });
        if (it != list.end() && *it == &c) list.erase(it);
    }
    void DropPairsOf(uint32_t serial) {
        for (PairList* pairs : {&triggerPairs, &contactPairs})
            std::erase_if(*pairs, [serial](const PairKey& k) { return k.first == serial || k.second == serial; });
    }
    /// The collider with this serial, unless it is gone: destroyed colliders (their
    /// object's Destroy was called) leave every notice at once, not at the end of the frame.
    ColliderRec* Live(uint32_t serial) {
        auto it = colliders.find(serial);
        if (it == colliders.end() || it->second->collider->destroyed()) return nullptr;
        return it->second.get();
    }
};

}  // namespace sc

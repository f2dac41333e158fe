#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include "platform/app/Runtime.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/ShapeQueries.h"
#include "platform/physics/SpringJoint.h"

namespace sc {

namespace {

using physics_detail::Overlap;
using physics_detail::ShapeInstance;

// A contact or trigger overlap that began at distance <= 0 lasts while the shapes stay
// this close, so that resting contacts do not flicker in and out.
constexpr float kStayDistance = 0.01f;
// Rays longer than this are cut: Bullet's ray test needs a finite end point.
constexpr float kMaxRayLength = 1e5f;
constexpr float kMinMass = 1e-4f;
constexpr float kMinExtent = 1e-3f;

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(Quat q) {
    btQuaternion r(q.x, q.y, q.z, q.w);
    const btScalar len = r.length();
    return len > btScalar(0) ? r / len : btQuaternion::getIdentity();
}
Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btTransform Pose(Vec3 p, Quat r) { return btTransform(ToBt(r), ToBt(p)); }

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

int LayerOf(const GameObject& o) { return o.layer >= 0 && o.layer < PhysicsSettings::kLayerCount ? o.layer : 0; }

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

Dims ScaledDims(const ColliderShape& s, Vec3 scale) {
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

std::unique_ptr<btCollisionShape> MakeShape(const Dims& d) {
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
    const Transform* transform = nullptr;  // the collider's, for the cheap check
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
    // What the last sync read: while the transform chain's version and the collider's own
    // values stay as they were, the sync has nothing to do.
    bool synced = false;
    uint64_t version = 0;
    ColliderShape seenShape;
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

const Tag* TagOf(const btCollisionObject* o) { return o ? static_cast<const Tag*>(o->getUserPointer()) : nullptr; }

// The collider behind a (Bullet object, compound child index) pair, or nullptr.
ColliderRec* ColliderAt(const btCollisionObject* o, int childIndex) {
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

bool Dynamic(const Tag* t) {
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
PairKey KeyOf(uint32_t a, uint32_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }
/// Pairs kept sorted and unique: a step's tables are built, compared and searched as flat arrays.
using PairList = std::vector<PairKey>;
bool Holds(const PairList& pairs, const PairKey& key) { return std::binary_search(pairs.begin(), pairs.end(), key); }
void SortUnique(PairList& pairs) {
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

}  // namespace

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
    std::vector<uint32_t> pending;  // colliders registered since the last sync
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
    bool Unchanged(const ColliderRec& c) const;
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

    // ---- rays ----
    enum class RayMode { Closest, All, Any };
    // Solid colliders on `mask` hit by the ray from `from` along unit `dir` within `length`:
    // the closest one (ties to the earliest registered), all, or the first found.
    void CastRay(Vec3 from, Vec3 dir, float length, LayerMask mask, RayMode mode, std::vector<RayHitRec>& hits,
                 const BodyRec* exclude = nullptr) {
        struct Tester : btBroadphaseRayCallback {
            Impl* self;
            Vec3 from, dir;
            float length;
            LayerMask mask;
            RayMode mode;
            std::vector<RayHitRec>* hits;
            const BodyRec* exclude;
            bool process(const btBroadphaseProxy* proxy) override {
                if (mode == RayMode::Any && !hits->empty()) return false;
                if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask.value)) return true;
                const Tag* t = TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
                if (!t || t->kind == Kind::Trigger) return true;
                if (t->kind == Kind::Body) {
                    for (const ColliderRec* c : static_cast<const BodyRec*>(t)->children) Test(*c);
                } else {
                    Test(*static_cast<const ColliderRec*>(t));
                }
                return true;
            }
            void Test(const ColliderRec& c) {
                if (!mask.Contains(c.layer) || (exclude && c.owner == exclude)) return;
                const float reach = (mode == RayMode::Closest && !hits->empty()) ? hits->front().distance : length;
                float d;
                Vec3 n;
                if (!physics_detail::RayHit(self->InstanceOf(c), from, dir, reach, d, n)) return;
                if (mode != RayMode::All) {
                    if (!hits->empty() && (d > hits->front().distance ||
                                           (d == hits->front().distance && c.serial > hits->front().collider->serial)))
                        return;
                    hits->assign(1, {d, &c, n});
                } else {
                    hits->push_back({d, &c, n});
                }
            }
        } tester;
        tester.self = this;
        tester.from = from;
        tester.dir = dir;
        tester.length = length;
        tester.mask = mask;
        tester.mode = mode;
        tester.hits = &hits;
        tester.exclude = exclude;
        for (int i = 0; i < 3; ++i) {
            const float di = i == 0 ? dir.x : i == 1 ? dir.y : dir.z;
            tester.m_rayDirectionInverse[i] = di == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / di;
            tester.m_signs[i] = tester.m_rayDirectionInverse[i] < 0;
        }
        tester.m_lambda_max = length;
        broadphase.rayTest(ToBt(from), ToBt(from + dir * length), tester);
    }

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

PhysicsWorld::Impl::~Impl() {
    for (auto& [_, c] : colliders) Detach(*c);
    for (auto& [_, b] : bodies) RemoveBodyFromWorld(*b);
}

// ---------------------------------------------------------------------------------------
// Structure

void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyRec& b) {
    if (b.inWorld) {
        Delist(b.bt.get());
        world.removeRigidBody(b.bt.get());
    }
    b.inWorld = false;
}

void PhysicsWorld::Impl::Detach(ColliderRec& c) {
    switch (c.role) {
        case Role::None: break;
        case Role::Trigger:
            EraseBySerial(triggerList, c);
            if (c.leaf) triggerTrees[size_t(c.leafLayer)].remove(c.leaf);
            c.leaf = nullptr;
            c.object.reset();
            break;
        case Role::Static:
            Delist(c.object.get());
            world.removeCollisionObject(c.object.get());
            c.object.reset();
            break;
        case Role::Child:
            if (c.owner) {
                std::erase(c.owner->children, &c);
                if (c.owner->compound) c.owner->compound->removeChildShape(c.shape.get());
                MarkDirty(*c.owner);
            }
            break;
    }
    c.role = Role::None;
    c.owner = nullptr;
    c.synced = false;
}

void PhysicsWorld::Impl::AddObject(ColliderRec& c) {
    c.filterRevision = self.settings_.matrixRevision();
    if (c.role == Role::Trigger) {
        c.leafLayer = std::clamp(c.layer, 0, 31);
        c.leaf = triggerTrees[size_t(c.leafLayer)].insert(TriggerBox(c), c.object.get());
        return;
    }
    const int group = static_cast<int>(LayerMask::Layer(c.layer).value);
    const int mask = static_cast<int>(self.settings_.CollisionMask(c.layer).value);
    world.addCollisionObject(c.object.get(), group, mask);
    Enlist(c.object.get());
    // Static colliders move only when synced, which updates their AABB: keep them out of
    // Bullet's per-step AABB pass.
    c.object->setActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::Impl::Attach(ColliderRec& c, Role role, BodyRec* owner) {
    c.role = role;
    c.owner = owner;
    if (role == Role::Child) {
        auto it = std::lower_bound(owner->children.begin(), owner->children.end(), &c,
                                   [](const ColliderRec* a, const ColliderRec* b) { return a->serial < b->serial; });
        owner->children.insert(it, &c);
        MarkDirty(*owner);
        return;
    }
    c.kind = role == Role::Trigger ? Kind::Trigger : Kind::Static;
    if (role == Role::Trigger) InsertBySerial(triggerList, c);
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.shape.get());
    c.object->setUserPointer(static_cast<Tag*>(&c));
    c.object->setWorldTransform(Pose(c.pos, c.rot));
    c.object->setFriction(c.friction);
    c.object->setRestitution(c.bounciness);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (role == Role::Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object->setCollisionFlags(flags);
    AddObject(c);
}

bool PhysicsWorld::Impl::Unchanged(const ColliderRec& c) const {
    // The owner can change only when bodies come or go (a full pass) or the chain is
    // re-parented (a new version).
    const Collider& col = *c.collider;
    return c.synced && c.version == c.transform->hierarchyVersion() && col.isTrigger == (c.role == Role::Trigger) &&
           col.friction == c.friction && col.bounciness == c.bounciness && LayerOf(col.gameObject()) == c.layer &&
           c.filterRevision == self.settings_.matrixRevision() && col.shape() == c.seenShape;
}

void PhysicsWorld::Impl::SyncCollider(ColliderRec& c) {
    const Collider& col = *c.collider;
    const uint64_t version = col.transform().hierarchyVersion();
    const ColliderShape shape = col.shape();
    BodyRec* owner = FindOwner(col);
    const Role role = col.isTrigger ? Role::Trigger : owner ? Role::Child : Role::Static;
    const Dims dims = ScaledDims(shape, col.transform().lossyScale());
    const int layer = LayerOf(col.gameObject());
    const bool reshape = !c.shape || !(dims == c.dims);
    const bool reattach = reshape || role != c.role || owner != c.owner;
    const bool material = col.friction != c.friction || col.bounciness != c.bounciness;

    if (reattach) Detach(c);
    if (reshape) {
        c.shape = MakeShape(dims);
        c.shape->setUserPointer(&c);
        c.dims = dims;
    }
    const bool relayer = layer != c.layer || c.filterRevision != self.settings_.matrixRevision();
    c.layer = layer;
    c.friction = col.friction;
    c.bounciness = col.bounciness;

    if (role == Role::Child) {
        Vec3 p;
        Quat r;
        RelativePose(col, *owner, p, r);
        if (!AcceptPose(c.badPose, col.gameObject(), p, r)) {
            p = c.pos;
            r = c.rot;
        }
        if (reattach || p != c.pos || r != c.rot || relayer || material) MarkDirty(*owner);
        c.pos = p;
        c.rot = r;
        c.filterRevision = self.settings_.matrixRevision();
        if (reattach) Attach(c, role, owner);
        c.synced = true;
        c.version = version;
        c.seenShape = shape;
        return;
    }

    Vec3 p = ShapeWorldCenter(col);
    Quat r = col.transform().rotation();
    if (!AcceptPose(c.badPose, col.gameObject(), p, r)) {
        p = c.pos;
        r = c.rot;
    }
    const bool moved = p != c.pos || r != c.rot;
    c.pos = p;
    c.rot = r;
    c.version = version;
    c.seenShape = shape;
    if (reattach) {
        Attach(c, role, owner);
        c.synced = true;
        return;
    }
    c.synced = true;
    if (relayer && c.role == Role::Trigger) {
        triggerTrees[size_t(c.leafLayer)].remove(c.leaf);
        AddObject(c);
    } else if (relayer) {
        Delist(c.object.get());
        world.removeCollisionObject(c.object.get());
        AddObject(c);
    }
    if (material) {
        c.object->setFriction(c.friction);
        c.object->setRestitution(c.bounciness);
    }
    if (moved) {
        c.object->setWorldTransform(Pose(p, r));
        UpdateBox(c);
    }
}

void PhysicsWorld::Impl::SyncBodyParams(BodyRec& b) {
    const Rigidbody& rb = *b.rb;
    const float mass = std::isfinite(rb.mass) ? std::max(rb.mass, kMinMass) : 1.0f;
    if (rb.isKinematic != b.kinematic || mass != b.mass || rb.continuousCollision != b.ccd) MarkDirty(b);
    if (rb.constraints != b.constraints) {
        b.constraints = rb.constraints;
        auto factor = [&](int fx, int fy, int fz) {
            return btVector3((rb.constraints & fx) ? 0 : 1, (rb.constraints & fy) ? 0 : 1, (rb.constraints & fz) ? 0 : 1);
        };
        using namespace RigidbodyConstraints;
        b.bt->setLinearFactor(factor(FreezePositionX, FreezePositionY, FreezePositionZ));
        b.bt->setAngularFactor(factor(FreezeRotationX, FreezeRotationY, FreezeRotationZ));
    }
}

void PhysicsWorld::Impl::RebuildBody(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    RemoveBodyFromWorld(b);

    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    uint32_t layers = 0, rows = 0;
    for (ColliderRec* c : b.children) {
        compound->addChildShape(Pose(c->pos, c->rot), c->shape.get());
        layers |= LayerMask::Layer(c->layer).value;
        rows |= self.settings_.CollisionMask(c->layer).value;
    }
    if (b.children.empty()) {
        const int own = LayerOf(rb.gameObject());
        layers = LayerMask::Layer(own).value;
        rows = self.settings_.CollisionMask(own).value;
    }
    b.bt->setCollisionShape(compound.get());
    b.compound = std::move(compound);

    b.kinematic = rb.isKinematic;
    b.mass = std::isfinite(rb.mass) ? std::max(rb.mass, kMinMass) : 1.0f;
    int flags = b.bt->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.kinematic) {
        b.bt->setMassProps(0, btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        btVector3 inertia(0, 0, 0);
        if (b.children.empty()) {
            const btScalar i = btScalar(0.4) * b.mass * btScalar(0.25);  // a 0.5 m sphere
            inertia.setValue(i, i, i);
        } else {
            b.compound->calculateLocalInertia(b.mass, inertia);
        }
        b.bt->setMassProps(b.mass, inertia);
    }
    b.bt->setCollisionFlags(flags);
    b.ccd = rb.continuousCollision;
    b.ccdRadius = 0;
    if (b.ccd && !b.children.empty()) {
        // Half the body's thinnest half extent: a step that moves it further is swept.
        btVector3 lo, hi;
        b.compound->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 e = (hi - lo) * btScalar(0.5);
        b.ccdRadius = 0.5f * std::min({e.x(), e.y(), e.z()});
    }
    if (!b.children.empty()) {
        b.bt->setFriction(b.children.front()->friction);
        b.bt->setRestitution(b.children.front()->bounciness);
    }

    if (AcceptPose(b.badPose, rb.gameObject(), rb.transform().position(), rb.transform().rotation())) {
        b.pos = rb.transform().position();
        b.rot = rb.transform().rotation();
    }
    const btTransform pose = Pose(b.pos, b.rot);
    b.bt->setWorldTransform(pose);
    b.bt->setInterpolationWorldTransform(pose);
    b.bt->updateInertiaTensor();

    world.addRigidBody(b.bt.get(), static_cast<int>(layers), static_cast<int>(rows));
    Enlist(b.bt.get());
    b.bt->setGravity(btVector3(0, 0, 0));
    b.bt->forceActivationState(DISABLE_DEACTIVATION);
    b.inWorld = true;
    b.dirty = false;
}

void PhysicsWorld::Impl::SyncBodyPose(BodyRec& b) {
    const Transform& t = b.rb->transform();
    const uint64_t version = t.hierarchyVersion();
    if (b.synced && version == b.version) return;
    b.synced = true;
    b.version = version;
    const Vec3 p = t.position();
    const Quat r = t.rotation();
    if (p == b.pos && r == b.rot) return;
    if (!AcceptPose(b.badPose, b.rb->gameObject(), p, r)) return;
    b.pos = p;
    b.rot = r;
    const btTransform pose = Pose(p, r);
    b.bt->setWorldTransform(pose);
    // A kinematic body keeps its previous pose as the start of the step, so that Bullet
    // derives the velocity with which it pushes others.
    if (!b.kinematic) b.bt->setInterpolationWorldTransform(pose);
    b.bt->updateInertiaTensor();
    world.updateSingleAabb(b.bt.get());
}

void PhysicsWorld::Impl::FullSync() {
    pending.clear();
    const bool owners = ownersDirty;
    ownersDirty = false;
    for (auto& [_, b] : bodies) SyncBodyParams(*b);
    for (ColliderRec* c : colliderList)
        if (owners || !Unchanged(*c)) SyncCollider(*c);
    if (appliedMatrix != self.settings_.matrixRevision()) {
        for (auto& [_, b] : bodies) MarkDirty(*b);
        appliedMatrix = self.settings_.matrixRevision();
    }
    for (auto& [_, b] : bodies)
        if (b->dirty) RebuildBody(*b);
    anyDirty = false;
    for (auto& [_, b] : bodies) SyncBodyPose(*b);
}

void PhysicsWorld::Impl::SyncPending() {
    if (ownersDirty || appliedMatrix != self.settings_.matrixRevision()) {
        FullSync();
        return;
    }
    if (pending.empty() && !anyDirty) return;
    for (uint32_t s : pending)
        if (ColliderRec* c = Live(s)) SyncCollider(*c);
    pending.clear();
    for (auto& [_, b] : bodies)
        if (b->dirty) {
            SyncBodyParams(*b);
            RebuildBody(*b);
        }
    anyDirty = false;
}

// ---------------------------------------------------------------------------------------
// Stepping

void PhysicsWorld::Impl::ApplySprings() {
    Scene& scene = self.scene();
    for (auto& [_, j] : joints) {
        Rigidbody* rb = j->GetComponent<Rigidbody>();
        if (!rb || !rb->isActiveAndEnabled()) continue;
        GameObject* other = nullptr;
        if (j->connected_.valid()) {
            other = scene.Get(j->connected_);
            if (!other || other->destroyed() || !other->activeInHierarchy()) continue;  // slack
        }
        const Vec3 a = j->worldAnchor();
        const Vec3 b = j->worldConnectedAnchor();
        const Vec3 delta = a - b;
        const float d = delta.magnitude();
        if (!(d > 1e-6f) || !std::isfinite(d)) continue;
        const float lo = std::max(j->minDistance, 0.0f);
        const float hi = std::max(j->maxDistance, lo);
        const float stretch = d - Mathf::Clamp(d, lo, hi);
        if (stretch == 0) continue;
        const Vec3 n = delta / d;
        Rigidbody* otherBody = other ? other->GetComponent<Rigidbody>() : nullptr;
        if (otherBody && !otherBody->isActiveAndEnabled()) otherBody = nullptr;
        const Vec3 va = rb->GetPointVelocity(a);
        const Vec3 vb = otherBody ? otherBody->GetPointVelocity(b) : Vec3::zero();
        const Vec3 f = n * -(j->spring * stretch + j->damper * Vec3::Dot(va - vb, n));
        if (!IsFinite(f)) continue;
        rb->AddForceAtPosition(f, a);
        if (otherBody) otherBody->AddForceAtPosition(-f, b);
    }
}

void PhysicsWorld::Impl::ApplyForces(float dt) {
    const Vec3 g = self.settings_.gravity;
    for (auto& [_, b] : bodies) {
        Rigidbody& rb = *b->rb;
        if (b->kinematic) {
            rb.force_ = rb.acceleration_ = rb.impulse_ = rb.velocityChange_ = Vec3::zero();
            rb.torque_ = rb.angularAcceleration_ = rb.angularImpulse_ = rb.angularVelocityChange_ = Vec3::zero();
            continue;
        }
        if (b->carrier && !CarrierOf(*b)) {
            // The carrier went away under the body: its motion stays in the world.
            rb.velocity_ = rb.FilterLinear(rb.velocity_ + b->carried);
            b->carrier = 0;
        }
        const float invMass = 1.0f / b->mass;
        auto dragOf = [](float d) { return std::isfinite(d) ? std::max(d, 0.0f) : 0.0f; };
        Vec3 v = rb.velocity_ * (1.0f / (1.0f + dragOf(rb.drag) * dt));
        Vec3 w = rb.angularVelocity_ * (1.0f / (1.0f + dragOf(rb.angularDrag) * dt));
        if (rb.useGravity) v += g * dt;
        v += (rb.force_ * invMass + rb.acceleration_) * dt + rb.impulse_ * invMass + rb.velocityChange_;
        const btMatrix3x3& invI = b->bt->getInvInertiaTensorWorld();
        w += FromBt(invI * ToBt(rb.torque_ * dt + rb.angularImpulse_)) + rb.angularAcceleration_ * dt +
             rb.angularVelocityChange_;
        rb.force_ = rb.acceleration_ = rb.impulse_ = rb.velocityChange_ = Vec3::zero();
        rb.torque_ = rb.angularAcceleration_ = rb.angularImpulse_ = rb.angularVelocityChange_ = Vec3::zero();
        if (!IsFinite(v) || !IsFinite(w)) {
            log().Warning("physics: body '" + rb.gameObject().path() + "' got a non-finite velocity; stopped");
            v = w = Vec3::zero();
        }
        v = rb.FilterLinear(v);
        w = rb.FilterAngular(w);
        rb.velocity_ = v;
        rb.angularVelocity_ = w;
        // Carried: the step moves the body with its carrier's motion over the step on top of
        // its own, so it keeps its place on a moving platform and meets the platform (and
        // whatever rides with it) at its own relative speed.
        b->carried = b->carriedSpin = b->carryFix = Vec3::zero();
        if (const BodyRec* c = CarrierOf(*b)) {
            const btTransform& from = c->bt->getInterpolationWorldTransform();
            const btTransform& to = c->bt->getWorldTransform();
            const btVector3 at = b->bt->getWorldTransform().getOrigin();
            btVector3 lin, ang;
            btTransformUtil::calculateVelocity(from, to, dt, lin, ang);
            // The contacts see the carrier's velocity at the body as Bullet has it (turning
            // about the carrier's new origin); the rest of the exact motion is a small shift
            // after the step, so that a rider keeps its place through turns.
            const btVector3 seen = lin + ang.cross(at - to.getOrigin());
            const Vec3 fix = FromBt((to * from.inverse()) * at - at - seen * btScalar(dt));
            const Vec3 carried = FromBt(seen);
            const Vec3 spin = rb.FilterAngular(FromBt(ang));
            if (IsFinite(carried) && IsFinite(spin) && IsFinite(fix)) {
                b->carried = carried;
                b->carriedSpin = spin;
                b->carryFix = fix;
            }
        }
        b->bt->setLinearVelocity(ToBt(v + b->carried));
        b->bt->setAngularVelocity(ToBt(w + b->carriedSpin));
        b->stepVelocity = v;
    }
}

// A fast body with continuousCollision: if the straight path of its centre over the step
// meets a solid collider its layers collide with, it is put back to that point, less its
// sweep radius; the next step's contact stops it.
void PhysicsWorld::Impl::Sweep(BodyRec& b, btTransform& t) {
    const Vec3 from = b.pos;
    const Vec3 delta = FromBt(t.getOrigin()) - from;
    const float travel = delta.magnitude();
    if (!(travel > b.ccdRadius)) return;
    const Vec3 dir = delta / travel;
    std::vector<RayHitRec> hits;
    const LayerMask mask(static_cast<uint32_t>(b.bt->getBroadphaseHandle()->m_collisionFilterMask));
    CastRay(from, dir, travel, mask, RayMode::Closest, hits, &b);
    if (hits.empty()) return;
    const Vec3 stop = from + dir * std::max(0.0f, hits.front().distance - b.ccdRadius);
    t.setOrigin(ToBt(stop));
    b.bt->setWorldTransform(t);
    b.bt->setInterpolationWorldTransform(t);
}

void PhysicsWorld::Impl::WriteBack() {
    for (auto& [_, b] : bodies) {
        Rigidbody& rb = *b->rb;
        if (b->kinematic) {
            b->stepVelocity = FromBt(b->bt->getLinearVelocity());
            continue;
        }
        btTransform t = b->bt->getWorldTransform();
        if (b->carryFix != Vec3::zero()) {
            t.setOrigin(t.getOrigin() + ToBt(b->carryFix));
            b->bt->setWorldTransform(t);
            b->bt->setInterpolationWorldTransform(t);
        }
        if (b->ccd && b->ccdRadius > 0) Sweep(*b, t);
        Transform& tr = rb.transform();
        tr.SetPosition(FromBt(t.getOrigin()));
        tr.SetRotation(FromBt(t.getRotation()));
        b->pos = tr.position();
        b->rot = tr.rotation();
        rb.velocity_ = FromBt(b->bt->getLinearVelocity()) - b->carried;
        rb.angularVelocity_ = FromBt(b->bt->getAngularVelocity()) - b->carriedSpin;
    }
    // Triggers riding on dynamic bodies follow at once, for queries before the next step.
    for (ColliderRec* c : triggerList) {
        if (c->role != Role::Trigger || !c->owner || c->owner->kinematic) continue;
        const Vec3 p = ShapeWorldCenter(*c->collider);
        const Quat r = c->collider->transform().rotation();
        if (p == c->pos && r == c->rot) continue;
        c->pos = p;
        c->rot = r;
        c->object->setWorldTransform(Pose(p, r));
        UpdateBox(*c);
    }
}

namespace {

// Calls `fn` on every active, enabled component of `o`, over a snapshot of the list.
template <class F>
void ForEachReceiver(GameObject& o, F&& fn) {
    std::vector<Component*> list;
    list.reserve(o.components().size());
    for (auto& c : o.components()) list.push_back(c.get());
    for (Component* c : list)
        if (!c->destroyed() && c->isActiveAndEnabled()) fn(*c);
}

}  // namespace

// After a step: each dynamic body resting on a kinematic one (a contact whose normal points
// up into the body) is carried by it from the next step on. A body that changes carrier
// keeps its motion in the world: its velocity is moved into the new carrier's frame.
void PhysicsWorld::Impl::FindCarriers() {
    constexpr float kStandingNormal = 0.6f;  // about 53 degrees of slope
    constexpr int kCarrierGraceSteps = 5;
    constexpr float kLeavingSpeed = 1.0f;  // m/s upward, relative: a jump
    std::unordered_map<BodyRec*, BodyRec*> found;
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const Tag* t0 = TagOf(m->getBody0());
        const Tag* t1 = TagOf(m->getBody1());
        if (!t0 || !t1 || t0->kind != Kind::Body || t1->kind != Kind::Body) continue;
        auto* b0 = const_cast<BodyRec*>(static_cast<const BodyRec*>(t0));
        auto* b1 = const_cast<BodyRec*>(static_cast<const BodyRec*>(t1));
        if (b0->kinematic == b1->kinematic) continue;
        BodyRec* rider = b0->kinematic ? b1 : b0;
        BodyRec* carrier = b0->kinematic ? b0 : b1;
        if (found.count(rider)) continue;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > kStayDistance) continue;
            // Bullet's normal points from body 1 towards body 0.
            const float up = (rider == b0 ? 1.0f : -1.0f) * float(pt.m_normalWorldOnB.y());
            if (up >= kStandingNormal) {
                found[rider] = carrier;
                break;
            }
        }
    }
    for (auto& [_, b] : bodies) {
        if (b->kinematic || !b->inWorld) continue;
        auto it = found.find(b.get());
        BodyRec* next = it == found.end() ? nullptr : it->second;
        // Bullet drops a resting contact now and then for a step; a rider that has not
        // jumped stays on its carrier for a few steps without one.
        if (!next && b->carrier && CarrierOf(*b) && ++b->stepsUnseen <= kCarrierGraceSteps &&
            b->rb->velocity_.y < kLeavingSpeed)
            continue;
        b->stepsUnseen = 0;
        const uint32_t serial = next ? next->serial : 0;
        if (serial == b->carrier) continue;
        Rigidbody& rb = *b->rb;
        Vec3 world = rb.velocity_ + b->carried;
        if (next) {
            const btVector3 at = b->bt->getWorldTransform().getOrigin();
            const btVector3 v = next->bt->getLinearVelocity() +
                                next->bt->getAngularVelocity().cross(at - next->bt->getWorldTransform().getOrigin());
            world -= FromBt(v);
        }
        if (IsFinite(world)) rb.velocity_ = rb.FilterLinear(world);
        b->carrier = serial;
    }
}

void PhysicsWorld::Impl::CollectTriggerOverlaps(PairList& seen) {
    seen.clear();
    for (ColliderRec* c : triggerList) {
        if (c->role != Role::Trigger || c->collider->destroyed()) continue;
        const ShapeInstance shape = InstanceOf(*c);
        const LayerMask row = self.settings_.CollisionMask(c->layer) & ~c->collider->excludeLayers;
        const ColliderRec& trigger = *c;
        ForEachCandidate(shape, kStayDistance, row, [&](const ColliderRec& o) {
            if (&o == &trigger || (o.owner && o.owner == trigger.owner) || !row.Contains(o.layer)) return;
            if (o.collider->destroyed()) return;  // its pairs end silently
            // Two triggers meet only if neither leaves out the other's layer.
            if (o.role == Role::Trigger && o.collider->excludeLayers.Contains(trigger.layer)) return;
            const PairKey key = KeyOf(trigger.serial, o.serial);
            // A pair of triggers may be found from both sides: SortUnique keeps one.
            if (Overlap(shape, InstanceOf(o), 0) ||
                (Holds(triggerPairs, key) && Overlap(shape, InstanceOf(o), kStayDistance)))
                seen.push_back(key);
        });
    }
    SortUnique(seen);
}

void PhysicsWorld::Impl::Notify() {
    CollectTriggerOverlaps(scratch);
    std::vector<PairKey> exits, enters;
    std::set_difference(triggerPairs.begin(), triggerPairs.end(), scratch.begin(), scratch.end(),
                        std::back_inserter(exits));
    std::set_difference(scratch.begin(), scratch.end(), triggerPairs.begin(), triggerPairs.end(),
                        std::back_inserter(enters));
    triggerPairs.swap(scratch);

    // Solid contacts: one manifold holds the points of one pair of colliders (a compound
    // body has a manifold per child).
    struct Seen {
        PairKey key;
        float minDistance;
        int manifold;
    };
    std::vector<Seen> seen;
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btManifoldPoint& first = m->getContactPoint(0);
        const ColliderRec* c0 = ColliderAt(m->getBody0(), first.m_index0);
        const ColliderRec* c1 = ColliderAt(m->getBody1(), first.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        if (c0->collider->destroyed() || c1->collider->destroyed()) continue;
        if (!self.settings_.LayersCollide(c0->layer, c1->layer)) continue;
        float d = first.getDistance();
        for (int k = 1; k < m->getNumContacts(); ++k) d = std::min(d, m->getContactPoint(k).getDistance());
        seen.push_back({KeyOf(c0->serial, c1->serial), d, i});
    }
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) {
        return a.key != b.key ? a.key < b.key : a.manifold < b.manifold;
    });

    PairList contactsNow;
    std::vector<ContactEvent> began;
    for (size_t i = 0; i < seen.size();) {
        size_t j = i;
        float d = INFINITY;
        for (; j < seen.size() && seen[j].key == seen[i].key; ++j) d = std::min(d, seen[j].minDistance);
        const PairKey key = seen[i].key;
        const bool before = Holds(contactPairs, key);
        if (d <= 0 || (before && d <= kStayDistance)) {
            contactsNow.push_back(key);  // keys come in order: seen is sorted by key
            if (!before) {
                ContactEvent e;
                e.key = key;
                for (size_t k = i; k < j; ++k) {
                    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(seen[k].manifold);
                    for (int p = 0; p < m->getNumContacts(); ++p) {
                        const btManifoldPoint& pt = m->getContactPoint(p);
                        if (pt.getDistance() > 0) continue;
                        const ColliderRec* c0 = ColliderAt(m->getBody0(), pt.m_index0);
                        const ColliderRec* c1 = ColliderAt(m->getBody1(), pt.m_index1);
                        if (!c0 || !c1) continue;
                        // Bullet's normal points from body 1 towards body 0.
                        ContactPoint for0{FromBt(pt.getPositionWorldOnB()), FromBt(pt.m_normalWorldOnB),
                                          pt.getDistance(), c0->collider, c1->collider};
                        ContactPoint for1{FromBt(pt.getPositionWorldOnA()), -FromBt(pt.m_normalWorldOnB),
                                          pt.getDistance(), c1->collider, c0->collider};
                        const bool firstIs0 = key.first == c0->serial;
                        (firstIs0 ? e.forFirst : e.forSecond).contacts.push_back(for0);
                        (firstIs0 ? e.forSecond : e.forFirst).contacts.push_back(for1);
                    }
                }
                const ColliderRec* a = Live(key.first);
                const ColliderRec* b = Live(key.second);
                const Vec3 va = a->owner ? a->owner->stepVelocity : Vec3::zero();
                const Vec3 vb = b->owner ? b->owner->stepVelocity : Vec3::zero();
                e.forFirst.relativeVelocity = vb - va;
                e.forSecond.relativeVelocity = va - vb;
                began.push_back(std::move(e));
            }
        }
        i = j;
    }
    contactPairs = std::move(contactsNow);

    // Delivery: handlers may deactivate or destroy anything, so every receiver and every
    // "other" is looked up again right before its call.
    auto deliverTrigger = [&](const PairKey& key, bool enter) {
        ColliderRec* a = Live(key.first);
        ColliderRec* b = Live(key.second);
        if (!a || !b) return;
        if (a->role != Role::Trigger && b->role == Role::Trigger) std::swap(a, b);  // the trigger's side first
        const uint32_t sa = a->serial, sb = b->serial;
        auto send = [&](uint32_t to, uint32_t from) {
            ColliderRec* r = Live(to);
            ColliderRec* o = Live(from);
            if (!r || !o) return;
            Collider& other = *o->collider;
            ForEachReceiver(r->collider->gameObject(), [&](Component& c) {
                if (!Live(from)) return;
                if (enter)
                    c.OnTriggerEnter(other);
                else
                    c.OnTriggerExit(other);
            });
        };
        send(sa, sb);
        send(sb, sa);
    };
    for (const PairKey& k : exits) deliverTrigger(k, false);
    for (const PairKey& k : enters) deliverTrigger(k, true);

    for (ContactEvent& e : began) {
        auto send = [&](uint32_t to, uint32_t from, Collision& col) {
            ColliderRec* r = Live(to);
            ColliderRec* o = Live(from);
            if (!r || !o) return;
            col.collider = o->collider;
            col.gameObject = &o->collider->gameObject();
            col.rigidbody = o->owner ? o->owner->rb : nullptr;
            GameObject& own = r->collider->gameObject();
            ForEachReceiver(own, [&](Component& c) {
                if (Live(from)) c.OnCollisionEnter(col);
            });
            ColliderRec* again = Live(to);
            if (again && again->owner && &again->owner->rb->gameObject() != &own)
                ForEachReceiver(again->owner->rb->gameObject(), [&](Component& c) {
                    if (Live(from)) c.OnCollisionEnter(col);
                });
        };
        send(e.key.first, e.key.second, e.forFirst);
        send(e.key.second, e.key.first, e.forSecond);
    }
}

// ---------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(Scene& scene)
    : scene_(scene), settings_(scene.runtime().log()), impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

int PhysicsWorld::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }
int PhysicsWorld::colliderCount() const { return static_cast<int>(impl_->colliders.size()); }

void PhysicsWorld::Register(Rigidbody& body) {
    if (body.world_) return;
    Impl& m = *impl_;
    if (m.bodyByObject.count(&body.gameObject())) {
        m.log().Warning("physics: '" + body.gameObject().path() +
                        "' already has a Rigidbody; the second one is ignored");
        return;
    }
    auto rec = std::make_unique<BodyRec>();
    rec->kind = Kind::Body;
    rec->serial = m.nextSerial++;
    rec->rb = &body;
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, nullptr, btVector3(0, 0, 0));
    info.m_linearDamping = 0;
    info.m_angularDamping = 0;
    rec->bt = std::make_unique<btRigidBody>(info);
    rec->bt->setUserPointer(static_cast<Tag*>(rec.get()));
    rec->bt->setFlags(rec->bt->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.world_ = this;
    body.serial_ = rec->serial;
    m.bodyByObject[&body.gameObject()] = rec.get();
    m.bodies.emplace(rec->serial, std::move(rec));
    // Only the colliders under the new body can change owner: a bullet coming into a
    // furnished map re-syncs its own collider, not every wall.
    for (Collider* c : body.gameObject().GetComponentsInChildren<Collider>())
        if (c->world_ == this) m.pending.push_back(c->serial_);
}

void PhysicsWorld::Unregister(Rigidbody& body) {
    Impl& m = *impl_;
    auto it = m.bodies.find(body.serial_);
    body.world_ = nullptr;
    if (it == m.bodies.end()) return;
    BodyRec& b = *it->second;
    // Its colliders wait, detached, for the next sync to find their new owner.
    for (ColliderRec* c : std::vector<ColliderRec*>(b.children)) {
        m.Detach(*c);
        m.pending.push_back(c->serial);
    }
    for (auto& [_, c] : m.colliders)
        if (c->owner == &b) {
            m.Detach(*c);  // a trigger riding on the body
            m.pending.push_back(c->serial);
        }
    m.RemoveBodyFromWorld(b);
    m.bodyByObject.erase(&body.gameObject());
    m.bodies.erase(it);
}

void PhysicsWorld::Register(Collider& collider) {
    if (collider.world_) return;
    Impl& m = *impl_;
    auto rec = std::make_unique<ColliderRec>();
    rec->kind = Kind::Static;
    rec->serial = m.nextSerial++;
    rec->collider = &collider;
    rec->transform = &collider.transform();
    rec->layer = -1;  // forces a first filter pass
    collider.world_ = this;
    collider.serial_ = rec->serial;
    m.pending.push_back(rec->serial);
    m.colliderList.push_back(rec.get());  // serials only grow
    m.colliders.emplace(rec->serial, std::move(rec));
}

void PhysicsWorld::Unregister(Collider& collider) {
    Impl& m = *impl_;
    collider.world_ = nullptr;
    auto it = m.colliders.find(collider.serial_);
    if (it == m.colliders.end()) return;
    m.Detach(*it->second);
    Impl::EraseBySerial(m.colliderList, *it->second);
    m.DropPairsOf(collider.serial_);
    std::erase(m.pending, collider.serial_);
    m.colliders.erase(it);
}

void PhysicsWorld::Register(SpringJoint& joint) {
    if (joint.world_) return;
    joint.world_ = this;
    joint.serial_ = impl_->nextSerial++;
    impl_->joints.emplace(joint.serial_, &joint);
}

void PhysicsWorld::Unregister(SpringJoint& joint) {
    joint.world_ = nullptr;
    impl_->joints.erase(joint.serial_);
}

void PhysicsWorld::Teleported(Rigidbody& body) {
    Impl& m = *impl_;
    auto it = m.bodies.find(body.serial_);
    if (it == m.bodies.end()) return;
    BodyRec& b = *it->second;
    // A body still to be built (new, re-shaped, turned kinematic) starts at rest where its
    // object is when it is built.
    if (b.dirty || !b.inWorld) return;
    const Transform& t = body.transform();
    if (!m.AcceptPose(b.badPose, body.gameObject(), t.position(), t.rotation())) return;
    b.pos = t.position();
    b.rot = t.rotation();
    b.synced = true;
    b.version = t.hierarchyVersion();
    b.stepVelocity = Vec3::zero();
    b.carrier = 0;
    b.stepsUnseen = 0;
    b.carried = b.carriedSpin = b.carryFix = Vec3::zero();
    // The start of the step is the new pose too, so a kinematic body derives no velocity.
    const btTransform pose = Pose(b.pos, b.rot);
    b.bt->setWorldTransform(pose);
    b.bt->setInterpolationWorldTransform(pose);
    b.bt->setLinearVelocity(btVector3(0, 0, 0));
    b.bt->setAngularVelocity(btVector3(0, 0, 0));
    b.bt->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    b.bt->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    b.bt->updateInertiaTensor();
    m.world.updateSingleAabb(b.bt.get());
    // Riding sensors follow at once (a copy: a sync may change a collider's role).
    for (ColliderRec* c : std::vector<ColliderRec*>(m.triggerList))
        if (c->owner == &b && c->role == Role::Trigger) m.SyncCollider(*c);
}

void PhysicsWorld::SyncTransforms() { impl_->FullSync(); }

Rigidbody* PhysicsWorld::CarrierOf(const Rigidbody& body) const {
    auto it = impl_->bodies.find(body.serial_);
    if (it == impl_->bodies.end()) return nullptr;
    BodyRec* c = impl_->CarrierOf(*it->second);
    return c ? c->rb : nullptr;
}

void PhysicsWorld::FixedStep(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    Impl& m = *impl_;
    m.FullSync();
    m.ApplySprings();
    m.ApplyForces(dt);
    m.world.stepSimulation(dt, 0, dt);
    ++steps_;
    m.WriteBack();
    m.FindCarriers();
    // Bullet last computed the bodies' AABBs before moving them; queries and trigger
    // probes need them where the bodies are now.
    m.world.updateAabbs();
    m.Notify();
}

// ---------------------------------------------------------------------------------------
// Queries

namespace {

RaycastHit MakeHit(const RayHitRec& h, Vec3 from, Vec3 dir) {
    RaycastHit out;
    out.distance = h.distance;
    out.point = from + dir * out.distance;
    out.normal = h.normal;
    out.collider = h.collider->collider;
    out.gameObject = &h.collider->collider->gameObject();
    out.rigidbody = h.collider->owner ? h.collider->owner->rb : nullptr;
    return out;
}

}  // namespace

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, RaycastHit* hit) {
    if (!IsFinite(origin) || !IsFinite(direction) || std::isnan(maxDistance)) {
        impl_->log().Warning("physics: Raycast with a non-finite origin, direction or distance finds nothing");
        return false;
    }
    const float len = direction.magnitude();
    if (!(len > 0) || !(maxDistance > 0)) return false;
    const Vec3 dir = direction / len;
    impl_->PrepareQuery();
    std::vector<RayHitRec> hits;
    impl_->CastRay(origin, dir, std::min(maxDistance, kMaxRayLength), mask, Impl::RayMode::Closest, hits);
    if (hits.empty()) return false;
    if (hit) *hit = MakeHit(hits.front(), origin, dir);
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask) {
    std::vector<RaycastHit> out;
    if (!IsFinite(origin) || !IsFinite(direction) || std::isnan(maxDistance)) {
        impl_->log().Warning("physics: RaycastAll with a non-finite origin, direction or distance finds nothing");
        return out;
    }
    const float len = direction.magnitude();
    if (!(len > 0) || !(maxDistance > 0)) return out;
    const Vec3 dir = direction / len;
    impl_->PrepareQuery();
    std::vector<RayHitRec> hits;
    impl_->CastRay(origin, dir, std::min(maxDistance, kMaxRayLength), mask, Impl::RayMode::All, hits);
    std::sort(hits.begin(), hits.end(), [](const RayHitRec& a, const RayHitRec& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.collider->serial < b.collider->serial;
    });
    out.reserve(hits.size());
    for (const RayHitRec& h : hits) out.push_back(MakeHit(h, origin, dir));
    return out;
}

bool PhysicsWorld::Linecast(Vec3 from, Vec3 to, LayerMask mask, RaycastHit* hit) {
    if (!IsFinite(from) || !IsFinite(to)) {
        impl_->log().Warning("physics: Linecast with non-finite end points finds nothing");
        return false;
    }
    const Vec3 delta = to - from;
    const float len = delta.magnitude();
    if (!(len > 0)) return false;
    const Vec3 dir = delta / len;
    impl_->PrepareQuery();
    std::vector<RayHitRec> hits;
    // Without a hit to fill, any blocker answers the question.
    impl_->CastRay(from, dir, len, mask, hit ? Impl::RayMode::Closest : Impl::RayMode::Any, hits);
    if (hits.empty()) return false;
    if (hit) *hit = MakeHit(hits.front(), from, dir);
    return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerMask mask) {
    std::vector<Collider*> out;
    if (!IsFinite(center) || !std::isfinite(radius)) {
        impl_->log().Warning("physics: OverlapSphere with a non-finite centre or radius finds nothing");
        return out;
    }
    if (radius < 0) return out;
    Impl& m = *impl_;
    m.PrepareQuery();
    physics_detail::ShapeInstance sphere;
    sphere.kind = ColliderShape::Kind::Sphere;
    sphere.pos = center;
    sphere.radius = radius;
    std::vector<const ColliderRec*> found;
    m.ForEachCandidate(sphere, 0, mask, [&](const ColliderRec& c) {
        if (mask.Contains(c.layer) && physics_detail::Overlap(sphere, m.InstanceOf(c))) found.push_back(&c);
    });
    std::sort(found.begin(), found.end(), [](const ColliderRec* a, const ColliderRec* b) { return a->serial < b->serial; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    out.reserve(found.size());
    for (const ColliderRec* c : found) out.push_back(c->collider);
    return out;
}

}  // namespace sc

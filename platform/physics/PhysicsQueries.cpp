// Queries: ray casts, segment casts (line of sight) and sphere overlaps.
#include "platform/physics/PhysicsWorldImpl.h"

namespace sc {

// Collects into `hits` what the ray meets: the broadphase offers proxies and Tester checks their
// colliders one by one. `dir` must have unit length, because `length` and the hit distances are
// measured along it. `hits` must come in empty, since the Any and Closest modes read it as the
// result so far.
void PhysicsWorld::Impl::CastRay(Vec3 from, Vec3 dir, float length, LayerMask mask, RayMode mode,
                                 std::vector<RayHitRec>& hits, const BodyRec* exclude) {
    struct Tester : btBroadphaseRayCallback {
        Impl* self;
        Vec3 from, dir;
        float length;
        LayerMask mask;
        RayMode mode;
        std::vector<RayHitRec>* hits;
        const BodyRec* exclude;
        bool process(const btBroadphaseProxy* proxy) override {
            // In Any mode one hit settles the question, so later proxies are turned away before
            // any shape test.
            if (mode == RayMode::Any && !hits->empty()) return false;
            // A coarse filter on the proxy's group bits; Test checks the layer again for each
            // collider, as a body can have several.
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
            // Skips every collider of the excluded body. A static collider has no owner and so is
            // never excluded.
            if (!mask.Contains(c.layer) || (exclude && c.owner == exclude)) return;
            // Closest mode shortens the ray to the best hit so far: after a hit at 8 m, the next
            // shape is tested only up to 8 m.
            const float reach = (mode == RayMode::Closest && !hits->empty()) ? hits->front().distance : length;
            float d;
            Vec3 n;
            if (!physics_detail::RayHit(self->InstanceOf(c), from, dir, reach, d, n)) return;
            if (mode != RayMode::All) {
                // On equal distances the lower serial wins, so the result does not hang on the
                // order in which the broadphase offers proxies: at 5 m, collider 3 replaces
                // collider 7, but 7 does not replace 3.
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
    // Bullet's ray test against bounding boxes reads these inverses and signs, which the caller
    // must fill in. A zero component gets a huge value instead of a division by zero: dir (0.6,
    // -0.8, 0) gives about (1.67, -1.25, BT_LARGE_FLOAT) and signs (0, 1, 0).
    for (int i = 0; i < 3; ++i) {
        const float di = i == 0 ? dir.x : i == 1 ? dir.y : dir.z;
        tester.m_rayDirectionInverse[i] = di == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / di;
        tester.m_signs[i] = tester.m_rayDirectionInverse[i] < 0;
    }
    tester.m_lambda_max = length;
    broadphase.rayTest(ToBt(from), ToBt(from + dir * length), tester);
}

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
    // Only NaN is refused as a distance: infinity passes and is cut to kMaxRayLength below.
    if (!IsFinite(origin) || !IsFinite(direction) || std::isnan(maxDistance)) {
        impl_->log().Warning("physics: Raycast with a non-finite origin, direction or distance finds nothing");
        return false;
    }
    const float len = direction.magnitude();
    if (!(len > 0) || !(maxDistance > 0)) return false;
    // Normalised so that distances stay in world units: direction (0, 0, 5) with maxDistance 10
    // reaches 10 units, not 50.
    const Vec3 dir = direction / len;
    impl_->PrepareQuery();
    std::vector<RayHitRec> hits;
    impl_->CastRay(origin, dir, std::min(maxDistance, kMaxRayLength), mask, Impl::RayMode::Closest, hits);
    if (hits.empty()) return false;
    // `hit` is written only on success; after a miss it keeps its old contents.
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
    // Hits arrive in broadphase order; sorting puts the nearest first, with the serial as
    // tie-break so that equal distances come out in a repeatable order.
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
    // Two equal end points leave no direction to cast along, so the answer is that nothing blocks.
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
    // A radius of zero passes and asks which colliders overlap the centre point.
    if (radius < 0) return out;
    Impl& m = *impl_;
    m.PrepareQuery();
    physics_detail::ShapeInstance sphere;
    sphere.kind = ColliderShape::Kind::Sphere;
    sphere.pos = center;
    sphere.radius = radius;
    std::vector<const ColliderRec*> found;
    // Candidates are only near the sphere, so layer and exact overlap are checked here. Roles are
    // not looked at, which lets triggers into the result, unlike in the ray casts.
    m.ForEachCandidate(sphere, 0, mask, [&](const ColliderRec& c) {
        if (mask.Contains(c.layer) && physics_detail::Overlap(sphere, m.InstanceOf(c))) found.push_back(&c);
    });
    // Sorting by serial gives a repeatable order and puts repeats of one collider side by side,
    // which std::unique needs to drop them.
    std::sort(found.begin(), found.end(), [](const ColliderRec* a, const ColliderRec* b) { return a->serial < b->serial; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    out.reserve(found.size());
    for (const ColliderRec* c : found) out.push_back(c->collider);
    return out;
}

}  // namespace sc

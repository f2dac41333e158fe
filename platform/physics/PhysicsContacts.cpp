// Contacts and moving platforms: the trigger and contact pair tables of each step, their
// enter and exit notices, and the carrying of bodies that stand on kinematic ones.
#include "platform/physics/PhysicsWorldImpl.h"

namespace sc {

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

// Carried: the step moves the body with its carrier's motion over the step on top of
// its own, so it keeps its place on a moving platform and meets the platform (and
// whatever rides with it) at its own relative speed.
void PhysicsWorld::Impl::CarryWith(BodyRec& b, float dt) {
    b.carried = b.carriedSpin = b.carryFix = Vec3::zero();
    if (const BodyRec* c = CarrierOf(b)) {
        const btTransform& from = c->bt->getInterpolationWorldTransform();
        const btTransform& to = c->bt->getWorldTransform();
        const btVector3 at = b.bt->getWorldTransform().getOrigin();
        btVector3 lin, ang;
        btTransformUtil::calculateVelocity(from, to, dt, lin, ang);
        // The contacts see the carrier's velocity at the body as Bullet has it (turning
        // about the carrier's new origin); the rest of the exact motion is a small shift
        // after the step, so that a rider keeps its place through turns.
        const btVector3 seen = lin + ang.cross(at - to.getOrigin());
        const Vec3 fix = FromBt((to * from.inverse()) * at - at - seen * btScalar(dt));
        const Vec3 carried = FromBt(seen);
        const Vec3 spin = b.rb->FilterAngular(FromBt(ang));
        if (IsFinite(carried) && IsFinite(spin) && IsFinite(fix)) {
            b.carried = carried;
            b.carriedSpin = spin;
            b.carryFix = fix;
        }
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
    std::vector<ContactEvent> began = CollectContacts();
    // Handlers may deactivate or destroy anything, so every receiver and every "other" is
    // looked up again right before its call.
    for (const PairKey& k : exits) DeliverTrigger(k, false);
    for (const PairKey& k : enters) DeliverTrigger(k, true);
    for (ContactEvent& e : began) DeliverContact(e);
}

std::vector<ContactEvent> PhysicsWorld::Impl::CollectContacts() {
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
    return began;
}

void PhysicsWorld::Impl::DeliverTrigger(const PairKey& key, bool enter) {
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
}

void PhysicsWorld::Impl::DeliverContact(ContactEvent& e) {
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

}  // namespace sc

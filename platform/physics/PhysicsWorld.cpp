// Registration and sync: bodies, colliders and joints come and go, the world follows their
// transforms, and the step runs. Queries and contacts have sources of their own.
#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/PhysicsWorldImpl.h"

namespace sc {

// Takes the objects out of the Bullet world while the records that own them still exist. Colliders
// go first, because detaching a child edits the children and compound of its owner.
PhysicsWorld::Impl::~Impl() {
    for (auto& [_, c] : colliders) Detach(*c);
    for (auto& [_, b] : bodies) RemoveBodyFromWorld(*b);
}

// ---------------------------------------------------------------------------------------
// Structure

void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyRec& b) {
    // The flag makes a second call do nothing, so callers need not know whether the body was ever
    // built.
    if (b.inWorld) {
        Delist(b.bt.get());
        world.removeRigidBody(b.bt.get());
    }
    b.inWorld = false;
}

// Undoes Attach for whichever role the collider has and leaves it with no role and no owner. The
// shape stays, so the collider can be attached again without making a new one.
void PhysicsWorld::Impl::Detach(ColliderRec& c) {
    switch (c.role) {
        case Role::None: break;
        case Role::Trigger:
            EraseBySerial(triggerList, c);
            // The leaf lies in the tree of the layer it was inserted under, which leafLayer
            // remembers; c.layer may have changed since.
            if (c.leaf) triggerTrees[size_t(c.leafLayer)].remove(c.leaf);
            c.leaf = nullptr;
            c.object.reset();
            break;
        case Role::Static:
            Delist(c.object.get());
            // Bullet holds a plain pointer to the object, so it must leave the world before it is
            // freed.
            world.removeCollisionObject(c.object.get());
            c.object.reset();
            break;
        case Role::Child:
            if (c.owner) {
                std::erase(c.owner->children, &c);
                // The compound points at the shape without owning it, and SyncCollider may replace
                // that shape right after this. The body itself is put right later, when
                // RebuildBody makes a new compound.
                if (c.owner->compound) c.owner->compound->removeChildShape(c.shape.get());
                MarkDirty(*c.owner);
            }
            break;
    }
    c.role = Role::None;
    c.owner = nullptr;
    c.synced = false;
}

// Enters the object under its current layer and notes the matrix revision it was filtered with.
// Triggers go into a tree per layer and not into the Bullet world; static colliders go into the
// world with their layer bit as group and their matrix row as mask.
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

// Gives a detached collider its place for the role. The caller must have stored shape, pose, layer
// and material in the record first, as they are read from there.
void PhysicsWorld::Impl::Attach(ColliderRec& c, Role role, BodyRec* owner) {
    c.role = role;
    c.owner = owner;
    if (role == Role::Child) {
        // Children stay sorted by serial: 7 joining 4 and 9 gives 4, 7, 9. RebuildBody relies on
        // the order, since the first child sets the body's friction and bounce. A child gets no
        // collision object of its own; its shape enters the compound at the rebuild.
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
    // The pointer passes through void*, so it is converted to the Tag base first and must be read
    // back as a Tag*.
    c.object->setUserPointer(static_cast<Tag*>(&c));
    c.object->setWorldTransform(Pose(c.pos, c.rot));
    c.object->setFriction(c.friction);
    c.object->setRestitution(c.bounciness);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (role == Role::Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object->setCollisionFlags(flags);
    AddObject(c);
}

// Compares the component with its record and does the least that brings the record up to date:
// edit the object in place, enter it again under a new filter, or detach and attach it. The old
// values are compared before they are overwritten, so the order of these lines matters.
void PhysicsWorld::Impl::SyncCollider(ColliderRec& c) {
    const Collider& col = *c.collider;
    const ColliderShape shape = col.shape();
    BodyRec* owner = FindOwner(col);
    // Being a trigger outweighs having a body: a trigger under a body keeps its own object and
    // notes the body as owner, but is not among its children.
    const Role role = col.isTrigger ? Role::Trigger : owner ? Role::Child : Role::Static;
    const Dims dims = ScaledDims(shape, col.transform().lossyScale());
    const int layer = LayerOf(col.gameObject());
    const bool reshape = !c.shape || !(dims == c.dims);
    const bool reattach = reshape || role != c.role || owner != c.owner;
    const bool material = col.friction != c.friction || col.bounciness != c.bounciness;

    // Must come before the shape is replaced, because the compound or collision object still
    // points at the old one.
    if (reattach) Detach(c);
    if (reshape) {
        c.shape = MakeShape(dims);
        c.shape->setUserPointer(&c);
        c.dims = dims;
    }
    // Evaluated before c.layer is overwritten. The revision test catches a matrix change that left
    // the collider's layer as it was.
    const bool relayer = layer != c.layer || c.filterRevision != self.settings_.matrixRevision();
    c.layer = layer;
    c.friction = col.friction;
    c.bounciness = col.bounciness;

    if (role == Role::Child) {
        Vec3 p;
        Quat r;
        RelativePose(col, *owner, p, r);
        // A refused pose is replaced by the last accepted one, so the collider stays where it was.
        if (!AcceptPose(c.badPose, col.gameObject(), p, r)) {
            p = c.pos;
            r = c.rot;
        }
        // The pose is relative to the body, so it tells a child shifted within its body from a
        // body that moved as a whole. A change here marks the body dirty, and RebuildBody then
        // reads the new values from the record.
        if (reattach || p != c.pos || r != c.rot || relayer || material) MarkDirty(*owner);
        c.pos = p;
        c.rot = r;
        c.filterRevision = self.settings_.matrixRevision();
        if (reattach) Attach(c, role, owner);
        c.synced = true;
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
    // Attach builds the object from the record just filled in, so none of the partial updates
    // below are needed.
    if (reattach) {
        Attach(c, role, owner);
        c.synced = true;
        return;
    }
    c.synced = true;
    // c.layer is already the new layer, while leafLayer still names the tree to remove from;
    // AddObject then inserts into the new one.
    if (relayer && c.role == Role::Trigger) {
        triggerTrees[size_t(c.leafLayer)].remove(c.leaf);
        AddObject(c);
    } else if (relayer) {
        // Bullet takes group and mask when an object is added, so a new filter means removing it
        // and adding it again.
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

// Notices changed body settings. Mass, kinematic state and continuous collision need a rebuild,
// while constraints are applied at once. The mass must be cleaned exactly as in RebuildBody, or a
// body with a NaN mass would look changed at each sync.
void PhysicsWorld::Impl::SyncBodyParams(BodyRec& b) {
    const Rigidbody& rb = *b.rb;
    const float mass = std::isfinite(rb.mass) ? std::max(rb.mass, kMinMass) : 1.0f;
    if (rb.isKinematic != b.kinematic || mass != b.mass || rb.continuousCollision != b.ccd) MarkDirty(b);
    if (rb.constraints != b.constraints) {
        b.constraints = rb.constraints;
        // A frozen axis gets factor 0: with FreezePositionY alone the linear factor is (1, 0, 1).
        auto factor = [&](int fx, int fy, int fz) {
            return btVector3((rb.constraints & fx) ? 0 : 1, (rb.constraints & fy) ? 0 : 1, (rb.constraints & fz) ? 0 : 1);
        };
        using namespace RigidbodyConstraints;
        b.bt->setLinearFactor(factor(FreezePositionX, FreezePositionY, FreezePositionZ));
        b.bt->setAngularFactor(factor(FreezeRotationX, FreezeRotationY, FreezeRotationZ));
    }
}

// Makes the body anew from its component and its children's records and puts it back into the
// world. Children must be synced before this, since their stored poses, layers and materials are
// used as they are. It leaves the world first, because its filter is given when it is added.
void PhysicsWorld::Impl::RebuildBody(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    RemoveBodyFromWorld(b);

    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    uint32_t layers = 0, rows = 0;
    for (ColliderRec* c : b.children) {
        compound->addChildShape(Pose(c->pos, c->rot), c->shape.get());
        // A body has one filter for its whole compound, so the children's layers and rows are
        // merged: children on layers 8 and 9 give group 0x300.
        layers |= LayerMask::Layer(c->layer).value;
        rows |= self.settings_.CollisionMask(c->layer).value;
    }
    // Without colliders there is nothing to merge, so the body takes the layer of its own object.
    if (b.children.empty()) {
        const int own = LayerOf(rb.gameObject());
        layers = LayerMask::Layer(own).value;
        rows = self.settings_.CollisionMask(own).value;
    }
    // The body gets the new compound before the assignment below frees the old one.
    b.bt->setCollisionShape(compound.get());
    b.compound = std::move(compound);

    b.kinematic = rb.isKinematic;
    b.mass = std::isfinite(rb.mass) ? std::max(rb.mass, kMinMass) : 1.0f;
    // Read before setMassProps, which marks a body of mass 0 as static. Writing these flags back
    // afterwards leaves a kinematic body kinematic and not static.
    int flags = b.bt->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.kinematic) {
        b.bt->setMassProps(0, btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        btVector3 inertia(0, 0, 0);
        if (b.children.empty()) {
            // A body without a shape still needs inertia to turn under torque. This is 2/5 m r²
            // with r = 0.5, so a mass of 10 gives 1 on each axis.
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
        // A box of 0.2 by 1 by 1 has a thinnest half extent of 0.1 and gets a radius of 0.05.
        // Without children the radius stays 0, and WriteBack does no sweep.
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
    // Start and end of the step are the same pose, so a rebuilt kinematic body does not appear to
    // have moved.
    b.bt->setInterpolationWorldTransform(pose);
    b.bt->updateInertiaTensor();

    world.addRigidBody(b.bt.get(), static_cast<int>(layers), static_cast<int>(rows));
    Enlist(b.bt.get());
    // ApplyForces adds gravity to the velocity itself; a second share from Bullet would double it.
    b.bt->setGravity(btVector3(0, 0, 0));
    // Velocities are handed over in each step, so Bullet must not put the body to sleep.
    b.bt->forceActivationState(DISABLE_DEACTIVATION);
    b.inWorld = true;
    b.dirty = false;
}

// Moves the Bullet body to where its object was put. The hierarchy version is the cheap test; the
// exact pose comparison then filters out changes that left the body in place, among them the poses
// written by WriteBack.
void PhysicsWorld::Impl::SyncBodyPose(BodyRec& b) {
    const Transform& t = b.rb->transform();
    const uint64_t version = t.hierarchyVersion();
    if (b.synced && version == b.version) return;
    b.synced = true;
    // Stored before the pose is judged, so a refused pose is not tried again until the hierarchy
    // changes.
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
    // Brings the box up to date now, so queries before the next step find the body at its new
    // place.
    world.updateSingleAabb(b.bt.get());
}

void PhysicsWorld::Impl::SyncWritten() {
    Transform::TakeWritten(self.scene(), written);
    for (ObjectId id : written) {
        // Only registered colliders are listed here: an object destroyed since it moved
        // took its colliders out of the world, and so out of this table.
        auto it = collidersByObject.find(id.packed());
        if (it == collidersByObject.end()) continue;
        for (uint32_t serial : it->second)  // a sync adds and removes no collider
            if (ColliderRec* c = Find(serial)) SyncCollider(*c);
    }
}

// Brings the whole world up to date. The order matters: body settings, then colliders, which may
// mark bodies dirty, then rebuilds, which read the colliders' records, and last the body poses.
void PhysicsWorld::Impl::FullSync() {
    const bool all = ownersDirty || appliedMatrix != self.settings_.matrixRevision();
    ownersDirty = false;
    for (auto& [_, b] : bodies) SyncBodyParams(*b);
    if (all) {
        // Each collider is synced below, so the written list is taken just to empty it; otherwise
        // the next sync would repeat the work.
        Transform::TakeWritten(self.scene(), written);
        for (ColliderRec* c : colliderList) SyncCollider(*c);
    } else {
        for (uint32_t s : pending)
            if (ColliderRec* c = Find(s)) SyncCollider(*c);
        SyncWritten();
        // A layer is the object's: its change is told through the transform. The rest is
        // the collider's own.
        for (size_t i = 0; i < changed.size(); ++i)
            if (ColliderRec* c = Find(changed[i])) SyncCollider(*c);
    }
    // The flags are cleared after the syncs, so that ColliderChanged can queue these colliders
    // again.
    for (uint32_t s : changed)
        if (ColliderRec* c = Find(s)) c->changeQueued = false;
    changed.clear();
    pending.clear();
    // Colliders compare revisions themselves, but a body without children has none to do it for
    // it. Bodies get their filter in RebuildBody, hence the mark on each of them.
    if (appliedMatrix != self.settings_.matrixRevision()) {
        for (auto& [_, b] : bodies) MarkDirty(*b);
        appliedMatrix = self.settings_.matrixRevision();
    }
    for (auto& [_, b] : bodies)
        if (b->dirty) RebuildBody(*b);
    anyDirty = false;
    for (auto& [_, b] : bodies) SyncBodyPose(*b);
}

// The light sync: it takes in new or detached colliders and rebuilds dirty bodies, but does not
// look for moved transforms. New owners or a changed matrix can concern any collider, so those
// cases go to FullSync.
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
    // Adds spring forces to the bodies' accumulators, so it must run before ApplyForces uses and
    // clears them. Joints have no counterpart in Bullet.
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
        // Coinciding anchors give no direction to push in. The negated comparison also catches
        // NaN.
        if (!(d > 1e-6f) || !std::isfinite(d)) continue;
        const float lo = std::max(j->minDistance, 0.0f);
        const float hi = std::max(j->maxDistance, lo);
        // Between lo and hi the spring is slack and the stretch is 0. With limits 1 and 2, a
        // distance of 3 gives 1 and pulls the ends together, while 0.5 gives -0.5 and pushes them
        // apart.
        const float stretch = d - Mathf::Clamp(d, lo, hi);
        if (stretch == 0) continue;
        const Vec3 n = delta / d;
        Rigidbody* otherBody = other ? other->GetComponent<Rigidbody>() : nullptr;
        if (otherBody && !otherBody->isActiveAndEnabled()) otherBody = nullptr;
        const Vec3 va = rb->GetPointVelocity(a);
        const Vec3 vb = otherBody ? otherBody->GetPointVelocity(b) : Vec3::zero();
        // n points from the connected anchor to the joint's own, so a positive relative speed
        // along it means separating, which the damper resists. With spring 10, damper 2, stretch 1
        // and speed 3 the force is 16 towards the other end.
        const Vec3 f = n * -(j->spring * stretch + j->damper * Vec3::Dot(va - vb, n));
        if (!IsFinite(f)) continue;
        rb->AddForceAtPosition(f, a);
        if (otherBody) otherBody->AddForceAtPosition(-f, b);
    }
}

// Turns the forces gathered since the last step into velocities and hands those to Bullet, which
// is given no forces itself. The accumulators are cleared here, so each push counts once.
void PhysicsWorld::Impl::ApplyForces(float dt) {
    const Vec3 g = self.settings_.gravity;
    for (auto& [_, b] : bodies) {
        Rigidbody& rb = *b->rb;
        if (b->kinematic) {
            // Pushes on a kinematic body are dropped; if kept, they would all strike at once when
            // it turns dynamic.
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
        // Dividing by 1 + drag * dt slows the body without ever reversing it, however large the
        // drag. With drag 1 and dt 0.02 a speed of 10 becomes about 9.8.
        Vec3 v = rb.velocity_ * (1.0f / (1.0f + dragOf(rb.drag) * dt));
        Vec3 w = rb.angularVelocity_ * (1.0f / (1.0f + dragOf(rb.angularDrag) * dt));
        if (rb.useGravity) v += g * dt;
        // Force and acceleration act over dt, impulse and velocity change at once; force and
        // impulse are divided by mass. For mass 2 and dt 0.02, a force of 100 adds 1 and an
        // impulse of 4 adds 2.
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
        CarryWith(*b, dt);
        // Bullet moves the body by its own velocity plus the carried part. The component keeps its
        // own velocity alone, and WriteBack subtracts the same carried part again.
        b->bt->setLinearVelocity(ToBt(v + b->carried));
        b->bt->setAngularVelocity(ToBt(w + b->carriedSpin));
        b->stepVelocity = v;
    }
}

// A fast body with continuousCollision: if the straight path of its centre over the step
// meets a solid collider its layers collide with, it is put back to that point, less its
// sweep radius; the next step's contact stops it.
void PhysicsWorld::Impl::Sweep(BodyRec& b, btTransform& t) {
    // b.pos is still the pose from before the step, because WriteBack updates it after this call.
    const Vec3 from = b.pos;
    const Vec3 delta = FromBt(t.getOrigin()) - from;
    const float travel = delta.magnitude();
    if (!(travel > b.ccdRadius)) return;
    const Vec3 dir = delta / travel;
    std::vector<RayHitRec> hits;
    const LayerMask mask(static_cast<uint32_t>(b.bt->getBroadphaseHandle()->m_collisionFilterMask));
    CastRay(from, dir, travel, mask, RayMode::Closest, hits, &b);
    if (hits.empty()) return;
    // With a radius of 0.05, a hit at distance 1 stops the centre at 0.95. The clamp keeps a
    // nearer hit from putting the body behind its start. Rotation and velocity stay as they were.
    const Vec3 stop = from + dir * std::max(0.0f, hits.front().distance - b.ccdRadius);
    t.setOrigin(ToBt(stop));
    b.bt->setWorldTransform(t);
    b.bt->setInterpolationWorldTransform(t);
}

// Copies the result of the step to the transforms. A kinematic body's transform belongs to the
// game, so just the velocity Bullet derived for it is kept.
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
        // Runs after the carry correction, so the path that is checked ends where the body would
        // really be put.
        if (b->ccd && b->ccdRadius > 0) Sweep(*b, t);
        Transform& tr = rb.transform();
        tr.SetPosition(FromBt(t.getOrigin()));
        tr.SetRotation(FromBt(t.getRotation()));
        // Read back from the transform, not taken from Bullet: rounding in the hierarchy may alter
        // the values, and SyncBodyPose compares them exactly.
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

// ---------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(Scene& scene)
    : scene_(scene), settings_(scene.runtime().log()), impl_(std::make_unique<Impl>(*this)) {}

// Defined here, where Impl is a complete type, as unique_ptr needs in order to delete it.
PhysicsWorld::~PhysicsWorld() = default;

int PhysicsWorld::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }
int PhysicsWorld::colliderCount() const { return static_cast<int>(impl_->colliders.size()); }

void PhysicsWorld::Register(Rigidbody& body) {
    // Makes the record and an empty Bullet body; RebuildBody later gives it shape, mass and pose
    // and adds it to the world. A second Rigidbody on the same object is refused and keeps a null
    // world_.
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
    // ApplyForces applies the drag, so Bullet must add no damping of its own.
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
    // Triggers note the body as owner without being among its children. They must let go of it
    // before the record is freed below.
    for (auto& [_, c] : m.colliders)
        if (c->owner == &b) {
            m.Detach(*c);  // a trigger riding on the body
            m.pending.push_back(c->serial);
        }
    m.RemoveBodyFromWorld(b);
    m.bodyByObject.erase(&body.gameObject());
    m.bodies.erase(it);
}

// Creates the record and queues it; role, shape and owner are found by the first SyncCollider.
void PhysicsWorld::Register(Collider& collider) {
    if (collider.world_) return;
    Impl& m = *impl_;
    auto rec = std::make_unique<ColliderRec>();
    rec->kind = Kind::Static;
    rec->serial = m.nextSerial++;
    rec->collider = &collider;
    rec->layer = -1;  // forces a first filter pass
    // Balanced by Watch(-1) in Unregister.
    collider.transform().Watch(1);
    m.collidersByObject[collider.gameObject().id().packed()].push_back(rec->serial);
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
    collider.transform().Watch(-1);
    if (auto byObject = m.collidersByObject.find(collider.gameObject().id().packed());
        byObject != m.collidersByObject.end()) {
        std::erase(byObject->second, collider.serial_);
        if (byObject->second.empty()) m.collidersByObject.erase(byObject);
    }
    // The record must leave the world, the lists and the pairs before the map erases it, since
    // several of them hold plain pointers to it.
    m.Detach(*it->second);
    Impl::EraseBySerial(m.colliderList, *it->second);
    m.DropPairsOf(collider.serial_);
    std::erase(m.pending, collider.serial_);
    m.colliders.erase(it);
}

// Queues a collider once, however many of its fields change before the next FullSync, which clears
// the flag.
void PhysicsWorld::ColliderChanged(Collider& collider) {
    auto it = impl_->colliders.find(collider.serial_);
    if (it == impl_->colliders.end() || it->second->changeQueued) return;
    it->second->changeQueued = true;
    impl_->changed.push_back(collider.serial_);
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

// Moves a built body at once and wipes the motion Bullet holds for it, so the jump is not taken
// for speed. The component's own velocity_ is left alone, and the next ApplyForces starts from it.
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
    // With the version noted, the next SyncBodyPose returns early unless the hierarchy changes
    // again.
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

// Runs one step: transforms in, springs and forces into velocities, Bullet, then poses out.
// Springs come before ApplyForces, which empties the accumulators they fill, and Notify comes
// last, when poses and boxes are current.
void PhysicsWorld::FixedStep(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    Impl& m = *impl_;
    m.FullSync();
    m.ApplySprings();
    m.ApplyForces(dt);
    // With 0 substeps allowed, Bullet takes a single step of exactly dt and carries no remainder
    // over to the next call.
    m.world.stepSimulation(dt, 0, dt);
    ++steps_;
    m.WriteBack();
    m.FindCarriers();
    // Bullet last computed the bodies' AABBs before moving them; queries and trigger
    // probes need them where the bodies are now.
    m.world.updateAabbs();
    m.Notify();
}

}  // namespace sc

#include "weapons/BulletScript.h"

#include "common/BotBody.h"
#include "common/HitFeedback.h"
#include "common/PlayerDamage.h"
#include "common/ShieldHitReceiver.h"
#include "common/Tags.h"
#include "common/Targets.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "scenery/EffectPool.h"
#include "weapons/Removal.h"

namespace game {

void BulletScript::Reflect(sc::TypeBuilder<BulletScript>& t) {
    t.field("destroyAfter", &BulletScript::destroyAfter, sc::Range{0, 600})
        .field("speed", &BulletScript::speed, sc::Range{0, 1000})
        .field("damage", &BulletScript::damage, sc::Range{0, 10000});
}

bool BulletScript::HostCopy() const {
    if (const sc::NetView* pv = GetComponent<sc::NetView>(); pv && pv->viewId() != 0) return pv->IsMine();
    const auto* net = runtime().GetService<sc::NetClient>();
    return !net || !net->InRoom() || net->IsHost();
}

void BulletScript::Start() {
    rb = GetComponent<sc::Rigidbody>();
    StartRoutine(Expire());
    if (rb) rb->SetVelocity(transform().forward() * speed);
    // The streak flies with the bullet up to what its path first meets.
    const sc::Vec3 from = transform().position(), dir = transform().forward();
    launched = dir;
    float reach = speed * destroyAfter;
    sc::RaycastHit first;
    if (scene().system<sc::PhysicsWorld>().Raycast(from, dir, first, reach)) reach = first.distance;
    EffectPool& fx = EffectPool::Of(scene());
    fx.Tracer(from, from + dir * reach, speed);
    // Fired from the guard's muzzle: its flash is the guard's own, seen from any side.
    fx.Play(EffectKind::MuzzleFlash, from, transform().rotation());
}

sc::Routine BulletScript::Expire() {
    co_await sc::WaitSeconds{destroyAfter};
    RemoveByHost(gameObject());
}

void BulletScript::OnCollisionEnter(const sc::Collision& collision) {
    const bool decides = HostCopy();
    RemoveByHost(gameObject());
    sc::GameObject* hit = collision.gameObject;
    if (!hit) return;
    const std::string& tag = hit->tag();
    if (tag == tags::Player) {
        // The body's collider is on its root, its Player on the controller below, active on
        // the owner's peer only: other peers' copies of the body take no damage.
        PlayerDamage* p = hit->GetComponentInParent<PlayerDamage>();
        if (!p) p = hit->GetComponentInChildren<PlayerDamage>();
        if (p) {
            if (HitFeedback* feedback = PersonHere(*hit) ? FeedbackOf(scene()) : nullptr) feedback->HitFrom(launched);
            p->TakeDamage(damage);
        }
        return;
    }
    if (!collision.contacts.empty()) {
        const sc::ContactPoint& c = collision.contacts.front();
        const sc::Quat facing = sc::Quat::LookRotation(c.normal, sc::Vec3::up());  // out of the surface
        EffectPool& fx = EffectPool::Of(scene());
        fx.Play(EffectKind::Spark, c.point, facing);
        fx.Play(EffectKind::Dust, c.point, facing);
        if (!collision.rigidbody && tag != tags::RiotShield && !hit->GetComponentInParent<Breakable>())
            fx.Play(EffectKind::Hole, c.point, facing);
    }
    if (tag == tags::Glass || tag == tags::Wall) {
        auto* wall = hit->GetComponentInParent<Breakable>();
        if (wall && (tag == tags::Glass || wall->IsGlass())) wall->Fragment();
    } else if (tag == tags::RiotShield && decides) {
        // The copy that removes the bullet counts the hit once, for the shield owner's peer
        // too: the owner's own copy of the bullet is often removed before it gets there.
        if (auto* gfx = hit->GetComponentInParent<ShieldHitReceiver>()) gfx->ShieldHit();
    }
}

}  // namespace game

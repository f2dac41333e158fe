#include "weapons/BulletScript.h"

#include "common/PlayerDamage.h"
#include "common/Tags.h"
#include "common/Targets.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"
#include "weapons/Removal.h"

namespace game {

void BulletScript::Reflect(sc::TypeBuilder<BulletScript>& t) {
    t.field("destroyAfter", &BulletScript::destroyAfter, sc::Range::AtLeast(0))
        .field("speed", &BulletScript::speed)
        .field("damage", &BulletScript::damage);
}

void BulletScript::Start() {
    rb = GetComponent<sc::Rigidbody>();
    StartRoutine(Expire());
    if (rb) rb->SetVelocity(transform().forward() * speed);
}

sc::Routine BulletScript::Expire() {
    co_await sc::WaitSeconds{destroyAfter};
    RemoveByHost(gameObject());
}

void BulletScript::OnCollisionEnter(const sc::Collision& collision) {
    RemoveByHost(gameObject());
    sc::GameObject* hit = collision.gameObject;
    if (!hit) return;
    const std::string& tag = hit->tag();
    if (tag == tags::Player) {
        // The body's collider is on its root, its Player on the controller below, active on
        // the owner's peer only: other peers' copies of the body take no damage.
        PlayerDamage* p = hit->GetComponentInParent<PlayerDamage>();
        if (!p) p = hit->GetComponentInChildren<PlayerDamage>();
        if (p) p->TakeDamage(damage);
    } else if (tag == tags::Glass || tag == tags::Wall) {
        auto* wall = hit->GetComponentInParent<Breakable>();
        if (wall && (tag == tags::Glass || wall->IsGlass())) wall->Fragment();
    } else if (tag == tags::RiotShield) {
        // Each peer's copy of the body counts the hit on its own copy of the player; the
        // owner's copy decides when the shield gives.
        if (auto* gfx = hit->GetComponentInParent<PlayerGFX>())
            if (Player* p = gfx->player.get()) p->RiotShieldHit();
    }
}

}  // namespace game

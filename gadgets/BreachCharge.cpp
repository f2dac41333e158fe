/*
 * Turns one detonation into an explosion run on each peer's copy. Explode sends the call through
 * the charge's view, or runs ExplodeRPC directly when there is none, then asks for removal.
 * ExplodeRPC plays the effect and alert, breaks walls, then queries two spheres set behind the
 * surface, first to kill and push, then to stun.
 */
#include "gadgets/BreachCharge.h"

#include "common/Flashable.h"
#include "common/Send.h"
#include "common/Targets.h"
#include "enemies/EnemyHealth.h"
#include "enemies/SoundCamshakeRadius.h"
#include "gadgets/Blast.h"
#include "platform/net/NetView.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"
#include "weapons/Props.h"
#include "weapons/Removal.h"

namespace game {
namespace {
}  // namespace

void BreachCharge::Reflect(sc::TypeBuilder<BreachCharge>& t) {
    using B = BreachCharge;
    t.field("radius", &B::radius, sc::Range::AtLeast(0))
        .field("propDamage", &B::propDamage, sc::Range{0, 10000})
        .field("power", &B::power, sc::Range{0, 1000})
        .field("up_power", &B::up_power, sc::Range{0, 1000})
        .field("kill_radius", &B::kill_radius, sc::Range::AtLeast(0))
        .field("concuss_radius", &B::concuss_radius, sc::Range::AtLeast(0))
        .field("sound_radius", &B::sound_radius, sc::Range::AtLeast(0))
        .field("explosionFX", &B::explosionFX)
        .method("Explode", &B::Explode);
    // Only its placer's detonator sets it off.
    Handle<msg::ExplodeRPC>(t, &B::ExplodeRPC, sc::RpcSender::Owner);
}

void BreachCharge::Awake() { pv = GetComponent<sc::NetView>(); }

void BreachCharge::Explode() {
    if (pv) Send<msg::ExplodeRPC>(*pv);
    else ExplodeRPC();
    // Comes last because the call above goes out through the view on this object.
    RemoveByOwner(gameObject());
}

void BreachCharge::ExplodeRPC() {
    const sc::Vec3 P = transform().position();
    const sc::Vec3 F = transform().forward();  // the surface normal, away from the surface
    blast::Effect(scene(), explosionFX, P, transform().rotation() * sc::Quat::Euler(-90, 0, 0));
    if (auto* r = GetComponent<SoundCamshakeRadius>()) {
        r->CamShake(5, 10, 0.1f, 1, 10);
        r->SoundAlert(sound_radius);
    }
    blast::BreakWalls(scene(), P, radius);

    auto& world = scene().system<sc::PhysicsWorld>();
    // The centre lies kill_radius behind P, so with 2 the sphere spans 0 to 4 m deep and leaves
    // out whatever is wholly in front of the surface.
    for (sc::Collider* c : world.OverlapSphere(P - F * kill_radius, kill_radius)) {
        sc::GameObject& o = c->gameObject();
        if (auto* enemy = o.GetComponent<EnemyHealth>()) enemy->GetDamage(enemy->Health);
        // Replaces the body's velocity instead of adding to it. The push is measured from P, not
        // from the sphere's centre, so it leads away from the charge.
        if (auto* body = o.GetComponent<sc::Rigidbody>())
            body->SetVelocity(blast::KnockBack(P, o.transform().position(), power, up_power));
        if (auto* prop = o.GetComponent<Props>()) prop->GetDamage(propDamage);
        if (auto* decoy = o.GetComponent<ShotTarget>()) decoy->GetShot(P);
        if (auto* device = o.GetComponent<Disableable>()) device->Disable();
    }
    // This sphere also touches P, so it encloses the kill sphere whenever concuss_radius is at
    // least kill_radius.
    for (sc::Collider* c : world.OverlapSphere(P - F * concuss_radius, concuss_radius))
        if (auto* guard = c->gameObject().GetComponent<Flashable>()) guard->GetFlashed(kStunTime);
}

}  // namespace game

/*
 * Runs a fuse and then a blast. Start lights the fuse on the peer that owns the object, or on an
 * object without a network view; the scheduled Explode then sends the blast, and ExplodeRPC
 * carries it out around the local copy's position. Awake has to come first, because Light and
 * Explode both branch on the view it finds.
 */
#include "gadgets/Grenade.h"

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
#include "weapons/BarbedWire.h"
#include "weapons/Props.h"
#include "weapons/Removal.h"

namespace game {
namespace {
constexpr float kWallRadius = 2;      // metres: walls and debris at the centre
constexpr float kGuardAim = 0.5f;     // metres above a guard's position, for the clear-line test
}  // namespace

void Grenade::Reflect(sc::TypeBuilder<Grenade>& t) {
    using G = Grenade;
    t.field("timer", &G::timer, sc::Range::AtLeast(0))
        .field("playerDamage", &G::playerDamage, sc::Range{0, 10000})
        .field("propDamage", &G::propDamage, sc::Range{0, 10000})
        .field("removeAfter", &G::removeAfter, sc::Range{0, 600})
        .field("power", &G::power, sc::Range{0, 1000})
        .field("up_power", &G::up_power, sc::Range{0, 1000})
        .field("kill_radius", &G::kill_radius, sc::Range::AtLeast(0))
        .field("sound_radius", &G::sound_radius, sc::Range::AtLeast(0))
        .field("explosionFX", &G::explosionFX)
        .method("Explode", &G::Explode)
        .method("DestroyNow", &G::DestroyNow);
    // Only the fuse's owner sets it off.
    Handle<msg::ExplodeRPC>(t, &G::ExplodeRPC, sc::RpcSender::Owner);
}

void Grenade::Awake() {
    pv = GetComponent<sc::NetView>();
    manager = scene().FindObjectOfType<MissionProgress>(true);
}

void Grenade::Start() {
    started_ = true;
    Light();
}

void Grenade::SetFuse(float secondsLeft) {
    timer = secondsLeft;
    // Before Start the new time is only stored, because Start lights the fuse itself; afterwards
    // the fuse is relit and counts from this moment.
    if (started_) Light();
}

void Grenade::Light() {
    if (pv && !pv->IsMine()) return;
    // Both pending calls are dropped before new ones are set, or a relit grenade would also go off
    // at its old time. With timer 2 and removeAfter 0.5 the blast comes after 2 s and the removal
    // after 2.5 s.
    CancelScheduledCall("Explode");
    CancelScheduledCall("DestroyNow");
    ScheduleCall("Explode", timer);
    ScheduleCall("DestroyNow", timer + removeAfter);
}

void Grenade::Explode() {
    if (pv) Send<msg::ExplodeRPC>(*pv);
    else ExplodeRPC();
}

void Grenade::DestroyNow() { RemoveByOwner(gameObject()); }

void Grenade::ExplodeRPC() {
    const sc::Vec3 P = transform().position();
    blast::Effect(scene(), explosionFX, P);
    if (auto* radius = GetComponent<SoundCamshakeRadius>()) {
        radius->CamShake(5, 10, 0.1f, 1, 10);
        radius->SoundAlert(sound_radius);
        radius->PlayerDamageFaloff(playerDamage, kill_radius);
    }
    blast::BreakWalls(scene(), P, kWallRadius);

    const sc::LayerMask walls = blast::WallFloorMask(manager);
    for (sc::Collider* c : scene().system<sc::PhysicsWorld>().OverlapSphere(P, kill_radius)) {
        sc::GameObject& o = c->gameObject();
        if (auto* enemy = o.GetComponent<EnemyHealth>()) {
            const sc::Vec3 aim = o.transform().position() + sc::Vec3::up() * kGuardAim;
            // The damage equals the guard's current health, so it does not weaken with distance; a
            // guard behind a wall or floor is spared.
            if (blast::ClearLine(scene(), P, aim, walls)) enemy->GetDamage(enemy->Health);
        }
        // From here on the clear line plays no part: bodies, props and devices are affected
        // through walls too. The tests are independent, so one object can be pushed, damaged and
        // disabled by the same blast.
        if (auto* body = o.GetComponent<sc::Rigidbody>())
            body->SetVelocity(blast::KnockBack(P, o.transform().position(), power, up_power));
        if (auto* prop = o.GetComponent<Props>()) prop->GetDamage(propDamage);
        if (auto* device = o.GetComponent<Disableable>()) device->Disable();
        if (auto* wire = o.GetComponent<BarbedWire>()) wire->Disable();
    }
}

}  // namespace game

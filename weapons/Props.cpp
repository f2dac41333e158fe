#include "weapons/Props.h"

#include <string>

#include "enemies/RemoteCaller.h"
#include "enemies/SoundCamshakeRadius.h"
#include "common/Send.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetTransformSync.h"
#include "platform/net/NetView.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"
#include "weapons/Removal.h"

namespace game {
namespace {
constexpr float kRestSpeed = 0.1f;         // m/s and rad/s
constexpr float kSettleAfter = 1.0f;       // seconds dynamic before it may settle
// The most one damage call carries: a grenade's or a breach charge's blast (300); a gun's
// shot carries its damage, which is less.
constexpr float kMostDamage = 300;
}  // namespace

void Props::Reflect(sc::TypeBuilder<Props>& t) {
    using P = Props;
    t.field("InfiniteHp", &P::InfiniteHp)
        // Hits take it below zero before the prop goes.
        .field("HP", &P::HP, sc::Range{-1e6, 1e6})
        .field("DestroyParent", &P::DestroyParent)
        .field("sound_radius", &P::sound_radius, sc::Range{0, 1000})
        .field("smokeOffset", &P::smokeOffset, sc::Range{-10, 10})
        .field("smallExplosion", &P::smallExplosion)
        .field("StartKinematic", &P::StartKinematic)
        .field("IsLampTrap", &P::IsLampTrap)
        .field("Destroyed", &P::Destroyed)
        .field("rb_timer", &P::rb_timer).unranged("a clock that counts up while the body moves")
        .method("KnockBack", &P::KnockBack);
    Handle<msg::GetDamageRPC>(t, &P::GetDamageRPC, sc::RpcSender::Anyone);
}

void Props::Awake() {
    // Every copy adds it in the same place, so the host's pose sections meet their part.
    if (GetComponent<sc::NetView>() && !GetComponent<sc::NetTransformSync>())
        gameObject().AddComponent<sc::NetTransformSync>();
}

bool Props::Simulates() const { return !pv || pv->IsMine(); }

void Props::Start() {
    pv = GetComponent<sc::NetView>();
    rb = GetComponent<sc::Rigidbody>();
    if (rb) rb->isKinematic = StartKinematic;
}

void Props::GetDamage(float DMG) {
    KnockBack();
    if (InfiniteHp) return;
    if (pv) Send<msg::GetDamageRPC>(*pv, DMG);
    else GetDamageRPC(DMG);
}

void Props::GetDamageRPC(float DMG) {
    const RemoteCaller caller(*this);
    if (!caller.InPlay()) return caller.Refuse("the sender has no player body that is up");
    if (!caller.Local() && !(DMG > 0 && DMG <= kMostDamage))  // NaN fails too
        return caller.Refuse("damage " + std::to_string(DMG) + " is not within (0, " + std::to_string(kMostDamage) + "]");
    HP -= DMG / 3;
}

void Props::KnockBack() {
    // Another peer's copy stands where the host says; only the host's copy tumbles.
    if (IsLampTrap || !rb || !Simulates()) return;
    rb_timer = 0;
    rb->isKinematic = false;
}

void Props::FixedUpdate() {
    if (!rb) return;
    // A copy that does not simulate rests under the host's pose.
    if (!Simulates() && !rb->isKinematic) rb->isKinematic = true;
    if (!rb->isKinematic) {
        rb_timer += runtime().time().deltaTime();
        if (rb->velocity().magnitude() < kRestSpeed && rb->angularVelocity().magnitude() < kRestSpeed &&
            rb_timer > kSettleAfter)
            rb->isKinematic = true;
    }
    // A prop still tumbling is destroyed only once it has come to rest.
    if (HP < 0 && !Destroyed && rb->isKinematic) {
        Destroyed = true;
        if (auto* alert = GetComponent<SoundCamshakeRadius>()) alert->SoundAlert(sound_radius);
        if (!smallExplosion.empty() && runtime().templates().Has(smallExplosion))
            scene().Instantiate(smallExplosion, transform().position() + smokeOffset);
        sc::Transform* parent = transform().parent();
        RemoveByHost(DestroyParent && parent ? parent->gameObject() : gameObject());
    }
}

}  // namespace game

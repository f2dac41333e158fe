// The short-lived effect objects of shots and blasts: impacts and self-removing effects.
#include <algorithm>

#include "platform/app/Runtime.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"
#include "common/LocalPlayer.h"
#include "common/PlayerBody.h"
#include "weapons/DestroyIn.h"
#include "weapons/ImpactScript.h"
#include "weapons/Props.h"
#include "weapons/Removal.h"

namespace game {
namespace {
constexpr float kPushRadius = 2;    // metres: props around the impact are set moving
constexpr float kThrowRadius = 0.5f;  // metres: loose bodies right at it are thrown
constexpr float kThrowUp = 5, kThrowOut = 8;  // m/s

// The player is recognised from either side: a PlayerBody on the object or above it, or a
// LocalPlayer somewhere below it.
bool IsPlayerBody(const sc::GameObject& o) {
    return o.GetComponentInParent<PlayerBody>() || o.GetComponentInChildren<LocalPlayer>(true);
}
}  // namespace

void ImpactScript::Reflect(sc::TypeBuilder<ImpactScript>& t) {
    t.field("despawnTimer", &ImpactScript::despawnTimer, sc::Range{0, 600})
        .method("DespawnTimer", &ImpactScript::DespawnTimer);
}

void ImpactScript::Start() {
    ScheduleCall("DespawnTimer", despawnTimer);
    if (sc::AudioSource* source = audioSource.get(); source && !impactSounds.empty()) {
        const int pick = runtime().random().Range(0, static_cast<int>(impactSounds.size()));
        source->clip = impactSounds[static_cast<size_t>(pick)];
        source->Play();
    }
    const sc::Vec3 at = transform().position();
    auto& world = scene().system<sc::PhysicsWorld>();
    // Props is looked up on the collider's own object only, so a prop whose collider sits on a
    // child is not found here.
    for (sc::Collider* c : world.OverlapSphere(at, kPushRadius))
        if (auto* prop = c->gameObject().GetComponent<Props>()) prop->KnockBack();
    for (sc::Collider* c : world.OverlapSphere(at, kThrowRadius)) {
        sc::GameObject& o = c->gameObject();
        auto* body = o.GetComponent<sc::Rigidbody>();
        if (!body || IsPlayerBody(o)) continue;
        sc::Vec3 out = o.transform().position() - at;
        // A body within 1e-5 m of the impact has no usable direction, so it gets the upward part
        // alone.
        out = out.magnitude() < 1e-5f ? sc::Vec3::zero() : out.normalized();
        // The velocity is replaced, not added to. A body level with the impact leaves at 8 m/s
        // outward and 5 m/s up, about 9.4 m/s in all; one straight above it leaves at 13 m/s.
        body->SetVelocity(sc::Vec3::up() * kThrowUp + out * kThrowOut);
    }
}

void ImpactScript::DespawnTimer() { RemoveByOwner(gameObject()); }

void DestroyIn::Reflect(sc::TypeBuilder<DestroyIn>& t) {
    t.field("Timer", &DestroyIn::Timer, sc::Range{0, 600, true}).method("DestroyNow", &DestroyIn::DestroyNow);
}

void DestroyIn::Start() {
    sound = GetComponent<sc::AudioSource>();
    if (sound) x = sound->maxDistance;
    ScheduleCall("DestroyNow", Timer);
}

void DestroyIn::Update() {
    // Shrinks the range at a constant rate so that it reaches zero about when DestroyNow falls
    // due: a starting range of 20 with a Timer of 4 loses 5 per second. The Timer test also guards
    // the division.
    if (sound && Timer > 0) sound->maxDistance = std::max(0.f, sound->maxDistance - runtime().time().deltaTime() * x / Timer);
}

void DestroyIn::DestroyNow() { RemoveByOwner(gameObject()); }

}  // namespace game

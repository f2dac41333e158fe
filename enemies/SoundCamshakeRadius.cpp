/*
 * Applies alerts, camera shake and damage to whatever a sphere query finds around the component's
 * object. ForEachCollider runs the query and ForEachGuard narrows it to objects carrying a
 * SoundAlertReceiver. The three alert methods differ in the point they pass and the reaction they
 * call, while CamShake and PlayerDamageFaloff weaken their effect through Falloff. Nothing is
 * stored between calls.
 */
#include "enemies/SoundCamshakeRadius.h"

#include <algorithm>

#include "common/PlayerDamage.h"
#include "platform/camshake/CameraShaker.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Scene.h"

namespace game {

namespace {
// Calls `react` with each collider's object still alive when its turn comes: a reaction may
// remove what the query found.
template <class F>
void ForEachCollider(sc::Component& emitter, float radius, F&& react) {
    auto& world = emitter.scene().system<sc::PhysicsWorld>();
    const std::vector<sc::Collider*> found = world.OverlapSphere(emitter.transform().position(), radius);
    // The raw pointers become handles before the first reaction runs. If one reaction destroys a
    // collider found later in the list, its handle yields null and the entry is skipped instead of
    // a dangling pointer being used.
    std::vector<sc::Handle<sc::Collider>> colliders(found.begin(), found.end());
    for (const auto& handle : colliders)
        if (sc::Collider* c = handle.get()) react(c->gameObject());
}

template <class F>
void ForEachGuard(sc::Component& emitter, float radius, F&& react) {
    ForEachCollider(emitter, radius, [&](sc::GameObject& o) {
        if (auto* r = o.GetComponent<SoundAlertReceiver>()) react(*r);
    });
}
}  // namespace

void SoundCamshakeRadius::Reflect(sc::TypeBuilder<SoundCamshakeRadius>& t) {
    t.method("SoundAlert", &SoundCamshakeRadius::SoundAlert)
        .method("SoundAlertPosition", &SoundCamshakeRadius::SoundAlertPosition)
        .method("SoundAlertInvestigate", &SoundCamshakeRadius::SoundAlertInvestigate)
        .method("CamShake", &SoundCamshakeRadius::CamShake)
        .method("PlayerDamageFaloff", &SoundCamshakeRadius::PlayerDamageFaloff);
}

// With radius 10, distance 0.5 gives 1, 4 gives 4 and 12 gives 10. The distance can exceed the
// radius because the query matches a collider's volume, while the callers measure to the object's
// origin. The lower branch also avoids dividing by zero at the centre.
float SoundCamshakeRadius::Falloff(float distance, float radius) {
    return distance < 1 ? 1.0f : std::min(distance, radius);
}

void SoundCamshakeRadius::SoundAlert(float radius) {
    // The emitter position is read at each reaction: a reaction may move things.
    ForEachGuard(*this, radius, [this](SoundAlertReceiver& r) { r.LookAt_LookAround(transform().position(), 1); });
}

void SoundCamshakeRadius::SoundAlertPosition(float radius, sc::Vec3 pos) {
    ForEachGuard(*this, radius, [pos](SoundAlertReceiver& r) { r.LookAt_LookAround(pos, 1); });
}

void SoundCamshakeRadius::SoundAlertInvestigate(float radius, sc::Vec3 lookpos) {
    ForEachGuard(*this, radius, [lookpos](SoundAlertReceiver& r) { r.InvestigateThenLook(lookpos); });
}

void SoundCamshakeRadius::CamShake(float magnitude, float freq, float timein, float timeout, float radius) {
    // Read once, so all receivers are measured from the same point even if a reaction moves the
    // emitter.
    const sc::Vec3 at = transform().position();
    ForEachCollider(*this, radius, [&](sc::GameObject& o) {
        sc::CameraShaker* shaker = o.GetComponentInChildren<sc::CameraShaker>();
        if (!shaker) return;
        const float c = Falloff((o.transform().position() - at).magnitude(), radius);
        // Only strength and roughness fall off, the fade times do not: magnitude 4 and frequency 8
        // at 2 m become 2 and 4.
        shaker->ShakeOnce(magnitude / c, freq / c, timein, timeout);
    });
}

void SoundCamshakeRadius::PlayerDamageFaloff(float damage, float radius) {
    const sc::Vec3 at = transform().position();
    ForEachCollider(*this, radius, [&](sc::GameObject& o) {
        // Only the owner's peer has an active player below a body: each peer hurts its own.
        PlayerDamage* player = o.GetComponentInChildren<PlayerDamage>();
        if (!player) return;
        const float c = Falloff((o.transform().position() - at).magnitude(), radius);
        // The cast drops the fraction: 100 damage at 3 m gives 33, and 5 damage at 8 m gives 0.
        player->TakeDamage(static_cast<int>(damage / c));
    });
}

}  // namespace game

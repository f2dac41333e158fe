#include "enemies/SoundCamshakeRadius.h"

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"

namespace game {

namespace {
template <class F>
void ForEachReceiver(sc::Component& emitter, float radius, F&& react) {
    auto& world = emitter.scene().system<sc::PhysicsWorld>();
    for (sc::Collider* c : world.OverlapSphere(emitter.transform().position(), radius)) {
        if (!c || c->destroyed()) continue;
        if (auto* r = c->gameObject().GetComponent<SoundAlertReceiver>()) react(*r);
    }
}
}  // namespace

void SoundCamshakeRadius::Reflect(sc::TypeBuilder<SoundCamshakeRadius>& t) {
    t.method("SoundAlert", &SoundCamshakeRadius::SoundAlert)
        .method("SoundAlertPosition", &SoundCamshakeRadius::SoundAlertPosition)
        .method("SoundAlertInvestigate", &SoundCamshakeRadius::SoundAlertInvestigate);
}

void SoundCamshakeRadius::SoundAlert(float radius) {
    // The emitter position is read at each reaction: a reaction may move things.
    ForEachReceiver(*this, radius, [this](SoundAlertReceiver& r) { r.LookAt_LookAround(transform().position(), 1); });
}

void SoundCamshakeRadius::SoundAlertPosition(float radius, sc::Vec3 pos) {
    ForEachReceiver(*this, radius, [pos](SoundAlertReceiver& r) { r.LookAt_LookAround(pos, 1); });
}

void SoundCamshakeRadius::SoundAlertInvestigate(float radius, sc::Vec3 lookpos) {
    ForEachReceiver(*this, radius, [lookpos](SoundAlertReceiver& r) { r.InvestigateThenLook(lookpos); });
}

}  // namespace game

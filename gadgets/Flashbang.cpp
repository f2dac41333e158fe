#include "gadgets/Flashbang.h"

#include "common/Flashable.h"
#include "common/Tags.h"
#include "enemies/SoundCamshakeRadius.h"
#include "gadgets/Blast.h"
#include "platform/net/NetView.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"
#include "common/PlayerFlash.h"
#include "weapons/Removal.h"

namespace game {
namespace {
constexpr float kLift = 0.5f;         // metres; see Flash
constexpr float kEffectLift = 0.2f;
}  // namespace

void Flashbang::Reflect(sc::TypeBuilder<Flashbang>& t) {
    using F = Flashbang;
    t.field("TimeToFlash", &F::TimeToFlash, sc::Range::AtLeast(0))
        .field("flashRadius", &F::flashRadius, sc::Range::AtLeast(0))
        .field("removeAfter", &F::removeAfter, sc::Range{0, 600})
        .field("flashParticle", &F::flashParticle)
        .method("Flash", &F::Flash)
        .method("DestroyNow", &F::DestroyNow);
}

void Flashbang::Awake() {
    gameObject().SetTag(tags::Flashbang);  // what the player's flash sensor looks for
    pv = GetComponent<sc::NetView>();
    manager = scene().FindObjectOfType<MissionProgress>(true);
}

void Flashbang::Start() {
    ScheduleCall("Flash", TimeToFlash);
    ScheduleCall("DestroyNow", TimeToFlash + removeAfter);
}

void Flashbang::Flash() {
    const sc::Vec3 P = transform().position();
    blast::Effect(scene(), flashParticle, P + sc::Vec3::up() * kEffectLift);
    if (auto* r = GetComponent<SoundCamshakeRadius>()) r->SoundAlert(kAlertRadius);
    const sc::LayerMask walls = blast::WallFloorMask(manager);
    const sc::Vec3 up = sc::Vec3::up() * kLift;
    for (sc::Collider* c : scene().system<sc::PhysicsWorld>().OverlapSphere(P, flashRadius)) {
        sc::GameObject& o = c->gameObject();
        // The two tests differ on purpose: to a point above the guard, from a point above
        // the bang for a player; a low obstacle can shield one and not the other.
        if (auto* guard = o.GetComponent<Flashable>())
            if (blast::ClearLine(scene(), P, o.transform().position() + up, walls)) guard->GetFlashed(kFlashTime);
        if (PlayerFlash* p = blast::PlayerOf(*c))
            if (blast::ClearLine(scene(), P + up, p->FlashPoint(), walls)) p->GetFlashed(kFlashTime);
    }
}

void Flashbang::DestroyNow() { RemoveByOwner(gameObject()); }

}  // namespace game

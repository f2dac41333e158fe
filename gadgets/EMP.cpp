#include "gadgets/EMP.h"

#include "common/Targets.h"
#include "platform/net/NetView.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"
#include "weapons/Removal.h"

namespace game {
namespace {
// Seconds from the owner's pulse to the removal: the other peers' copies started a little
// later and must pulse before the removal reaches them.
}  // namespace

void EMP::Reflect(sc::TypeBuilder<EMP>& t) {
    t.field("TimetoEMP", &EMP::TimetoEMP, sc::Range::AtLeast(0))
        .field("removeAfter", &EMP::removeAfter, sc::Range{0, 600})
        .field("radius", &EMP::radius, sc::Range::AtLeast(0))
        .method("Flash", &EMP::Flash)
        .method("DestroyNow", &EMP::DestroyNow);
}

void EMP::Awake() { pv = GetComponent<sc::NetView>(); }

void EMP::Start() { ScheduleCall("Flash", TimetoEMP); }

void EMP::Flash() {
    for (sc::Collider* c : scene().system<sc::PhysicsWorld>().OverlapSphere(transform().position(), radius))
        if (auto* device = c->gameObject().GetComponent<Disableable>()) device->Disable();
    ScheduleCall("DestroyNow", removeAfter);
}

void EMP::DestroyNow() { RemoveByOwner(gameObject()); }

}  // namespace game

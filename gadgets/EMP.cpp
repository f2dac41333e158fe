#include "gadgets/EMP.h"

#include "common/Targets.h"
#include "platform/net/NetView.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"
#include "weapons/Removal.h"

namespace game {

void EMP::Reflect(sc::TypeBuilder<EMP>& t) {
    t.field("TimetoEMP", &EMP::TimetoEMP, sc::Range::AtLeast(0))
        .field("radius", &EMP::radius, sc::Range::AtLeast(0))
        .method("Flash", &EMP::Flash);
}

void EMP::Awake() { pv = GetComponent<sc::NetView>(); }

void EMP::Start() { ScheduleCall("Flash", TimetoEMP); }

void EMP::Flash() {
    for (sc::Collider* c : scene().system<sc::PhysicsWorld>().OverlapSphere(transform().position(), radius))
        if (auto* device = c->gameObject().GetComponent<Disableable>()) device->Disable();
    RemoveByOwner(gameObject());
}

}  // namespace game

#include "weapons/BarbedWire.h"

#include "common/Send.h"
#include "enemies/RemoteCaller.h"
#include "platform/net/NetView.h"
#include "platform/physics/Collider.h"

namespace game {
namespace {

// The body's collider sits on the body's root and its player on the controller below it,
// which is active on the owner's peer only.
Slowable* PlayerOf(sc::Collider& other) { return other.gameObject().GetComponentInChildren<Slowable>(); }

}  // namespace

void BarbedWire::Reflect(sc::TypeBuilder<BarbedWire>& t) {
    t.method("Disable", &BarbedWire::Disable);
    Handle<msg::DisableRPC>(t, &BarbedWire::DisableRPC, sc::RpcSender::Anyone);
}

void BarbedWire::Awake() { pv = GetComponent<sc::NetView>(); }

void BarbedWire::Disable() {
    if (pv) Send<msg::DisableRPC>(*pv);
    else DisableRPC();
}

void BarbedWire::DisableRPC() {
    if (const RemoteCaller caller(*this); !caller.InPlay()) return caller.Refuse("the sender has no player body that is up");
    Destroy(gameObject());
}

void BarbedWire::OnTriggerEnter(sc::Collider& other) {
    if (Slowable* p = PlayerOf(other)) {
        p->SetSlowed(true);
        slowed = p;
    }
}

void BarbedWire::OnTriggerExit(sc::Collider& other) {
    if (Slowable* p = PlayerOf(other)) {
        p->SetSlowed(false);
        slowed = nullptr;
    }
}

void BarbedWire::OnDisable() {
    if (Slowable* p = slowed.get()) p->SetSlowed(false);
    slowed = nullptr;
}

}  // namespace game

#include "weapons/BarbedWire.h"

#include "common/Send.h"
#include "enemies/RemoteCaller.h"
#include "platform/net/NetView.h"
#include "platform/physics/Collider.h"
#include "player/Player.h"

namespace game {
namespace {

// The body's collider sits on the body's root and its Player on the controller below it,
// which is active on the owner's peer only.
Player* PlayerOf(sc::Collider& other) { return other.gameObject().GetComponentInChildren<Player>(); }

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
    if (Player* p = PlayerOf(other)) {
        p->Slowed = true;
        slowed = p;
    }
}

void BarbedWire::OnTriggerExit(sc::Collider& other) {
    if (Player* p = PlayerOf(other)) {
        p->Slowed = false;
        slowed = nullptr;
    }
}

void BarbedWire::OnDisable() {
    if (Player* p = slowed.get()) p->Slowed = false;
    slowed = nullptr;
}

}  // namespace game

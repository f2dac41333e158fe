#pragma once
// A barbed-wire trap: a player inside its trigger volume is slowed to a quarter of its
// speed. Each peer slows only its own player (only the local body carries an active
// Player). A grenade blast removes the wire on every peer.
#include "common/Ref.h"
#include "common/Slowable.h"
#include "platform/net/NetView.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc { class NetView; }

namespace game {

// Not a Disableable: an EMP switches cameras and mines off but leaves wire alone; only
// blasts remove it.
class BarbedWire : public sc::Component, public sc::RoomObjectOnly {
    SC_COMPONENT(BarbedWire)
public:
    /// Removes the wire on every peer ("DisableRPC" to all).
    void Disable();
    void DisableRPC();

    void Awake() override;
    void OnTriggerEnter(sc::Collider& other) override;
    void OnTriggerExit(sc::Collider& other) override;
    /// A wire removed around a player sends no exit: it lets go of the player itself.
    void OnDisable() override;
    static void Reflect(sc::TypeBuilder<BarbedWire>& t);

private:
    sc::NetView* pv = nullptr;  // on its own object
    Ref<Slowable> slowed;  // the local player it holds
};

}  // namespace game

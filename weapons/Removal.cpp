/*
 * Both removals ask one helper for a network client: null means a local Destroy, otherwise only
 * the owner or the host calls NetDestroy and other peers return with the object still in place.
 */
#include "weapons/Removal.h"

#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/scene/Scene.h"

namespace game {
namespace {

sc::NetClient* NetworkOf(sc::GameObject& o) {
    const sc::NetView* pv = o.GetComponent<sc::NetView>();
    if (!pv || pv->viewId() == 0) return nullptr;
    auto* net = o.scene().runtime().GetService<sc::NetClient>();
    return net && net->InRoom() ? net : nullptr;
}

}  // namespace

void RemoveByOwner(sc::GameObject& o) {
    sc::NetClient* net = NetworkOf(o);
    if (!net) {
        o.scene().Destroy(o);
        return;
    }
    // A non-null client already proves that the view exists.
    if (o.GetComponent<sc::NetView>()->IsMine()) net->NetDestroy(o);
}

void RemoveByHost(sc::GameObject& o) {
    sc::NetClient* net = NetworkOf(o);
    if (!net) {
        o.scene().Destroy(o);
        return;
    }
    if (net->IsHost()) net->NetDestroy(o);
}

}  // namespace game

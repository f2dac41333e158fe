#include "enemies/BagIntel.h"

#include "common/DetectObstruction.h"
#include "common/Send.h"
#include "enemies/RemoteCaller.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/scene/Scene.h"

namespace game {

void BagIntel::Reflect(sc::TypeBuilder<BagIntel>& t) {
    t.field("isTaken", &BagIntel::isTaken);
    Handle<msg::BagTaken>(t, &BagIntel::BagTaken, sc::RpcSender::Anyone);
}

void BagIntel::Start() {
    if (!pv) pv = GetComponent<sc::NetView>();
}

void BagIntel::Update() {
    // Counted here, but a host that went before it could remove the bag leaves that to this
    // peer once it is the host: taken stays taken.
    if (counted_ && pv && !gameObject().destroyed() && pv->IsMine() && pv->viewId() != 0) {
        if (auto* net = runtime().GetService<sc::NetClient>(); net && net->InRoom()) net->NetDestroy(gameObject());
        return;
    }
    if (isTaken || !PlayerDetect || !PlayerDetect->Obstruction) return;
    // Only the picking player's own peer announces: other players' copies pass through the
    // volume here too, a little behind where their owners see them.
    bool local = false;
    for (sc::GameObject* o : PlayerDetect->Objects()) {
        const sc::NetView* view = o->GetComponentInParent<sc::NetView>();
        if (!view || view->IsMine()) local = true;
    }
    if (!local) return;
    isTaken = true;
    Taken();
}

void BagIntel::Taken() {
    if (pv)
        Send<msg::BagTaken>(*pv);
    else
        BagTaken();
}

void BagIntel::BagTaken() {
    // Relayed in the service's order, which may overtake the taker's own news of going
    // down: any body of the sender will do.
    if (const RemoteCaller caller(*this); !caller.Present())
        return caller.Refuse("the sender has no player body");
    isTaken = true;
    // Two peers may announce one bag before either hears the other; the relay gives every
    // peer the same order, and each counts the first announcement only.
    if (counted_) return;
    counted_ = true;
    if (auto* m = scene().FindObjectOfType<MissionProgress>(true)) m->CountBag();
    if (pv && !pv->IsMine()) return;
    auto* net = runtime().GetService<sc::NetClient>();
    if (pv && pv->viewId() != 0 && net && net->InRoom())
        net->NetDestroy(gameObject());
    else
        scene().Destroy(gameObject());
}

}  // namespace game

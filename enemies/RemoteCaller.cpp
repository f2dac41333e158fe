/*
 * The constructor records the sender of the running call, and the tests compare that actor with
 * the host or look for a PlayerBody among its networked objects.
 */
#include "enemies/RemoteCaller.h"

#include "common/PlayerBody.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

namespace game {

RemoteCaller::RemoteCaller(const sc::Component& handler) {
    net_ = handler.runtime().GetService<sc::NetClient>();
    // actor_ stays 0 here, which Local reads as a direct call; net_ may be null then, so the tests
    // below ask Local before they use it.
    if (!net_ || !net_->InRoom() || net_->IsOfflineMode()) return;
    actor_ = net_->rpcSender();
}

bool RemoteCaller::Host() const { return !Local() && actor_ == net_->HostActor(); }

RemoteCaller::Body RemoteCaller::FindBody() const {
    Body found = Body::None;
    for (sc::NetView* v : net_->ObjectsOf(actor_)) {
        const PlayerBody* body = v->gameObject().GetComponent<PlayerBody>();
        if (!body) continue;
        // One body that is up settles the answer, while a downed one is only remembered in case a
        // later object is up.
        if (!body->IsDowned()) return Body::Up;
        found = Body::Downed;
    }
    return found;
}

bool RemoteCaller::BodyUp() const {
    if (Local()) return true;
    const Body b = FindBody();
    return b == Body::Up || (b == Body::Downed && net_->rpcReplayed());
}

bool RemoteCaller::HasBody() const { return Local() || FindBody() != Body::None; }

void RemoteCaller::Refuse(const std::string& why) const {
    if (net_) net_->RefuseRunningCall(why);
}

}  // namespace game

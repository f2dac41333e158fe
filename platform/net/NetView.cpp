/*
 * Answers ownership questions and sends remote calls for a networked object by passing them to the
 * net client. The client that registered the view is used first, then the runtime's service; with
 * neither, the object counts as local and a call runs only the sender's own share.
 */
#include "platform/net/NetView.h"

#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/scene/GameObject.h"

namespace sc {

NetView::~NetView() {
    if (client_) client_->Unregister(*this);
}

bool NetView::IsMine() const {
    if (client_) return client_->IsMine(*this);
    NetClient* c = runtime().GetService<NetClient>();
    return c ? c->IsMine(*this) : true;
}

std::string NetView::OwnerNickName() const {
    NetClient* c = client_ ? client_ : runtime().GetService<NetClient>();
    return c ? c->OwnerNickName(*this) : std::string();
}

void NetView::SendRpc(std::string_view method, RpcTarget target, const Args& args) {
    if (NetClient* c = client_ ? client_ : runtime().GetService<NetClient>()) {
        c->SendRpc(*this, method, target, args);
        return;
    }
    // No room service on this device: the sender's own share, as when alone in a room.
    if (target == RpcTarget::ToOthers || target == RpcTarget::ToOthersBuffered) return;
    std::vector<Component*> targets;
    // The pointers are copied first because a handler may change the object's component list while
    // the calls run.
    for (auto& c : gameObject().components()) targets.push_back(c.get());
    for (Component* c : targets) {
        const MethodInfo* m = c->type().FindMethod(method);
        // Components without a matching remote handler are passed over silently, as are those an
        // earlier handler has destroyed.
        if (m && m->remote && m->Accepts(args) && !c->destroyed()) m->invoke(*c, args);
    }
}

void NetView::Reflect(TypeBuilder<NetView>& t) {
    t.field("viewId", "int", [](const NetView& v) { return std::to_string(v.viewId_); }, nullptr)
        .field("ownerActor", "int", [](const NetView& v) { return std::to_string(v.owner_); }, nullptr)
        .field("removableByHost", &NetView::removableByHost);
}

}  // namespace sc

// Remote calls on the client: what may be sent (bounds, and the handler's own sender rule,
// judged before anything leaves), where a call goes and whether it runs here too, and, for
// calls arriving, the sender rule again and the handlers that run. Buffered calls are kept
// by the service and replayed to a late joiner inside the room's snapshot (rpcReplayed).
#include <algorithm>
#include <cmath>

#include "platform/app/Runtime.h"
#include "platform/net/NetClientImpl.h"
#include "platform/net/NetView.h"
#include "platform/scene/GameObject.h"

namespace sc {

using namespace proto;

bool NetClient::Impl::ValidValue(const Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) return s->size() <= netlimits::kMaxStringLength;
    if (auto* f = std::get_if<float>(&v)) return std::isfinite(*f);
    if (auto* p = std::get_if<Vec3>(&v))
        return std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->z) &&
               std::max({std::fabs(p->x), std::fabs(p->y), std::fabs(p->z)}) <= netlimits::kMaxCoordinate;
    return true;
}

void NetClient::Impl::Dispatch(NetView& v, const std::string& method, const Args& args, int sender) {
    if (v.destroyed()) {
        ++stats.staleCalls;
        return;
    }
    std::vector<Component*> targets;
    for (auto& c : v.gameObject().components()) targets.push_back(c.get());
    const int previous = rpcSender;
    const std::string* previousMethod = rpcMethod;
    const bool previousReplayed = rpcReplayed;
    rpcSender = sender;
    rpcMethod = &method;
    rpcReplayed = inSnapshot && sender != localActor;
    bool ran = false;
    for (Component* c : targets) {
        if (c->destroyed()) continue;
        const MethodInfo* m = c->type().FindMethod(method);
        if (!m || !m->remote) continue;
        if (!MaySend(v, *m, sender)) {
            ++stats.refusedCalls;
            Refusal("net: '" + method + "' for '" + v.gameObject().name + "' from actor " + std::to_string(sender) +
                    " dropped: only " + ToString(m->sender) + " may send it");
            ran = true;  // handled, by refusing
            continue;
        }
        if (!m->Accepts(args)) {
            log().Warning("net: " + c->typeName() + "." + method + " does not take the arguments sent; skipped");
            continue;
        }
        m->invoke(*c, args);
        ran = true;
    }
    rpcSender = previous;
    rpcMethod = previousMethod;
    rpcReplayed = previousReplayed;
    if (!ran) {
        ++stats.unhandledCalls;
        log().Debug("net: no component of '" + v.gameObject().name + "' handles remote call '" + method + "'");
    }
}

// The sender rule of a handler, judged with what this peer knows of the room. Outside a
// room (and offline) the local peer is everything.
bool NetClient::Impl::MaySend(const NetView& v, const MethodInfo& m, int sender) const {
    if (!InRoom() || offline) return true;
    switch (m.sender) {
        case RpcSender::Anyone: return true;
        case RpcSender::Host: return sender == hostActor;
        case RpcSender::Owner: return sender == (v.owner_ == 0 ? hostActor : v.owner_);
    }
    return false;
}

void NetClient::Impl::RefuseRunningCall(std::string_view why) {
    if (!rpcMethod) return;
    ++stats.refusedValues;
    if (!refusalsLogged.insert(*rpcMethod).second) return;
    log().Warning("net: '" + *rpcMethod + "' from actor " + std::to_string(rpcSender) + " refused: " +
                  std::string(why) + "; further refusals of '" + *rpcMethod + "' in this room are only counted");
}

// A call this peer may not make under some handler's rule is not sent at all: the others
// would refuse it anyway, and the sender learns of its bug here.
bool NetClient::Impl::SenderRulesAllow(NetView& v, const std::string& name) {
    for (auto& c : v.gameObject().components()) {
        const MethodInfo* m = c->type().FindMethod(name);
        if (m && m->remote && !c->destroyed() && !MaySend(v, *m, localActor)) {
            log().Error("net: '" + name + "' on '" + v.gameObject().name + "' not sent: only " + ToString(m->sender) +
                        " may send it (" + c->typeName() + ")");
            return false;
        }
    }
    return true;
}

void NetClient::Impl::SendRpc(NetView& v, std::string_view method, RpcTarget target, const Args& args) {
    const bool buffered = target == RpcTarget::ToAllBuffered || target == RpcTarget::ToOthersBuffered ||
                          target == RpcTarget::ToAllBufferedViaServer;
    const bool toOthersOnly = target == RpcTarget::ToOthers || target == RpcTarget::ToOthersBuffered;
    const std::string name(method);
    if (name.empty() || name.size() > netlimits::kMaxMethodLength || args.size() > netlimits::kMaxArgs ||
        !std::all_of(args.begin(), args.end(), ValidValue)) {
        log().Error("net: remote call '" + name + "' refused: name or arguments out of bounds");
        return;
    }
    if (!SenderRulesAllow(v, name)) return;
    const bool alone = !InRoom() || offline || v.client_ != &self;
    if (alone) {
        if (InRoom() && !offline && v.viewId_ == 0)
            log().Warning("net: '" + v.gameObject().name + "' is not networked; '" + name + "' runs here only");
        if (!toOthersOnly) Dispatch(v, name, args, localActor);
        return;
    }
    proto::Rpc m;
    m.viewId = v.viewId_;
    m.method = name;
    m.args = args;
    m.buffered = buffered;
    bool runHere = false;
    switch (target) {
        case RpcTarget::ToAll:
        case RpcTarget::ToAllBuffered: runHere = true; break;
        case RpcTarget::ToOthers:
        case RpcTarget::ToOthersBuffered: break;
        case RpcTarget::ToHost:
            if (IsHost()) {
                Dispatch(v, name, args, localActor);
                return;
            }
            m.route = RpcRoute::Host;
            break;
        case RpcTarget::ToAllViaServer:
        case RpcTarget::ToAllBufferedViaServer: m.route = RpcRoute::All; break;
    }
    if (Measure(m) == 0) {
        log().Error("net: remote call '" + name + "' refused: larger than one packet");
        return;
    }
    // Queued before the local run, so that calls the handler sends follow this one everywhere.
    Queue(m);
    if (runHere) Dispatch(v, name, args, localActor);
}

void NetClient::Impl::ApplyRpc(const proto::Rpc& m) {
    if (NetView* v = Find(m.viewId)) {
        Dispatch(*v, m.method, m.args, m.actor);
    } else {
        ++stats.staleCalls;
        log().Debug("net: remote call '" + m.method + "' for view " + std::to_string(m.viewId) +
                    ", which is not here; dropped");
    }
}

int NetClient::rpcSender() const { return impl_->rpcSender; }
bool NetClient::rpcReplayed() const { return impl_->rpcReplayed; }
void NetClient::RefuseRunningCall(std::string_view why) { impl_->RefuseRunningCall(why); }

void NetClient::SendRpc(NetView& view, std::string_view method, RpcTarget target, const Args& args) {
    impl_->SendRpc(view, method, target, args);
}

}  // namespace sc

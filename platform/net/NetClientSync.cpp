// When the client sends the state of what it controls, and which received state it takes:
// each controlled object's frame (platform/net/StateFrame.h) goes out at the sync rate when
// it changed, repeated a few times as it comes to rest and then once a second; a received
// frame applies only from the object's authority and only when newer than the last.
#include <algorithm>

#include "platform/app/Runtime.h"
#include "platform/net/NetClientImpl.h"
#include "platform/net/NetView.h"
#include "platform/net/StateFrame.h"
#include "platform/scene/GameObject.h"

namespace sc {

using namespace proto;

void NetClient::Impl::CollectSync() {
    const double now = Now();
    if (now < nextSyncAt) return;
    const double interval = 1.0 / syncRate;
    nextSyncAt += interval;
    if (nextSyncAt <= now) nextSyncAt = now + interval;
    auto skipped = [this](const std::string& line) { Refusal(line); };
    proto::Sync m;
    size_t bytes = 0;
    for (auto& [id, v] : views) {
        if (v->destroyed() || !self.IsMine(*v)) continue;
        auto state = WriteStateFrame(v->gameObject(), v->syncParts_, skipped);
        if (state.empty()) continue;
        netclient::SyncState& s = sync[id];
        // The state an object comes to rest in is repeated on the next few ticks, then once
        // a second, so that a lost update cannot leave a copy stuck short of it.
        if (state == s.lastSent) {
            if (s.restRepeats > 0) --s.restRepeats;
            else if (now - s.lastSentAt < 1.0) continue;
        } else {
            s.restRepeats = 3;
        }
        s.seqOut = (s.seqOut + 1) & 0xFFFF;
        s.lastSentAt = now;
        s.lastSent = state;
        bytes += state.size() + 8;
        m.entries.push_back({id, s.seqOut, std::move(state)});
        if (m.entries.size() == netlimits::kMaxSyncEntries || bytes > netlimits::kMaxPacketBytes - 300) {
            Queue(m);
            m.entries.clear();
            bytes = 0;
        }
    }
    if (!m.entries.empty()) Queue(m);
}

void NetClient::Impl::ApplySync(int sender, const SyncEntry& e) {
    NetView* v = Find(e.viewId);
    if (!v) {
        ++stats.staleCalls;
        return;
    }
    const int authority = v->owner_ == 0 ? hostActor : v->owner_;
    if (sender != authority || self.IsMine(*v)) return;  // a hand-over in flight
    netclient::SyncState& s = sync[e.viewId];
    if (s.received && s.lastSender == sender && !SyncSeqNewer(e.seq, s.seqIn)) return;
    const bool first = !s.received;
    s.received = true;
    s.seqIn = e.seq;
    s.lastSender = sender;
    ReadStateFrame(v->gameObject(), v->syncParts_, e.payload, first, [&](const std::string& why) { MalformedSync(*v, why); });
}

void NetClient::Impl::MalformedSync(NetView& v, const std::string& why) {
    ++stats.malformedSync;
    if (warnings >= 16) return;
    ++warnings;
    log().Warning("net: sync of '" + v.gameObject().name + "' (view " + std::to_string(v.viewId_) + ") dropped: " + why);
}

void NetClient::SetSyncRate(float perSecond) { impl_->syncRate = std::clamp(perSecond, 1.0f, 60.0f); }
float NetClient::syncRate() const { return impl_->syncRate; }

}  // namespace sc

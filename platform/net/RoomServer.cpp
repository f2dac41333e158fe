// The room logic's public face, a peer's way in (its message rate, decoding) and out
// (sends within the peer's backlog, drops), and the dispatch of a message by the state of
// its peer. Admission and matchmaking are in RoomAdmission.cpp, a room's life and relay in
// RoomRelay.cpp.
#include "platform/net/RoomServer.h"

#include "platform/core/Log.h"
#include "platform/net/RoomServerImpl.h"

namespace sc {

using namespace proto;
using namespace roomserver;

// A caller can pass the result straight on: the packet overload of Send returns at once when it is
// empty.
std::vector<uint8_t> roomserver::EncodeOrEmpty(const Message& m) {
    std::vector<uint8_t> out;
    Encode(m, out);
    return out;
}

void RoomServer::Impl::MaybeRenew() {
    // With `held` set another thread does the renewing, and a draining node has already left the
    // directory, so a renewal here would list it again.
    if (!directory || held || draining || now < renewAt) return;
    // Moved on before the call, so renewals start at least a second apart however often packets
    // and ticks come: one at 10.0 rules out the next until 11.0.
    renewAt = now + 1.0;
    directory->Renew(node, now);
}

void RoomServer::Impl::Warn(Peer& p, const std::string& text) {
    if (p.warnings >= 4) return;
    // Counted before the line is built, so the fourth line a peer gets is the one that announces
    // the silence after it.
    ++p.warnings;
    log.Warning("net server: peer " + std::to_string(p.id) + ": " + text +
                (p.warnings == 4 ? " (further problems of this peer are only counted)" : ""));
}

void RoomServer::Impl::Send(PeerId to, const std::vector<uint8_t>& packet, NetChannel ch) {
    if (packet.empty()) return;
    auto pit = peers.find(to);
    if (pit != peers.end()) {
        Peer& p = pit->second;
        // A peer already marked gets nothing more, which also keeps it from entering the
        // `backlogged` list twice.
        if (p.backlogged) return;
        // The new packet counts too. With the default limit of 1048576 bytes, 1048000 queued plus
        // a packet of 600 makes 1048600 and marks the peer; exactly 1048576 would still be sent.
        if (out.Backlog(to) + packet.size() > settings().maxPeerBacklogBytes) {
            // It does not acknowledge what it is sent: stop queueing, drop it when safe.
            p.backlogged = true;
            // Only noted here: callers up the stack still hold a Peer& or are walking a room's
            // actors, and a drop at this point would pull those from under them.
            backlogged.push_back(to);
            return;
        }
    }
    out.Send(to, ch, packet);
    ++stats().relayed;
}

void RoomServer::Impl::Send(PeerId to, const Message& m) {
    // One buffer serves every message sent this way, so its bytes last only until the next such
    // call.
    scratch.clear();
    if (!Encode(m, scratch)) {
        log.Error(std::string("net server: cannot encode ") + ToString(TypeOf(m)));
        return;
    }
    Send(to, scratch);
}

// Walks the present actors, lowest first; held seats are not among them and get nothing. A number
// that no present actor has leaves nobody out.
void RoomServer::Impl::SendToRoom(Room& room, const std::vector<uint8_t>& packet, int exceptActor, NetChannel ch) {
    for (auto& [actor, peer] : room.actors)
        if (actor != exceptActor) Send(peer, packet, ch);
}

// Forgets the peer (leaving its room) and asks the transport to close it.
void RoomServer::Impl::DropPeer(PeerId id, NetCause cause) {
    auto it = peers.find(id);
    if (it == peers.end()) return;
    // Must come before the erase, since leaving works on the peer's record. `hold` stays false, so
    // a dropped peer's seat is freed and not kept for it.
    if (it->second.state == PeerState::InRoom) LeaveRoom(it->second);
    // From here every Peer& to this peer dangles, so a caller must return without touching it.
    peers.erase(it);
    out.Drop(id, cause);
}

void RoomServer::Impl::DropBacklogged() {
    while (!backlogged.empty()) {  // a drop tells the room, which may leave another behind
        const PeerId id = backlogged.back();
        backlogged.pop_back();
        // The peer may have gone by another path since it was marked. Ids are not reused, so a
        // stale one cannot hit a newer connection.
        if (!peers.count(id)) continue;
        ++stats().backlogDropped;
        ++stats().dropped;
        log.Warning("net server: peer " + std::to_string(id) + " dropped: more than " +
                    std::to_string(settings().maxPeerBacklogBytes) + " bytes queued for it and not acknowledged");
        DropPeer(id, NetCause::Flooding);
    }
}

// `msg` and `packet` are the same message twice: the decoded form is what decisions are made on,
// the raw bytes are what gets stamped and relayed without encoding again.
void RoomServer::Impl::Handle(Peer& p, Message& msg, std::vector<uint8_t>& packet) {
    const MsgType type = TypeOf(msg);
    if (p.state == PeerState::AwaitHello) {
        if (type != MsgType::Hello) {
            ++stats().rejected;
            return Refuse(p, NetCause::ProtocolMismatch);
        }
        return OnHello(p, std::get<Hello>(msg));
    }
    if (type == MsgType::Hello) return Malformed(p, "second Hello");
    if (type == MsgType::KeepAlive) {
        // Puts the peer under DropSilent for the rest of its connection; peers that never send one
        // are not judged by their silence.
        p.keepsAlive = true;
        return;
    }
    if (type == MsgType::SetNickName) {
        auto& m = std::get<SetNickName>(msg);
        p.nickName = m.nickName;
        // In the lobby the name is only stored, as there is nobody to tell yet.
        if (p.state != PeerState::InRoom) return;
        // Stamped before the relay, so receivers see the actor number the server knows and not one
        // the client wrote.
        StampActor(packet, p.actor);
        return SendToRoom(rooms.at(p.room), packet, p.actor);
    }
    if (p.state == PeerState::Lobby) {
        switch (type) {
            case MsgType::JoinRandom: return JoinRandomRoom(p);
            case MsgType::CreateRoom: return CreateRoom(p, std::get<proto::CreateRoom>(msg).maxPeers);
            case MsgType::ClaimSeat: return ClaimSeat(p, std::get<proto::ClaimSeat>(msg).token);
            case MsgType::Rejoin: return OnRejoin(p, std::get<proto::Rejoin>(msg));
            // Answered even though there is no room to leave, so the client gets the same reply as
            // from inside one.
            case MsgType::LeaveRoom: return Send(p.id, RoomLeft{});
            default:
                // A late message for a room the peer has just left: harmless.
                ++stats().staleViews;
                return;
        }
    }
    // Only InRoom is left here, and such a peer's `room` must name an existing room: at() throws
    // otherwise.
    HandleInRoom(p, rooms.at(p.room), msg, packet);
}

void RoomServer::Impl::HandleInRoom(Peer& p, Room& r, Message& msg, std::vector<uint8_t>& packet) {
    switch (TypeOf(msg)) {
        case MsgType::JoinRandom:
        case MsgType::CreateRoom:
        case MsgType::ClaimSeat:
        case MsgType::Rejoin:
            ++stats().rejected;
            return Fail(p, JoinFailure::AlreadyInRoom, Refusal::AlreadyInRoom);
        case MsgType::LeaveRoom:
            // A leave on request frees the seat at once. The reply afterwards needs only the
            // peer's id, not the room.
            LeaveRoom(p);
            return Send(p.id, RoomLeft{});
        case MsgType::SetProperty: return OnProperty(p, r, std::get<SetProperty>(msg), packet);
        case MsgType::SetOpen: return OnSetOpen(p, r, std::get<SetOpen>(msg), packet);
        case MsgType::Spawn: return OnSpawn(p, r, std::get<proto::Spawn>(msg), packet);
        case MsgType::Destroy: return OnDestroy(p, r, std::get<proto::Destroy>(msg), packet);
        case MsgType::Rpc: return OnRpc(p, r, std::get<proto::Rpc>(msg), packet);
        case MsgType::Sync: return OnSync(p, r, std::get<proto::Sync>(msg), packet);
        // Stricter than the lobby, where a message out of place merely counts as stale.
        default: return Malformed(p, "unexpected message");
    }
}

RoomServer::RoomServer(RoomServerSettings settings, RoomServerOutput& output, Log& log)
    : settings_(std::move(settings)), impl_(std::make_unique<Impl>(*this, output, log)) {}

RoomServer::~RoomServer() {
    // Retired before the node is forgotten, because the thread that renews from `held` could
    // otherwise put the node back. After a Drain both calls are made a second time.
    if (impl_->held) impl_->held->Retire();
    if (impl_->directory) impl_->directory->Forget(impl_->node.id);
}

void RoomServer::JoinDirectory(RoomDirectory& directory, const RoomNode& node, double now, HeldRooms* held) {
    impl_->directory = &directory;
    impl_->held = held;
    impl_->node = node;
    // A capacity of zero or less means the node's own limit: 0 becomes 2048 with the default
    // settings.
    if (impl_->node.roomCapacity <= 0) impl_->node.roomCapacity = settings_.maxRooms;
    directory.Renew(impl_->node, now);
    impl_->renewAt = now + 1.0;
}

const RoomNode& RoomServer::node() const { return impl_->node; }

void RoomServer::Drain() {
    if (impl_->draining) return;
    // Set first, so that MaybeRenew no longer renews the node once it is forgotten below.
    impl_->draining = true;
    if (impl_->held) impl_->held->Retire();
    if (impl_->directory) impl_->directory->Forget(impl_->node.id);
}

bool RoomServer::draining() const { return impl_->draining; }

void RoomServer::OnConnect(PeerId id, double now) {
    auto& peers = impl_->peers;
    // A repeated connect changes nothing; in particular it does not refill the peer's token
    // buckets.
    if (peers.count(id)) return;
    Peer& p = peers[id];
    p.id = id;
    p.connectedAt = now;
    p.refilledAt = now;
    // The bucket starts full: by default 400 messages may come at once, then 200 a second.
    p.tokens = settings_.messageBurst;
    p.joinTokens = settings_.joinBurst;
    p.joinsRefilledAt = now;
    p.heardAt = now;
    // The newcomer is already in the map, so Refuse has a record to work on and the count includes
    // it: with a limit of 4096, the 4097th is refused. It never joins the Hello queue.
    if (static_cast<int>(peers.size()) > settings_.maxPeers) return impl_->Refuse(p, NetCause::ServerFull);
    impl_->awaitingHello.push_back(id);
}

void RoomServer::OnReceive(PeerId id, NetChannel channel, std::span<const uint8_t> packet, double now) {
    auto it = impl_->peers.find(id);
    if (it == impl_->peers.end()) return;
    Peer& p = it->second;
    p.heardAt = now;  // any packet, even one over its rate, says the peer is there
    // Tested before decoding, so a flood costs little more than a lookup per packet.
    if (!impl_->TakeToken(p, now)) {
        if (p.floodRun > settings_.maxFloodDrops) {
            impl_->log.Warning("net server: peer " + std::to_string(id) + " dropped for flooding");
            ++stats_.dropped;
            impl_->DropPeer(id, NetCause::Flooding);
        }
        return;
    }
    impl_->now = now;
    impl_->MaybeRenew();  // also here: a node busy draining packets must not expire
    Message msg;
    if (!Decode(packet, msg)) return impl_->Malformed(p, "undecodable");
    if (!IsClientMessage(TypeOf(msg))) return impl_->Malformed(p, "not a client message");
    if (TypeOf(msg) == MsgType::KeepAlive) ++stats_.keepAlives;
    else ++stats_.received;
    // A copy of its own, because the handlers write the sender's actor into it and the transport's
    // bytes are read-only.
    std::vector<uint8_t> bytes(packet.begin(), packet.end());
    impl_->Handle(p, msg, bytes);
    // Runs when the handler has returned and no longer uses a peer or room; `p` may be gone by
    // now.
    impl_->DropBacklogged();
}

void RoomServer::OnOversized(PeerId id, size_t bytes) {
    ++stats_.oversized;
    auto it = impl_->peers.find(id);
    if (it == impl_->peers.end()) return;
    impl_->Warn(it->second, "packet of " + std::to_string(bytes) + " bytes dropped: over the limit of " +
                                std::to_string(netlimits::kMaxPacketBytes));
}

void RoomServer::OnWrongMagic(const std::string& from) {
    // No peer to charge the lines to: the first few are logged, then one in a thousand.
    if (++stats_.wrongMagic <= 8 || stats_.wrongMagic % 1000 == 0)
        impl_->log.Warning("net server: connect from " + from + " refused: not this protocol (wrong magic; " +
                           std::to_string(stats_.wrongMagic) + " so far)");
}

void RoomServer::OnDisconnect(PeerId id) {
    auto it = impl_->peers.find(id);
    // Also the end for a peer the server has dropped itself, as DropPeer has already erased it.
    if (it == impl_->peers.end()) return;
    // Gone without leaving: a lost link, a killed process. Its seat may be held.
    if (it->second.state == PeerState::InRoom) impl_->LeaveRoom(it->second, true);
    impl_->peers.erase(it);
}

// Peers that keep alive and have gone silent are taken for gone, their seats held: a host
// whose process died is noticed here, long before the transport's own timeout.
void RoomServer::Impl::DropSilent() {
    if (now < silentCheckAt) return;
    // The walk over all peers happens at most four times a second, however often Tick is called.
    silentCheckAt = now + 0.25;
    // Ids are gathered first, since erasing from the map while walking it would invalidate the
    // loop.
    std::vector<PeerId> silent;
    for (auto& [id, p] : peers)
        if (p.keepsAlive && now - p.heardAt > settings().silentPeerTimeout) silent.push_back(id);
    for (PeerId id : silent) {
        Peer& p = peers.at(id);
        ++stats().silentDropped;
        log.Info("net server: peer " + std::to_string(id) + " silent for " +
                 std::to_string(static_cast<int>((now - p.heardAt) * 1000)) + " ms; taken for gone");
        if (p.state == PeerState::InRoom) LeaveRoom(p, true);
        peers.erase(id);
        out.Drop(id, NetCause::Timeout);
    }
}

void RoomServer::Tick(double now) {
    impl_->now = now;
    impl_->MaybeRenew();
    if (impl_->heldSeats > 0) impl_->ExpireSeats();
    impl_->DropSilent();
    auto& queue = impl_->awaitingHello;
    while (!queue.empty()) {
        auto it = impl_->peers.find(queue.front());
        // Peers that said Hello or went away are not removed from the queue when it happens; their
        // entries are discarded once they reach the front.
        if (it == impl_->peers.end() || it->second.state != PeerState::AwaitHello) {
            queue.pop_front();
            continue;
        }
        // The queue is in connection order, so the first peer still in time ends the search. With
        // a timeout of 5, peers connected at 1.0 and 2.0 and now at 6.5, the first is dropped and
        // the second stops the loop.
        if (now - it->second.connectedAt <= settings_.helloTimeout) break;
        queue.pop_front();
        ++stats_.refused;
        impl_->Count(Refusal::HelloTimeout);
        impl_->DropPeer(it->first, NetCause::Timeout);
    }
}

size_t RoomServer::peerCount() const { return impl_->peers.size(); }
size_t RoomServer::roomCount() const { return impl_->rooms.size(); }

// Builds copies, in order of room id, so a result does not follow later changes. Present actors
// and held seats are listed apart; together they are what counts against maxPeers.
std::vector<RoomServer::RoomInfo> RoomServer::rooms() const {
    std::vector<RoomInfo> out;
    for (auto& [id, r] : impl_->rooms) {
        RoomInfo info;
        info.id = id;
        info.partition = r.partition;
        info.maxPeers = r.maxPeers;
        info.open = r.open;
        info.hostActor = r.host;
        for (auto& [a, _] : r.actors) info.actors.push_back(a);
        for (auto& [a, _] : r.away) info.away.push_back(a);
        info.objects = r.objects.size();
        info.bufferedCalls = r.buffered.size();
        out.push_back(std::move(info));
    }
    return out;
}

}  // namespace sc

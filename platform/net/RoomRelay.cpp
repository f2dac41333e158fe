// A room's life on the service: the joiner's snapshot, leaving (the leaver's objects and
// buffered calls go with it) and the host's hand-over to the lowest remaining actor, and
// the relay of what peers send in a room, each message checked against its sender (owner,
// host, the seat's share of objects and buffered calls) and stamped with its actor.
#include "platform/core/Log.h"
#include "platform/net/RoomServerImpl.h"

namespace sc {

using namespace proto;
using namespace roomserver;

void RoomServer::Impl::Enter(Peer& p, Room& r) {
    const int actor = r.nextActor++;
    if (r.actors.empty()) r.host = actor;
    p.joinTokens -= 1.0f;
    p.state = PeerState::InRoom;
    p.room = r.id;
    p.actor = actor;
    SendSnapshot(p, r);
    SendToRoom(r, EncodeOrEmpty(ActorJoined{actor, p.nickName, false}), 0);
    r.actors[actor] = p.id;
    GiveSeatSecret(p, r);
    Publish(r);
}

// Only a peer that keeps alive can be told it is gone in time, and only it knows what a
// seat secret is.
void RoomServer::Impl::GiveSeatSecret(Peer& p, Room& r) {
    if (!p.keepsAlive || settings().seatGrace <= 0) return;
    const SeatSecret secret = NewSeatSecret();
    if (secret.empty()) {
        if (!warnedNoSecret) log.Error("net server: the system gave no random bytes; seats cannot be held");
        warnedNoSecret = true;
        return;
    }
    r.secrets[p.actor] = secret;
    Send(p.id, SeatToken{r.id, p.actor, secret, static_cast<float>(settings().seatGrace)});
}

// The snapshot, in the order the client applies it: who is here (held seats marked away),
// the properties, scene objects already gone, live objects in creation order, buffered
// calls in order.
void RoomServer::Impl::SendSnapshot(Peer& p, Room& r) {
    Send(p.id, Joined{r.id, p.actor, r.host, r.maxPeers, r.open});
    for (auto& [a, peerId] : r.actors) Send(p.id, ActorJoined{a, peers.at(peerId).nickName, true});
    for (auto& [a, seat] : r.away) {
        if (a == p.actor || !p.keepsAlive) continue;
        Send(p.id, ActorJoined{a, seat.nickName, true});
        Send(p.id, ActorAway{a, r.host});
    }
    for (auto& [key, packet] : r.properties) Send(p.id, packet);
    for (uint32_t view : r.destroyedSceneViews) Send(p.id, proto::Destroy{0, view});
    std::vector<const Object*> live;
    live.reserve(r.objects.size());
    for (auto& [view, o] : r.objects) live.push_back(&o);
    std::sort(live.begin(), live.end(), [](const Object* a, const Object* b) { return a->order < b->order; });
    for (const Object* o : live) Send(p.id, o->spawn);
    for (auto& b : r.buffered) Send(p.id, b.packet);
    Send(p.id, JoinDone{});
}

void RoomServer::Impl::LeaveRoom(Peer& p, bool hold) {
    auto rit = rooms.find(p.room);
    p.state = PeerState::Lobby;
    p.room = 0;
    const int actor = p.actor;
    p.actor = 0;
    if (rit == rooms.end()) return;
    Room& r = rit->second;
    r.actors.erase(actor);
    if (hold && !r.actors.empty() && r.secrets.count(actor)) {
        // Its body and objects stay, standing where they were; the seat stays taken.
        r.away[actor] = Room::HeldSeat{p.nickName, now + settings().seatGrace};
        ++heldSeats;
        ++stats().seatsHeld;
        if (r.host == actor) r.host = r.actors.begin()->first;  // lowest present actor
        Publish(r);
        // A client of level 2 knows no held seat: to it the peer has left.
        const auto away = EncodeOrEmpty(ActorAway{actor, r.host}), left = EncodeOrEmpty(ActorLeft{actor, r.host});
        for (auto& [a, id] : r.actors) Send(id, peers.at(id).keepsAlive ? away : left);
        return;
    }
    r.secrets.erase(actor);
    if (directory) directory->Left(r.id);
    if (r.actors.empty()) return CloseRoom(rit);
    RemoveActor(r, actor);
    Publish(r);
    if (r.host == actor) r.host = r.actors.begin()->first;  // lowest remaining actor
    SendToRoom(r, EncodeOrEmpty(ActorLeft{actor, r.host}), 0);
}

// Nobody present is left: the held seats go with the room.
void RoomServer::Impl::CloseRoom(std::map<uint32_t, Room>::iterator rit) {
    Room& r = rit->second;
    heldSeats -= r.away.size();
    if (directory)
        for (size_t i = 0; i < r.away.size(); ++i) directory->Left(r.id);
    if (held) held->Erase(r.id);
    auto& list = partitions[r.partition];
    std::erase(list, r.id);
    if (list.empty()) partitions.erase(r.partition);
    rooms.erase(rit);
}

// The actor's own objects go with it, and so do the calls it left buffered; room objects
// stay with the room.
void RoomServer::Impl::RemoveActor(Room& r, int actor) {
    for (auto it = r.objects.begin(); it != r.objects.end();) {
        if (it->second.owner == actor) {
            r.PurgeBuffered(it->first, static_cast<uint32_t>(it->second.viewCount));
            it = r.objects.erase(it);
        } else {
            ++it;
        }
    }
    r.EraseBuffered([&](const Buffered& b) { return b.sender == actor; });
    r.shares.erase(actor);
}

void RoomServer::Impl::ExpireSeats() {
    for (auto& [id, r] : rooms)
        for (auto it = r.away.begin(); it != r.away.end();) {
            if (it->second.until > now) {
                ++it;
                continue;
            }
            const int actor = it->first;
            it = r.away.erase(it);
            --heldSeats;
            ++stats().seatsExpired;
            r.secrets.erase(actor);
            if (directory) directory->Left(r.id);
            RemoveActor(r, actor);
            Publish(r);
            const auto left = EncodeOrEmpty(ActorLeft{actor, r.host});
            for (auto& [a, id] : r.actors)
                if (peers.at(id).keepsAlive) Send(id, left);  // level 2 heard it at the drop
        }
}

void RoomServer::Impl::RefuseRejoin(Peer& p, const std::string& why) {
    ++stats().rejected;
    ++stats().rejoinsRefused;
    Count(Refusal::RejoinRefused);
    Warn(p, "rejoin refused: " + why);
    Send(p.id, JoinFailed{JoinFailure::RejoinRefused});
}

void RoomServer::Impl::OnRejoin(Peer& p, const proto::Rejoin& m) {
    if (draining && !directory) return Fail(p, JoinFailure::RejoinRefused, Refusal::Draining);
    if (!MayEnter(p)) return Send(p.id, JoinFailed{JoinFailure::RejoinRefused});
    auto rit = rooms.find(m.roomId);
    if (rit == rooms.end()) {
        if (directory)
            if (auto at = directory->NodeOf(m.roomId, now); at && at->id != node.id) {
                ++stats().redirected;
                p.joinTokens -= 1.0f;  // the rejoin there is an entry too
                return Send(p.id, RejoinRedirect{at->host, static_cast<uint32_t>(at->port)});
            }
        return RefuseRejoin(p, "room " + std::to_string(m.roomId) + " is not open on this service");
    }
    Room& r = rit->second;
    auto secret = r.secrets.find(m.actor);
    // The secret is checked before anything that would tell a guesser which part was wrong.
    const bool matches = secret != r.secrets.end() && SameSecret(secret->second, m.secret);
    if (!matches || r.partition != p.partition) return RefuseRejoin(p, "no seat of that room is held for this secret");
    if (auto present = r.actors.find(m.actor); present != r.actors.end()) {
        // Its old connection is not known to be gone yet (a new address, a silent link):
        // the secret says this one is the seat's, so the old one is let go.
        const PeerId old = present->second;
        r.actors.erase(present);
        r.away[m.actor] = Room::HeldSeat{peers.at(old).nickName, now + settings().seatGrace};
        ++heldSeats;
        peers.erase(old);
        out.Drop(old, NetCause::DisconnectByServer);
    }
    r.away.erase(m.actor);
    --heldSeats;
    ++stats().rejoins;
    p.joinTokens -= 1.0f;
    p.state = PeerState::InRoom;
    p.room = r.id;
    p.actor = m.actor;
    SendSnapshot(p, r);
    const auto back = EncodeOrEmpty(ActorBack{m.actor});
    for (auto& [a, id] : r.actors) {
        if (peers.at(id).keepsAlive) {
            Send(id, back);
            continue;
        }
        // A client of level 2 saw the peer leave: it joins again, with what it owns.
        Send(id, ActorJoined{m.actor, p.nickName, false});
        for (auto& [view, o] : r.objects)
            if (o.owner == m.actor) Send(id, o.spawn);
        for (auto& b : r.buffered)
            if (b.sender == m.actor) Send(id, b.packet);
    }
    r.actors[m.actor] = p.id;
    r.secrets.erase(m.actor);  // a secret is good once
    GiveSeatSecret(p, r);
    Publish(r);
}

bool RoomServer::Impl::MayControl(Room& r, int actor, uint32_t viewId, int* ownerOut) {
    int owner = 0;
    if (viewId >= kSceneViewEnd) {
        auto* o = r.Covering(viewId);
        if (!o) return false;
        owner = o->second.owner;
    }
    if (ownerOut) *ownerOut = owner;
    return owner == actor || (owner == 0 && r.host == actor);
}

bool RoomServer::Impl::ViewExists(Room& r, uint32_t viewId) {
    if (viewId < kSceneViewEnd) return !r.destroyedSceneSet.count(viewId);
    return r.Covering(viewId) != nullptr;
}

void RoomServer::Impl::OnSpawn(Peer& p, Room& r, proto::Spawn& m, std::vector<uint8_t>& packet) {
    const uint32_t first = m.viewId, last = m.viewId + static_cast<uint32_t>(m.viewCount) - 1;
    if (first < kSceneViewEnd || last < first || ActorOfViewId(first) != p.actor ||
        ActorOfViewId(last) != p.actor) {
        ++stats().rejected;
        return Warn(p, "spawn with view ids outside its own range refused");
    }
    if (m.roomObject && r.host != p.actor) {
        ++stats().rejected;
        return Warn(p, "only the host may spawn room objects");
    }
    if (static_cast<int>(r.objects.size()) >= settings().maxObjectsPerRoom) {
        ++stats().rejected;
        return Warn(p, "room object limit reached; spawn refused");
    }
    Room::Share& share = r.shares[p.actor];
    if (!r.LeavesOthersTheirShare(p.actor, r.objects.size(), 1, static_cast<size_t>(settings().maxObjectsPerRoom),
                                  [](const Room::Share& h) { return static_cast<size_t>(h.objects); })) {
        ++stats().rejected;
        ++stats().objectShareFull;
        return Warn(p, "its share of the room's objects (" + std::to_string(share.objects) + ") is used up; spawn refused");
    }
    auto next = r.objects.lower_bound(first);
    if ((next != r.objects.end() && next->first <= last) || r.Covering(first)) {
        ++stats().rejected;
        return Warn(p, "spawn over live view ids refused");
    }
    StampActor(packet, p.actor);
    Object& o = r.objects[first];
    o.viewCount = m.viewCount;
    o.owner = m.roomObject ? 0 : p.actor;
    o.spawner = p.actor;
    ++share.objects;
    o.order = r.nextOrder++;
    o.spawn = packet;
    SendToRoom(r, packet, p.actor);
}

void RoomServer::Impl::OnDestroy(Peer& p, Room& r, proto::Destroy& m, std::vector<uint8_t>& packet) {
    int owner = 0;
    if (m.viewId >= kSceneViewEnd) {
        auto it = r.objects.find(m.viewId);
        if (it == r.objects.end()) {
            ++stats().staleViews;
            return;
        }
        owner = it->second.owner;
        if (!(owner == p.actor || (owner == 0 && r.host == p.actor))) {
            ++stats().rejected;
            return Warn(p, "may not destroy view " + std::to_string(m.viewId) + " (owner " +
                               std::to_string(owner) + ")");
        }
        r.PurgeBuffered(it->first, static_cast<uint32_t>(it->second.viewCount));
        r.Forget(it);
    } else {
        if (IsFixedSceneView(m.viewId)) {
            ++stats().rejected;
            ++stats().fixedSceneDestroys;
            return Warn(p, "scene view " + std::to_string(m.viewId) + " may not be destroyed over the network");
        }
        if (r.host != p.actor) {
            ++stats().rejected;
            return Warn(p, "only the host may destroy scene view " + std::to_string(m.viewId));
        }
        if (r.destroyedSceneSet.count(m.viewId)) return;
        if (static_cast<int>(r.destroyedSceneViews.size()) >= settings().maxDestroyedSceneViews) {
            ++stats().rejected;
            return Warn(p, "too many destroyed scene objects");
        }
        r.destroyedSceneSet.insert(m.viewId);
        r.destroyedSceneViews.push_back(m.viewId);
        r.PurgeBuffered(m.viewId, 1);
    }
    StampActor(packet, p.actor);
    SendToRoom(r, packet, p.actor);
}

void RoomServer::Impl::OnRpc(Peer& p, Room& r, proto::Rpc& m, std::vector<uint8_t>& packet) {
    if (!ViewExists(r, m.viewId)) {
        ++stats().staleViews;
        return;
    }
    if (auto rule = settings().rpcSenders.find(m.method); rule != settings().rpcSenders.end()) {
        const bool ok = rule->second == RpcSender::Anyone ||
                        (rule->second == RpcSender::Host && p.actor == r.host) ||
                        (rule->second == RpcSender::Owner && MayControl(r, p.actor, m.viewId));
        if (!ok) {
            ++stats().rejected;
            ++stats().senderRefused;
            return Warn(p, "'" + m.method + "' refused: only " + ToString(rule->second) + " may send it");
        }
    }
    StampActor(packet, p.actor);
    if (m.buffered) KeepBuffered(p, r, m, packet);
    switch (m.route) {
        case RpcRoute::Others: SendToRoom(r, packet, p.actor); break;
        case RpcRoute::All: SendToRoom(r, packet, 0); break;
        case RpcRoute::Host: Send(r.actors.at(r.host), packet); break;
    }
}

// A buffered call is relayed in any case; it is kept for later joiners only while the room's
// buffer, and the sender's share of it, have room.
void RoomServer::Impl::KeepBuffered(Peer& p, Room& r, const proto::Rpc& m, const std::vector<uint8_t>& packet) {
    Room::Share& share = r.shares[p.actor];
    if (static_cast<int>(r.buffered.size()) >= settings().maxBufferedCalls ||
        r.bufferedBytes + packet.size() > settings().maxBufferedBytes) {
        ++stats().rejected;
        Warn(p, "room's buffer of calls is full; '" + m.method + "' relayed but not kept");
    } else if (!r.LeavesOthersTheirShare(p.actor, r.buffered.size(), 1, static_cast<size_t>(settings().maxBufferedCalls),
                                         [](const Room::Share& h) { return static_cast<size_t>(h.calls); }) ||
               !r.LeavesOthersTheirShare(p.actor, r.bufferedBytes, packet.size(), settings().maxBufferedBytes,
                                         [](const Room::Share& h) { return h.bytes; })) {
        ++stats().rejected;
        ++stats().bufferShareFull;
        Warn(p, "its share of the room's buffered calls is full; '" + m.method + "' relayed but not kept");
    } else {
        r.buffered.push_back({m.viewId, p.actor, packet});
        r.bufferedBytes += packet.size();
        ++share.calls;
        share.bytes += packet.size();
    }
}

void RoomServer::Impl::OnSync(Peer& p, Room& r, proto::Sync& m, std::vector<uint8_t>& packet) {
    const size_t before = m.entries.size();
    std::erase_if(m.entries, [&](const SyncEntry& e) {
        if (!ViewExists(r, e.viewId)) {
            ++stats().staleViews;
            return true;
        }
        if (MayControl(r, p.actor, e.viewId)) return false;
        ++stats().rejected;
        return true;
    });
    if (m.entries.empty()) return;
    if (m.entries.size() == before) {
        StampActor(packet, p.actor);
    } else {
        Warn(p, "sync of objects it does not control dropped");
        m.actor = p.actor;
        packet.clear();
        if (!Encode(m, packet)) return;
    }
    SendToRoom(r, packet, p.actor, NetChannel::Sync);
}

void RoomServer::Impl::OnProperty(Peer& p, Room& r, SetProperty& m, std::vector<uint8_t>& packet) {
    if (r.host != p.actor) {
        ++stats().rejected;
        return Warn(p, "only the host may set room properties; '" + m.key + "' refused");
    }
    auto it = std::find_if(r.properties.begin(), r.properties.end(), [&](auto& e) { return e.first == m.key; });
    if (it == r.properties.end() && static_cast<int>(r.properties.size()) >= kMaxRoomProperties) {
        ++stats().rejected;
        return Warn(p, "too many room properties; '" + m.key + "' refused");
    }
    StampActor(packet, p.actor);
    if (it == r.properties.end()) r.properties.emplace_back(m.key, packet);
    else it->second = packet;
    SendToRoom(r, packet, 0);  // the sender too: every peer ends with the service's order
}

void RoomServer::Impl::OnSetOpen(Peer& p, Room& r, const SetOpen& m, std::vector<uint8_t>& packet) {
    if (r.host != p.actor) {
        ++stats().rejected;
        return Warn(p, "only the host may open or close the room");
    }
    r.open = m.open;
    if (directory) directory->SetOpen(r.id, r.open);
    Publish(r);
    StampActor(packet, p.actor);
    SendToRoom(r, packet, p.actor);
}

}  // namespace sc

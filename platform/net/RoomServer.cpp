#include "platform/net/RoomServer.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/net/Protocol.h"
#include "platform/net/RoomDirectory.h"

namespace sc {

using namespace proto;

void RoomServerSettings::AddSenderRules(const TypeInfo& type) {
    for (const MethodInfo& m : type.methods()) {
        if (!m.remote) continue;
        auto [it, added] = rpcSenders.emplace(m.name, m.sender);
        // Anyone < Owner < Host in strictness; keep the weaker.
        if (!added && static_cast<int>(m.sender) < static_cast<int>(it->second)) it->second = m.sender;
    }
}

const char* ToString(Refusal refusal) {
    switch (refusal) {
        case Refusal::ProtocolMismatch: return "protocol_mismatch";
        case Refusal::InvalidApplicationId: return "invalid_application";
        case Refusal::InvalidRegion: return "invalid_region";
        case Refusal::InvalidVersion: return "invalid_version";
        case Refusal::ServerFull: return "server_full";
        case Refusal::HelloTimeout: return "hello_timeout";
        case Refusal::NoOpenRoom: return "no_open_room";
        case Refusal::RoomFull: return "room_full";
        case Refusal::RoomClosed: return "room_closed";
        case Refusal::RoomLimit: return "room_limit";
        case Refusal::DirectoryUnavailable: return "directory_unavailable";
        case Refusal::TicketRefused: return "ticket_refused";
        case Refusal::JoinLimited: return "join_limited";
        case Refusal::RateLimited: return "rate_limited";
        case Refusal::Draining: return "draining";
        case Refusal::AlreadyInRoom: return "already_in_room";
        case Refusal::Count: break;
    }
    return "unknown";
}

namespace {

Refusal RefusalOf(NetCause cause) {
    switch (cause) {
        case NetCause::InvalidApplicationId: return Refusal::InvalidApplicationId;
        case NetCause::InvalidRegion: return Refusal::InvalidRegion;
        case NetCause::InvalidVersion: return Refusal::InvalidVersion;
        case NetCause::ServerFull: return Refusal::ServerFull;
        case NetCause::Timeout: return Refusal::HelloTimeout;
        default: return Refusal::ProtocolMismatch;
    }
}

enum class PeerState { AwaitHello, Lobby, InRoom };

struct Peer {
    PeerId id = 0;
    PeerState state = PeerState::AwaitHello;
    double connectedAt = 0;
    std::string partition;
    std::string nickName;
    uint32_t room = 0;
    int actor = 0;
    float tokens = 0;
    double refilledAt = 0;
    int floodRun = 0;   // over-rate messages since the last accepted one
    int malformed = 0;
    int warnings = 0;   // log lines spent on this peer; the rest are only counted
    float joinTokens = 0;
    double joinsRefilledAt = 0;
    bool backlogged = false;  // past its backlog: sent nothing more, dropped after this event
};

struct Object {
    int viewCount = 1;
    int owner = 0;  // 0: the room (whoever is host)
    int spawner = 0;  // whose share it counts in
    uint64_t order = 0;
    std::vector<uint8_t> spawn;  // the stamped Spawn, replayed to joiners
};

struct Buffered {
    uint32_t viewId = 0;
    int sender = 0;
    std::vector<uint8_t> packet;  // the stamped Rpc
};

struct Room {
    uint32_t id = 0;
    std::string partition;
    int maxPeers = kMaxRoomPeers;
    bool open = true;
    int nextActor = 1;
    int host = 0;
    std::map<int, PeerId> actors;  // ordered: the lowest actor first
    std::vector<std::pair<std::string, std::vector<uint8_t>>> properties;  // key, stamped SetProperty
    std::map<uint32_t, Object> objects;  // by root view id
    uint64_t nextOrder = 1;
    std::vector<uint32_t> destroyedSceneViews;
    std::unordered_set<uint32_t> destroyedSceneSet;
    std::deque<Buffered> buffered;
    size_t bufferedBytes = 0;
    struct Share {
        int calls = 0;
        size_t bytes = 0;
        int objects = 0;
    };
    std::unordered_map<int, Share> shares;  // by actor: what each peer holds of the room

    bool HasPlace() const {
        return open && static_cast<int>(actors.size()) < maxPeers && nextActor <= kMaxActorNumber;
    }
    // The object whose id block holds `viewId`, or nullptr.
    std::pair<const uint32_t, Object>* Covering(uint32_t viewId) {
        auto it = objects.upper_bound(viewId);
        if (it == objects.begin()) return nullptr;
        --it;
        return viewId - it->first < static_cast<uint32_t>(it->second.viewCount) ? &*it : nullptr;
    }
    template <class Pred> void EraseBuffered(Pred&& pred) {
        std::erase_if(buffered, [&](const Buffered& b) {
            if (!pred(b)) return false;
            bufferedBytes -= b.packet.size();
            if (auto it = shares.find(b.sender); it != shares.end()) {
                --it->second.calls;
                it->second.bytes -= b.packet.size();
            }
            return true;
        });
    }
    void PurgeBuffered(uint32_t first, uint32_t count) {
        EraseBuffered([&](const Buffered& b) { return b.viewId - first < count; });
    }
    // Whether `actor` may add `n` to what the room holds of one kind, when every other seat
    // keeps its share (limit / maxPeers) free for itself: what it holds below its share,
    // and the whole share of an empty seat, is not the actor's to take.
    template <class Held> bool LeavesOthersTheirShare(int actor, size_t total, size_t n, size_t limit, Held held) const {
        const size_t share = limit / static_cast<size_t>(maxPeers);
        size_t reserved = share * static_cast<size_t>(std::max(0, maxPeers - static_cast<int>(actors.size())));
        for (auto& [a, _] : actors)
            if (a != actor) {
                auto it = shares.find(a);
                const size_t h = it == shares.end() ? 0 : held(it->second);
                reserved += h < share ? share - h : 0;
            }
        return total + n + reserved <= limit;
    }
    void Forget(std::map<uint32_t, Object>::iterator it) {
        if (auto s = shares.find(it->second.spawner); s != shares.end()) --s->second.objects;
        objects.erase(it);
    }
};

std::vector<uint8_t> EncodeOrEmpty(const Message& m) {
    std::vector<uint8_t> out;
    Encode(m, out);
    return out;
}

}  // namespace

struct RoomServer::Impl {
    RoomServer& self;
    RoomServerOutput& out;
    Log& log;
    std::unordered_map<PeerId, Peer> peers;
    std::deque<PeerId> awaitingHello;  // in connection order, so also in order of their deadlines
    std::map<uint32_t, Room> rooms;
    std::unordered_map<std::string, std::vector<uint32_t>> partitions;  // rooms in creation order
    uint32_t nextRoomId = 1;
    std::vector<uint8_t> scratch;
    RoomDirectory* directory = nullptr;
    HeldRooms* held = nullptr;  // set: another thread renews this node from it
    RoomNode node;
    double now = 0;  // of the call being handled
    double renewAt = 0;
    bool draining = false;

    Impl(RoomServer& s, RoomServerOutput& o, Log& l) : self(s), out(o), log(l) {}

    Stats& stats() { return self.stats_; }
    void Count(Refusal r) { ++stats().refusals[static_cast<size_t>(r)]; }
    void Publish(const Room& r) {
        if (held) held->Set(HeldRoom{r.id, r.partition, r.maxPeers, static_cast<int>(r.actors.size()), r.open});
    }

    void MaybeRenew() {
        if (!directory || held || draining || now < renewAt) return;
        renewAt = now + 1.0;
        directory->Renew(node, now);
    }
    const RoomServerSettings& settings() const { return self.settings_; }

    void Warn(Peer& p, const std::string& text) {
        if (p.warnings >= 4) return;
        ++p.warnings;
        log.Warning("net server: peer " + std::to_string(p.id) + ": " + text +
                    (p.warnings == 4 ? " (further problems of this peer are only counted)" : ""));
    }

    std::vector<PeerId> backlogged;  // dropped once the event at hand is done

    void Send(PeerId to, const std::vector<uint8_t>& packet, NetChannel ch = NetChannel::Reliable) {
        if (packet.empty()) return;
        auto pit = peers.find(to);
        if (pit != peers.end()) {
            Peer& p = pit->second;
            if (p.backlogged) return;
            if (out.Backlog(to) + packet.size() > settings().maxPeerBacklogBytes) {
                // It does not acknowledge what it is sent: stop queueing, drop it when safe.
                p.backlogged = true;
                backlogged.push_back(to);
                return;
            }
        }
        out.Send(to, ch, packet);
        ++stats().relayed;
    }
    void Send(PeerId to, const Message& m) {
        scratch.clear();
        if (!Encode(m, scratch)) {
            log.Error(std::string("net server: cannot encode ") + ToString(TypeOf(m)));
            return;
        }
        Send(to, scratch);
    }
    void SendToRoom(Room& room, const std::vector<uint8_t>& packet, int exceptActor,
                    NetChannel ch = NetChannel::Reliable) {
        for (auto& [actor, peer] : room.actors)
            if (actor != exceptActor) Send(peer, packet, ch);
    }

    void Refuse(Peer& p, NetCause cause) {
        ++stats().refused;
        Count(RefusalOf(cause));
        Send(p.id, Refused{cause});
        DropPeer(p.id, cause);
    }

    // Forgets the peer (leaving its room) and asks the transport to close it.
    void DropPeer(PeerId id, NetCause cause) {
        auto it = peers.find(id);
        if (it == peers.end()) return;
        if (it->second.state == PeerState::InRoom) LeaveRoom(it->second);
        peers.erase(it);
        out.Drop(id, cause);
    }

    void DropBacklogged() {
        while (!backlogged.empty()) {  // a drop tells the room, which may leave another behind
            const PeerId id = backlogged.back();
            backlogged.pop_back();
            if (!peers.count(id)) continue;
            ++stats().backlogDropped;
            ++stats().dropped;
            log.Warning("net server: peer " + std::to_string(id) + " dropped: more than " +
                        std::to_string(settings().maxPeerBacklogBytes) + " bytes queued for it and not acknowledged");
            DropPeer(id, NetCause::Flooding);
        }
    }

    // Whether the connection may enter a room: entries (each costs the room's snapshot) are
    // limited, attempts that find no room are not.
    bool MayEnter(Peer& p) {
        p.joinTokens = std::min(settings().joinBurst,
                                p.joinTokens + static_cast<float>(now - p.joinsRefilledAt) * settings().joinsPerSecond);
        p.joinsRefilledAt = now;
        if (p.joinTokens >= 1.0f) return true;
        ++stats().rejected;
        ++stats().joinsLimited;
        Count(Refusal::JoinLimited);
        Warn(p, "enters rooms too often; join refused");
        return false;
    }

    void Malformed(Peer& p, const char* what) {
        ++stats().malformed;
        ++p.malformed;
        Warn(p, std::string("malformed message dropped (") + what + ")");
        if (p.malformed > settings().maxMalformed) {
            log.Warning("net server: peer " + std::to_string(p.id) + " dropped: too many malformed messages");
            ++stats().dropped;
            DropPeer(p.id, NetCause::MalformedTraffic);
        }
    }

    bool TakeToken(Peer& p, double now) {
        const float rate = settings().messagesPerSecond, burst = settings().messageBurst;
        p.tokens = std::min(burst, p.tokens + static_cast<float>(now - p.refilledAt) * rate);
        p.refilledAt = now;
        if (p.tokens >= 1.0f) {
            p.tokens -= 1.0f;
            p.floodRun = 0;
            return true;
        }
        ++stats().rateLimited;
        Count(Refusal::RateLimited);
        if (++p.floodRun == 1) Warn(p, "over its message rate; messages dropped");
        return false;
    }

    // ---- admission ----

    void OnHello(Peer& p, Hello& h) {
        // Cheap checks first, in a fixed order, before the peer is given anything.
        if (h.protocol != kProtocolVersion) return Refuse(p, NetCause::ProtocolMismatch);
        auto& apps = settings().applicationIds;
        if (std::find(apps.begin(), apps.end(), h.applicationId) == apps.end())
            return Refuse(p, NetCause::InvalidApplicationId);
        auto& regions = settings().regions;
        if (std::find(regions.begin(), regions.end(), h.region) == regions.end())
            return Refuse(p, NetCause::InvalidRegion);
        if (h.version.empty()) return Refuse(p, NetCause::InvalidVersion);
        p.partition = h.applicationId + '\x1f' + h.region + '\x1f' + h.version;
        p.nickName = std::move(h.nickName);
        p.state = PeerState::Lobby;
        Send(p.id, Welcome{});
    }

    // ---- matchmaking ----

    void JoinRandomRoom(Peer& p) {
        if (draining && !directory) return Fail(p, JoinFailure::NoOpenRoom, Refusal::Draining);
        if (!MayEnter(p)) return Send(p.id, JoinFailed{JoinFailure::NoOpenRoom});
        if (directory) {
            auto ticket = directory->ReserveSeat(p.partition, now);
            if (ticket.unavailable) {
                Warn(p, "the room directory is unavailable (its store does not answer); no seat found");
                return Fail(p, JoinFailure::NoOpenRoom, Refusal::DirectoryUnavailable);
            }
            if (!ticket) return Fail(p, JoinFailure::NoOpenRoom, Refusal::NoOpenRoom);
            return Place(p, *ticket);
        }
        auto it = partitions.find(p.partition);
        if (it != partitions.end())
            for (uint32_t id : it->second) {
                Room& r = rooms.at(id);
                if (r.HasPlace()) return Enter(p, r);
            }
        Fail(p, JoinFailure::NoOpenRoom, Refusal::NoOpenRoom);
    }

    void Fail(Peer& p, JoinFailure failure, Refusal why) {
        Count(why);
        Send(p.id, JoinFailed{failure});
    }

    void CreateRoom(Peer& p, int maxPeers) {
        if (draining && !directory) {
            Warn(p, "draining; room not created");
            return Fail(p, JoinFailure::TooManyRooms, Refusal::Draining);
        }
        if (!MayEnter(p)) return Send(p.id, JoinFailed{JoinFailure::TooManyRooms});
        if (directory) {
            auto ticket = directory->ReserveRoom(p.partition, std::clamp(maxPeers, 1, kMaxRoomPeers), node.id, now);
            if (!ticket) {
                Warn(p, ticket.unavailable ? "the room directory is unavailable (its store does not answer); room not created"
                                           : "every node is at its room limit; room not created");
                return Fail(p, JoinFailure::TooManyRooms,
                            ticket.unavailable ? Refusal::DirectoryUnavailable : Refusal::RoomLimit);
            }
            return Place(p, *ticket);
        }
        if (static_cast<int>(rooms.size()) >= settings().maxRooms) {
            Warn(p, "room limit reached; room not created");
            return Fail(p, JoinFailure::TooManyRooms, Refusal::RoomLimit);
        }
        // Ids wrap after 2^32 rooms: never reuse one that is still open.
        while (nextRoomId == 0 || rooms.count(nextRoomId)) ++nextRoomId;
        const uint32_t id = nextRoomId++;
        Room& r = rooms[id];
        r.id = id;
        r.partition = p.partition;
        r.maxPeers = std::clamp(maxPeers, 1, kMaxRoomPeers);
        partitions[p.partition].push_back(id);
        Enter(p, r);
    }

    // A reserved seat: taken here, or the peer is sent to the node that holds it.
    void Place(Peer& p, const SeatTicket& ticket) {
        if (ticket.node.id == node.id) return ClaimSeat(p, ticket.token);
        ++stats().redirected;
        p.joinTokens -= 1.0f;  // a seat elsewhere is an entry too
        Send(p.id, Redirect{ticket.node.host, static_cast<uint32_t>(ticket.node.port), ticket.token});
    }

    void ClaimSeat(Peer& p, uint64_t token) {
        auto ticket = directory ? directory->Claim(token, node.id, now) : std::nullopt;
        if (ticket && ticket->partition != p.partition) {
            // Someone else's ticket: the seat goes back to its partition.
            directory->Left(ticket->room);
            ticket.reset();
        }
        if (!ticket) {
            ++stats().rejected;
            ++stats().ticketsRefused;
            Warn(p, "seat ticket unknown, used, expired or closed; join refused");
            return Fail(p, JoinFailure::NoOpenRoom, draining ? Refusal::Draining : Refusal::TicketRefused);
        }
        auto it = rooms.find(ticket->room);
        if (it == rooms.end()) {
            // The room's first seat, or a room whose peers all left while a ticket was out.
            Room& r = rooms[ticket->room];
            r.id = ticket->room;
            r.partition = p.partition;
            r.maxPeers = std::clamp(ticket->maxPeers, 1, kMaxRoomPeers);
            partitions[p.partition].push_back(r.id);
            it = rooms.find(ticket->room);
        }
        if (!it->second.HasPlace()) {  // the directory and this node disagree: trust the room
            directory->Left(ticket->room);
            ++stats().rejected;
            return Fail(p, JoinFailure::NoOpenRoom, it->second.open ? Refusal::RoomFull : Refusal::RoomClosed);
        }
        Enter(p, it->second);
    }

    void Enter(Peer& p, Room& r) {
        const int actor = r.nextActor++;
        if (r.actors.empty()) r.host = actor;
        p.joinTokens -= 1.0f;
        p.state = PeerState::InRoom;
        p.room = r.id;
        p.actor = actor;

        // The snapshot, in the order the client applies it: who is here, the properties,
        // scene objects already gone, live objects in creation order, buffered calls in order.
        Send(p.id, Joined{r.id, actor, r.host, r.maxPeers, r.open});
        for (auto& [a, peerId] : r.actors) Send(p.id, ActorJoined{a, peers.at(peerId).nickName, true});
        for (auto& [key, packet] : r.properties) Send(p.id, packet);
        for (uint32_t view : r.destroyedSceneViews) Send(p.id, proto::Destroy{0, view});
        std::vector<const Object*> live;
        live.reserve(r.objects.size());
        for (auto& [view, o] : r.objects) live.push_back(&o);
        std::sort(live.begin(), live.end(), [](const Object* a, const Object* b) { return a->order < b->order; });
        for (const Object* o : live) Send(p.id, o->spawn);
        for (auto& b : r.buffered) Send(p.id, b.packet);
        Send(p.id, JoinDone{});

        SendToRoom(r, EncodeOrEmpty(ActorJoined{actor, p.nickName, false}), 0);
        r.actors[actor] = p.id;
        Publish(r);
    }

    void LeaveRoom(Peer& p) {
        auto rit = rooms.find(p.room);
        p.state = PeerState::Lobby;
        p.room = 0;
        const int actor = p.actor;
        p.actor = 0;
        if (rit == rooms.end()) return;
        Room& r = rit->second;
        r.actors.erase(actor);
        if (directory) directory->Left(r.id);
        if (r.actors.empty()) {
            if (held) held->Erase(r.id);
            auto& list = partitions[r.partition];
            std::erase(list, r.id);
            if (list.empty()) partitions.erase(r.partition);
            rooms.erase(rit);
            return;
        }
        // The leaver's own objects go with it, and so do the calls it left buffered; room
        // objects stay with the room.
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
        Publish(r);
        if (r.host == actor) r.host = r.actors.begin()->first;  // lowest remaining actor
        SendToRoom(r, EncodeOrEmpty(ActorLeft{actor, r.host}), 0);
    }

    // ---- in a room ----

    bool MayControl(Room& r, int actor, uint32_t viewId, int* ownerOut = nullptr) {
        int owner = 0;
        if (viewId >= kSceneViewEnd) {
            auto* o = r.Covering(viewId);
            if (!o) return false;
            owner = o->second.owner;
        }
        if (ownerOut) *ownerOut = owner;
        return owner == actor || (owner == 0 && r.host == actor);
    }

    bool ViewExists(Room& r, uint32_t viewId) {
        if (viewId < kSceneViewEnd) return !r.destroyedSceneSet.count(viewId);
        return r.Covering(viewId) != nullptr;
    }

    void OnSpawn(Peer& p, Room& r, proto::Spawn& m, std::vector<uint8_t>& packet) {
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

    void OnDestroy(Peer& p, Room& r, proto::Destroy& m, std::vector<uint8_t>& packet) {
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

    void OnRpc(Peer& p, Room& r, proto::Rpc& m, std::vector<uint8_t>& packet) {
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
        if (m.buffered) {
            Room::Share& share = r.shares[p.actor];
            if (static_cast<int>(r.buffered.size()) >= settings().maxBufferedCalls ||
                r.bufferedBytes + packet.size() > settings().maxBufferedBytes) {
                ++stats().rejected;
                Warn(p, "room's buffer of calls is full; '" + m.method + "' relayed but not kept");
            } else if (!r.LeavesOthersTheirShare(p.actor, r.buffered.size(), 1,
                                                 static_cast<size_t>(settings().maxBufferedCalls),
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
        switch (m.route) {
            case RpcRoute::Others: SendToRoom(r, packet, p.actor); break;
            case RpcRoute::All: SendToRoom(r, packet, 0); break;
            case RpcRoute::Host: Send(r.actors.at(r.host), packet); break;
        }
    }

    void OnSync(Peer& p, Room& r, proto::Sync& m, std::vector<uint8_t>& packet) {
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

    void OnProperty(Peer& p, Room& r, SetProperty& m, std::vector<uint8_t>& packet) {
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

    void Handle(Peer& p, Message& msg, std::vector<uint8_t>& packet) {
        const MsgType type = TypeOf(msg);
        if (p.state == PeerState::AwaitHello) {
            if (type != MsgType::Hello) {
                ++stats().rejected;
                return Refuse(p, NetCause::ProtocolMismatch);
            }
            return OnHello(p, std::get<Hello>(msg));
        }
        if (type == MsgType::Hello) return Malformed(p, "second Hello");
        if (type == MsgType::SetNickName) {
            auto& m = std::get<SetNickName>(msg);
            p.nickName = m.nickName;
            if (p.state != PeerState::InRoom) return;
            StampActor(packet, p.actor);
            return SendToRoom(rooms.at(p.room), packet, p.actor);
        }
        if (p.state == PeerState::Lobby) {
            switch (type) {
                case MsgType::JoinRandom: return JoinRandomRoom(p);
                case MsgType::CreateRoom: return CreateRoom(p, std::get<proto::CreateRoom>(msg).maxPeers);
                case MsgType::ClaimSeat: return ClaimSeat(p, std::get<proto::ClaimSeat>(msg).token);
                case MsgType::LeaveRoom: return Send(p.id, RoomLeft{});
                default:
                    // A late message for a room the peer has just left: harmless.
                    ++stats().staleViews;
                    return;
            }
        }
        Room& r = rooms.at(p.room);
        switch (type) {
            case MsgType::JoinRandom:
            case MsgType::CreateRoom:
            case MsgType::ClaimSeat:
                ++stats().rejected;
                return Fail(p, JoinFailure::AlreadyInRoom, Refusal::AlreadyInRoom);
            case MsgType::LeaveRoom:
                LeaveRoom(p);
                return Send(p.id, RoomLeft{});
            case MsgType::SetProperty: return OnProperty(p, r, std::get<SetProperty>(msg), packet);
            case MsgType::SetOpen:
                if (r.host != p.actor) {
                    ++stats().rejected;
                    return Warn(p, "only the host may open or close the room");
                }
                r.open = std::get<SetOpen>(msg).open;
                if (directory) directory->SetOpen(r.id, r.open);
                Publish(r);
                StampActor(packet, p.actor);
                return SendToRoom(r, packet, p.actor);
            case MsgType::Spawn: return OnSpawn(p, r, std::get<proto::Spawn>(msg), packet);
            case MsgType::Destroy: return OnDestroy(p, r, std::get<proto::Destroy>(msg), packet);
            case MsgType::Rpc: return OnRpc(p, r, std::get<proto::Rpc>(msg), packet);
            case MsgType::Sync: return OnSync(p, r, std::get<proto::Sync>(msg), packet);
            default: return Malformed(p, "unexpected message");
        }
    }
};

RoomServer::RoomServer(RoomServerSettings settings, RoomServerOutput& output, Log& log)
    : settings_(std::move(settings)), impl_(std::make_unique<Impl>(*this, output, log)) {}

RoomServer::~RoomServer() {
    if (impl_->held) impl_->held->Retire();
    if (impl_->directory) impl_->directory->Forget(impl_->node.id);
}

void RoomServer::JoinDirectory(RoomDirectory& directory, const RoomNode& node, double now, HeldRooms* held) {
    impl_->directory = &directory;
    impl_->held = held;
    impl_->node = node;
    if (impl_->node.roomCapacity <= 0) impl_->node.roomCapacity = settings_.maxRooms;
    directory.Renew(impl_->node, now);
    impl_->renewAt = now + 1.0;
}

const RoomNode& RoomServer::node() const { return impl_->node; }

void RoomServer::Drain() {
    if (impl_->draining) return;
    impl_->draining = true;
    if (impl_->held) impl_->held->Retire();
    if (impl_->directory) impl_->directory->Forget(impl_->node.id);
}

bool RoomServer::draining() const { return impl_->draining; }

void RoomServer::OnConnect(PeerId id, double now) {
    auto& peers = impl_->peers;
    if (peers.count(id)) return;
    Peer& p = peers[id];
    p.id = id;
    p.connectedAt = now;
    p.refilledAt = now;
    p.tokens = settings_.messageBurst;
    p.joinTokens = settings_.joinBurst;
    p.joinsRefilledAt = now;
    if (static_cast<int>(peers.size()) > settings_.maxPeers) return impl_->Refuse(p, NetCause::ServerFull);
    impl_->awaitingHello.push_back(id);
}

void RoomServer::OnReceive(PeerId id, NetChannel channel, std::span<const uint8_t> packet, double now) {
    auto it = impl_->peers.find(id);
    if (it == impl_->peers.end()) return;
    Peer& p = it->second;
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
    ++stats_.received;
    std::vector<uint8_t> bytes(packet.begin(), packet.end());
    impl_->Handle(p, msg, bytes);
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
    if (it == impl_->peers.end()) return;
    if (it->second.state == PeerState::InRoom) impl_->LeaveRoom(it->second);
    impl_->peers.erase(it);
}

void RoomServer::Tick(double now) {
    impl_->now = now;
    impl_->MaybeRenew();
    auto& queue = impl_->awaitingHello;
    while (!queue.empty()) {
        auto it = impl_->peers.find(queue.front());
        if (it == impl_->peers.end() || it->second.state != PeerState::AwaitHello) {
            queue.pop_front();
            continue;
        }
        if (now - it->second.connectedAt <= settings_.helloTimeout) break;
        queue.pop_front();
        ++stats_.refused;
        impl_->Count(Refusal::HelloTimeout);
        impl_->DropPeer(it->first, NetCause::Timeout);
    }
}

size_t RoomServer::peerCount() const { return impl_->peers.size(); }
size_t RoomServer::roomCount() const { return impl_->rooms.size(); }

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
        info.objects = r.objects.size();
        info.bufferedCalls = r.buffered.size();
        out.push_back(std::move(info));
    }
    return out;
}

}  // namespace sc

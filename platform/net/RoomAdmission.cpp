// Admission and limits: a Hello's checks in a fixed cheap order before the peer is given
// anything, the per-peer message and room-entry rates, malformed traffic, and every refusal
// counted by its cause; then matchmaking: a random join, a new room, and seats reserved
// through a directory (taken here, or the peer redirected to the node holding the room).
#include "platform/core/Log.h"
#include "platform/net/RoomServerImpl.h"

namespace sc {

using namespace proto;
using namespace roomserver;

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
        case Refusal::RejoinRefused: return "rejoin_refused";
        case Refusal::Count: break;
    }
    return "unknown";
}

Refusal roomserver::RefusalOf(NetCause cause) {
    switch (cause) {
        case NetCause::InvalidApplicationId: return Refusal::InvalidApplicationId;
        case NetCause::InvalidRegion: return Refusal::InvalidRegion;
        case NetCause::InvalidVersion: return Refusal::InvalidVersion;
        case NetCause::ServerFull: return Refusal::ServerFull;
        case NetCause::Timeout: return Refusal::HelloTimeout;
        default: return Refusal::ProtocolMismatch;
    }
}

void RoomServer::Impl::Refuse(Peer& p, NetCause cause) {
    ++stats().refused;
    Count(RefusalOf(cause));
    Send(p.id, Refused{cause});
    DropPeer(p.id, cause);
}

// Whether the connection may enter a room: entries (each costs the room's snapshot) are
// limited, attempts that find no room are not.
bool RoomServer::Impl::MayEnter(Peer& p) {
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

void RoomServer::Impl::Malformed(Peer& p, const char* what) {
    ++stats().malformed;
    ++p.malformed;
    Warn(p, std::string("malformed message dropped (") + what + ")");
    if (p.malformed > settings().maxMalformed) {
        log.Warning("net server: peer " + std::to_string(p.id) + " dropped: too many malformed messages");
        ++stats().dropped;
        DropPeer(p.id, NetCause::MalformedTraffic);
    }
}

bool RoomServer::Impl::TakeToken(Peer& p, double now) {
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

void RoomServer::Impl::OnHello(Peer& p, Hello& h) {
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

void RoomServer::Impl::JoinRandomRoom(Peer& p) {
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

void RoomServer::Impl::Fail(Peer& p, JoinFailure failure, Refusal why) {
    Count(why);
    Send(p.id, JoinFailed{failure});
}

void RoomServer::Impl::CreateRoom(Peer& p, int maxPeers) {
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
void RoomServer::Impl::Place(Peer& p, const SeatTicket& ticket) {
    if (ticket.node.id == node.id) return ClaimSeat(p, ticket.token);
    ++stats().redirected;
    p.joinTokens -= 1.0f;  // a seat elsewhere is an entry too
    Send(p.id, Redirect{ticket.node.host, static_cast<uint32_t>(ticket.node.port), ticket.token});
}

void RoomServer::Impl::ClaimSeat(Peer& p, uint64_t token) {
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

}  // namespace sc

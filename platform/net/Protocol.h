#pragma once
// The wire protocol: one message per packet, a type byte first. Each message lists its
// fields once in `Serialize`, which reads, writes and measures it (platform/net/Stream.h).
// Fields named `actor` are the sender as stamped by the service: whatever a client puts
// there is overwritten before the message is relayed.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Math.h"
#include "platform/net/NetTypes.h"
#include "platform/net/Stream.h"
#include "platform/scene/Value.h"

namespace sc::proto {

using namespace sc::netlimits;

enum class MsgType : uint8_t {
    // client to service
    Hello = 1,
    JoinRandom,
    CreateRoom,
    LeaveRoom,
    // either way (the service relays these, stamped with the sender)
    SetProperty,
    SetOpen,
    SetNickName,
    Spawn,
    Destroy,
    Rpc,
    Sync,
    // service to client
    Welcome,
    Refused,
    JoinFailed,
    Joined,
    ActorJoined,
    ActorLeft,
    JoinDone,
    RoomLeft,
    // added with rooms spread over several nodes
    ClaimSeat,  ///< client to service: the ticket of a Redirect, shown on the node it names
    Redirect,   ///< service to client: the room is on another node
    // added with held seats (service level 3); a service or client of level 2 never sees them
    KeepAlive,       ///< client to service: still here, sent every kKeepAliveInterval
    SeatToken,       ///< service to client: the secret that takes this seat back after a drop
    Rejoin,          ///< client to service: a seat's secret, shown to take the seat back
    ActorAway,       ///< service to client: an actor's connection is gone, its seat is held
    ActorBack,       ///< service to client: the actor has taken its held seat again
    RejoinRedirect,  ///< service to client: the seat's room is on another node; rejoin there
    Last = RejoinRedirect,
};
const char* ToString(MsgType type);

/// Where the service sends a relayed call (the sender's own share of ToAll and ToHost runs
/// on the sender and never travels).
enum class RpcRoute : uint8_t { Others = 0, Host = 1, All = 2 };

/// RejoinRefused is only ever sent to a client that asked to rejoin (level 3).
enum class JoinFailure : uint8_t {
    NoOpenRoom = 0,
    AlreadyInRoom = 1,
    NotConnected = 2,
    TooManyRooms = 3,
    RejoinRefused = 4,
};

template <class S>
bool SerializeActor(S& s, int& actor) { return wire::SerializeInt(s, actor, 0, kMaxActorNumber); }
template <class S>
bool SerializeViewId(S& s, uint32_t& id) { return wire::SerializeUInt(s, id, 1, 0xFFFFFFFFu); }
/// A seat ticket: 64 bits as two words, never 0.
template <class S>
bool SerializeToken(S& s, uint64_t& token) {
    uint32_t hi = static_cast<uint32_t>(token >> 32), lo = static_cast<uint32_t>(token);
    if (!wire::SerializeUInt(s, hi, 0, 0xFFFFFFFFu) || !wire::SerializeUInt(s, lo, 0, 0xFFFFFFFFu)) return false;
    if constexpr (S::kReading) token = (uint64_t(hi) << 32) | lo;
    return token != 0;
}
/// A held seat's secret: 128 bits as four words. All zero is no secret.
template <class S>
bool SerializeSecret(S& s, SeatSecret& secret) {
    bool any = false;
    for (int w = 0; w < 4; ++w) {
        uint32_t word = 0;
        if constexpr (!S::kReading)
            for (int b = 0; b < 4; ++b) word |= uint32_t(secret.bytes[size_t(w * 4 + b)]) << (8 * b);
        if (!wire::SerializeUInt(s, word, 0, 0xFFFFFFFFu)) return false;
        if constexpr (S::kReading)
            for (int b = 0; b < 4; ++b) secret.bytes[size_t(w * 4 + b)] = static_cast<uint8_t>(word >> (8 * b));
        any |= word != 0;
    }
    return any;
}
using wire::SerializeQuat;
using wire::SerializeVec3;
/// A call argument or property value: a type tag, then the value.
template <class S>
bool SerializeValue(S& s, Value& v) {
    ValueType t = TypeOf(v);
    if (!wire::SerializeEnum(s, t, ValueType::Vec3)) return false;
    if constexpr (S::kReading) {
        switch (t) {
            case ValueType::Int: v = 0; break;
            case ValueType::Float: v = 0.0f; break;
            case ValueType::String: v = std::string(); break;
            case ValueType::Vec3: v = Vec3(); break;
        }
    }
    switch (t) {
        case ValueType::Int: return wire::SerializeInt(s, std::get<int>(v), INT32_MIN, INT32_MAX);
        case ValueType::Float: return wire::SerializeFloat(s, std::get<float>(v), -3.0e38f, 3.0e38f);
        case ValueType::String: return wire::SerializeString(s, std::get<std::string>(v), kMaxStringLength);
        case ValueType::Vec3: return SerializeVec3(s, std::get<Vec3>(v), kMaxCoordinate);
    }
    return false;
}

struct Hello {
    static constexpr MsgType kType = MsgType::Hello;
    uint32_t protocol = kProtocolVersion;
    std::string applicationId, region, version, nickName;
    template <class S> bool Serialize(S& s) {
        return wire::SerializeUInt(s, protocol, 0, 0xFFFF) &&
               wire::SerializeString(s, applicationId, kMaxAppIdLength) &&
               wire::SerializeString(s, region, kMaxRegionLength) &&
               wire::SerializeString(s, version, kMaxVersionLength) &&
               wire::SerializeString(s, nickName, kMaxNickNameLength);
    }
};

struct JoinRandom {
    static constexpr MsgType kType = MsgType::JoinRandom;
    template <class S> bool Serialize(S&) { return true; }
};

struct CreateRoom {
    static constexpr MsgType kType = MsgType::CreateRoom;
    int maxPeers = kMaxRoomPeers;
    template <class S> bool Serialize(S& s) { return wire::SerializeInt(s, maxPeers, 1, kMaxRoomPeers); }
};

struct LeaveRoom {
    static constexpr MsgType kType = MsgType::LeaveRoom;
    template <class S> bool Serialize(S&) { return true; }
};

struct SetProperty {
    static constexpr MsgType kType = MsgType::SetProperty;
    int actor = 0;
    std::string key;
    Value value;
    template <class S> bool Serialize(S& s) {
        return SerializeActor(s, actor) && wire::SerializeString(s, key, kMaxPropertyKeyLength) &&
               !key.empty() && SerializeValue(s, value);
    }
};

struct SetOpen {
    static constexpr MsgType kType = MsgType::SetOpen;
    int actor = 0;
    bool open = true;
    template <class S> bool Serialize(S& s) { return SerializeActor(s, actor) && wire::SerializeBool(s, open); }
};

struct SetNickName {
    static constexpr MsgType kType = MsgType::SetNickName;
    int actor = 0;
    std::string nickName;
    template <class S> bool Serialize(S& s) {
        return SerializeActor(s, actor) && wire::SerializeString(s, nickName, kMaxNickNameLength);
    }
};

struct Spawn {
    static constexpr MsgType kType = MsgType::Spawn;
    int actor = 0;       ///< the creator
    uint32_t viewId = 0; ///< the root's id; further NetViews of the template take the next ids
    int viewCount = 1;
    std::string path;
    Vec3 position;
    Quat rotation;
    int group = 0;
    bool roomObject = false;  ///< owned by the room (and so by its host), kept when the creator leaves
    template <class S> bool Serialize(S& s) {
        return SerializeActor(s, actor) && SerializeViewId(s, viewId) &&
               wire::SerializeInt(s, viewCount, 1, kMaxViewsPerSpawn) &&
               wire::SerializeString(s, path, kMaxPathLength) && !path.empty() &&
               SerializeVec3(s, position, kMaxCoordinate) && SerializeQuat(s, rotation) &&
               wire::SerializeInt(s, group, 0, kMaxInterestGroup) && wire::SerializeBool(s, roomObject);
    }
};

struct Destroy {
    static constexpr MsgType kType = MsgType::Destroy;
    int actor = 0;
    uint32_t viewId = 0;
    template <class S> bool Serialize(S& s) { return SerializeActor(s, actor) && SerializeViewId(s, viewId); }
};

struct Rpc {
    static constexpr MsgType kType = MsgType::Rpc;
    int actor = 0;
    uint32_t viewId = 0;
    RpcRoute route = RpcRoute::Others;
    bool buffered = false;
    std::string method;
    Args args;
    template <class S> bool Serialize(S& s) {
        if (!SerializeActor(s, actor) || !SerializeViewId(s, viewId) ||
            !wire::SerializeEnum(s, route, RpcRoute::All) || !wire::SerializeBool(s, buffered) ||
            !wire::SerializeString(s, method, kMaxMethodLength) || method.empty())
            return false;
        if (route == RpcRoute::Host && buffered) return false;  // not a mode
        uint32_t n = static_cast<uint32_t>(args.size());
        if (!wire::SerializeUInt(s, n, 0, kMaxArgs)) return false;
        if constexpr (S::kReading) args.resize(n);
        for (auto& a : args)
            if (!SerializeValue(s, a)) return false;
        return true;
    }
};

struct SyncEntry {
    uint32_t viewId = 0;
    uint32_t seq = 0;  ///< 16-bit, wraps; newer wins
    std::vector<uint8_t> payload;
    template <class S> bool Serialize(S& s) {
        return SerializeViewId(s, viewId) && wire::SerializeUInt(s, seq, 0, 0xFFFF) &&
               wire::SerializeBytes(s, payload, kMaxSyncPayload);
    }
};

struct Sync {
    static constexpr MsgType kType = MsgType::Sync;
    int actor = 0;
    std::vector<SyncEntry> entries;
    template <class S> bool Serialize(S& s) {
        uint32_t n = static_cast<uint32_t>(entries.size());
        if (!SerializeActor(s, actor) || !wire::SerializeUInt(s, n, 1, kMaxSyncEntries)) return false;
        if constexpr (S::kReading) entries.resize(n);
        for (auto& e : entries)
            if (!e.Serialize(s)) return false;
        return true;
    }
};

/// `protocol`: the service's level (kServiceLevel); a client speaks what both know.
struct Welcome {
    static constexpr MsgType kType = MsgType::Welcome;
    uint32_t protocol = kServiceLevel;
    template <class S> bool Serialize(S& s) { return wire::SerializeUInt(s, protocol, 0, 0xFFFF); }
};

struct Refused {
    static constexpr MsgType kType = MsgType::Refused;
    NetCause cause = NetCause::None;
    template <class S> bool Serialize(S& s) { return wire::SerializeEnum(s, cause, NetCause::NoEndpoint); }
};

struct JoinFailed {
    static constexpr MsgType kType = MsgType::JoinFailed;
    JoinFailure reason = JoinFailure::NoOpenRoom;
    template <class S> bool Serialize(S& s) { return wire::SerializeEnum(s, reason, JoinFailure::RejoinRefused); }
};

/// Opens a room snapshot: ActorJoined (snapshot) for each other actor, SetProperty for each
/// property, Destroy for each scene object already gone, Spawn for each live object,
/// buffered Rpcs in their order, then JoinDone.
struct Joined {
    static constexpr MsgType kType = MsgType::Joined;
    uint32_t roomId = 0;
    int actor = 0;  ///< the joiner's own actor number
    int hostActor = 0;
    int maxPeers = kMaxRoomPeers;
    bool open = true;
    template <class S> bool Serialize(S& s) {
        return wire::SerializeUInt(s, roomId, 0, 0xFFFFFFFFu) && wire::SerializeInt(s, actor, 1, kMaxActorNumber) &&
               wire::SerializeInt(s, hostActor, 1, kMaxActorNumber) &&
               wire::SerializeInt(s, maxPeers, 1, kMaxRoomPeers) && wire::SerializeBool(s, open);
    }
};

struct ActorJoined {
    static constexpr MsgType kType = MsgType::ActorJoined;
    int actor = 0;
    std::string nickName;
    bool snapshot = false;  ///< already in the room when the receiver joined
    template <class S> bool Serialize(S& s) {
        return wire::SerializeInt(s, actor, 1, kMaxActorNumber) &&
               wire::SerializeString(s, nickName, kMaxNickNameLength) && wire::SerializeBool(s, snapshot);
    }
};

struct ActorLeft {
    static constexpr MsgType kType = MsgType::ActorLeft;
    int actor = 0;
    int hostActor = 0;  ///< the host after the departure (changed if the host left)
    template <class S> bool Serialize(S& s) {
        return wire::SerializeInt(s, actor, 1, kMaxActorNumber) && wire::SerializeInt(s, hostActor, 1, kMaxActorNumber);
    }
};

struct JoinDone {
    static constexpr MsgType kType = MsgType::JoinDone;
    template <class S> bool Serialize(S&) { return true; }
};

struct RoomLeft {
    static constexpr MsgType kType = MsgType::RoomLeft;
    template <class S> bool Serialize(S&) { return true; }
};

/// A seat reserved for the client on another node: connect there (an empty host: the
/// address already in use), say Hello, then show the token with ClaimSeat.
struct Redirect {
    static constexpr MsgType kType = MsgType::Redirect;
    std::string host;
    uint32_t port = 0;
    uint64_t token = 0;
    template <class S> bool Serialize(S& s) {
        return wire::SerializeString(s, host, kMaxHostLength) && wire::SerializeUInt(s, port, 1, 0xFFFF) &&
               SerializeToken(s, token);
    }
};

struct ClaimSeat {
    static constexpr MsgType kType = MsgType::ClaimSeat;
    uint64_t token = 0;
    template <class S> bool Serialize(S& s) { return SerializeToken(s, token); }
};

struct KeepAlive {
    static constexpr MsgType kType = MsgType::KeepAlive;
    template <class S> bool Serialize(S&) { return true; }
};

/// Sent after JoinDone to a client of level 3, and again after each rejoin (a secret is
/// good once). `grace`: seconds the seat is held after the connection is gone.
struct SeatToken {
    static constexpr MsgType kType = MsgType::SeatToken;
    uint32_t roomId = 0;
    int actor = 0;
    SeatSecret secret;
    float grace = 0;
    template <class S> bool Serialize(S& s) {
        return wire::SerializeUInt(s, roomId, 1, 0xFFFFFFFFu) && wire::SerializeInt(s, actor, 1, kMaxActorNumber) &&
               SerializeSecret(s, secret) && wire::SerializeFloat(s, grace, 0, 86400);
    }
};

/// Answered like a join (Joined, the snapshot, JoinDone, a new SeatToken) or JoinFailed
/// with RejoinRefused.
struct Rejoin {
    static constexpr MsgType kType = MsgType::Rejoin;
    uint32_t roomId = 0;
    int actor = 0;
    SeatSecret secret;
    template <class S> bool Serialize(S& s) {
        return wire::SerializeUInt(s, roomId, 1, 0xFFFFFFFFu) && wire::SerializeInt(s, actor, 1, kMaxActorNumber) &&
               SerializeSecret(s, secret);
    }
};

/// Also in a snapshot, after the ActorJoined of each held seat.
struct ActorAway {
    static constexpr MsgType kType = MsgType::ActorAway;
    int actor = 0;
    int hostActor = 0;  ///< the host after the drop (changed if the host dropped)
    template <class S> bool Serialize(S& s) {
        return wire::SerializeInt(s, actor, 1, kMaxActorNumber) && wire::SerializeInt(s, hostActor, 1, kMaxActorNumber);
    }
};

struct ActorBack {
    static constexpr MsgType kType = MsgType::ActorBack;
    int actor = 0;
    template <class S> bool Serialize(S& s) { return wire::SerializeInt(s, actor, 1, kMaxActorNumber); }
};

/// Connect there (an empty host: the address in use), say Hello, then send the Rejoin again.
struct RejoinRedirect {
    static constexpr MsgType kType = MsgType::RejoinRedirect;
    std::string host;
    uint32_t port = 0;
    template <class S> bool Serialize(S& s) {
        return wire::SerializeString(s, host, kMaxHostLength) && wire::SerializeUInt(s, port, 1, 0xFFFF);
    }
};

using Message = std::variant<Hello, JoinRandom, CreateRoom, LeaveRoom, SetProperty, SetOpen, SetNickName, Spawn,
                             Destroy, Rpc, Sync, Welcome, Refused, JoinFailed, Joined, ActorJoined, ActorLeft,
                             JoinDone, RoomLeft, ClaimSeat, Redirect, KeepAlive, SeatToken, Rejoin, ActorAway,
                             ActorBack, RejoinRedirect>;

MsgType TypeOf(const Message& m);
/// True for messages a client may send to the service.
bool IsClientMessage(MsgType type);

/// Appends the message to `out`. False (out unchanged) when a field is out of range or the
/// message exceeds kMaxPacketBytes: a caller's bug, never the wire's.
bool Encode(const Message& message, std::vector<uint8_t>& out);
/// Size Encode would produce (0 when it would fail).
size_t Measure(const Message& message);
/// Overwrites the sender field of an encoded SetProperty, SetOpen, SetNickName, Spawn,
/// Destroy, Rpc or Sync (each starts with it), so that the service relays a checked
/// packet without encoding it again. False for any other message.
bool StampActor(std::vector<uint8_t>& packet, int actor);
/// Decodes one packet. False on an unknown type, a field out of range, a short packet or
/// trailing bytes; `out` is then unspecified.
bool Decode(std::span<const uint8_t> packet, Message& out);

}  // namespace sc::proto

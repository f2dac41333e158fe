/*
 * Turns messages into packets and back: one type byte, then the fields as the message's own
 * Serialize lays them out. Encode, Measure and Decode share a single field walk and differ only in
 * the stream they pass to it, so a message's written, measured and read forms stay in step.
 * StampActor bypasses that walk and patches bytes in an already encoded packet, so it depends on
 * the field layout directly. Nothing here keeps state between calls; the seat secret generator and
 * the enum names are independent helpers.
 */
#include "platform/net/Protocol.h"

#include <sys/random.h>

#include <utility>

namespace sc {

SeatSecret NewSeatSecret() {
    // getentropy: the system's generator on Linux and in the browser alike (at most 256
    // bytes a call, far more than a secret).
    SeatSecret s;
    // getentropy fails on requests above 256 bytes, so a larger secret stops the build instead of
    // failing on each call.
    static_assert(sizeof s.bytes <= 256);
    if (getentropy(s.bytes.data(), s.bytes.size()) != 0) return SeatSecret{};
    return s;
}

const char* ToString(RpcTarget target) {
    switch (target) {
        case RpcTarget::ToAll: return "ToAll";
        case RpcTarget::ToOthers: return "ToOthers";
        case RpcTarget::ToHost: return "ToHost";
        case RpcTarget::ToAllBuffered: return "ToAllBuffered";
        case RpcTarget::ToOthersBuffered: return "ToOthersBuffered";
        case RpcTarget::ToAllViaServer: return "ToAllViaServer";
        case RpcTarget::ToAllBufferedViaServer: return "ToAllBufferedViaServer";
    }
    return "?";
}

const char* ToString(NetCause cause) {
    switch (cause) {
        case NetCause::None: return "None";
        case NetCause::ConnectFailed: return "ConnectFailed";
        case NetCause::Timeout: return "Timeout";
        case NetCause::InvalidApplicationId: return "InvalidApplicationId";
        case NetCause::InvalidRegion: return "InvalidRegion";
        case NetCause::InvalidVersion: return "InvalidVersion";
        case NetCause::ProtocolMismatch: return "ProtocolMismatch";
        case NetCause::ServerFull: return "ServerFull";
        case NetCause::DisconnectByClient: return "DisconnectByClient";
        case NetCause::DisconnectByServer: return "DisconnectByServer";
        case NetCause::MalformedTraffic: return "MalformedTraffic";
        case NetCause::Flooding: return "Flooding";
        case NetCause::NoEndpoint: return "NoEndpoint";
    }
    return "?";
}

namespace proto {

const char* ToString(MsgType type) {
    switch (type) {
        case MsgType::Hello: return "Hello";
        case MsgType::JoinRandom: return "JoinRandom";
        case MsgType::CreateRoom: return "CreateRoom";
        case MsgType::LeaveRoom: return "LeaveRoom";
        case MsgType::SetProperty: return "SetProperty";
        case MsgType::SetOpen: return "SetOpen";
        case MsgType::SetNickName: return "SetNickName";
        case MsgType::Spawn: return "Spawn";
        case MsgType::Destroy: return "Destroy";
        case MsgType::Rpc: return "Rpc";
        case MsgType::Sync: return "Sync";
        case MsgType::Welcome: return "Welcome";
        case MsgType::Refused: return "Refused";
        case MsgType::JoinFailed: return "JoinFailed";
        case MsgType::Joined: return "Joined";
        case MsgType::ActorJoined: return "ActorJoined";
        case MsgType::ActorLeft: return "ActorLeft";
        case MsgType::JoinDone: return "JoinDone";
        case MsgType::RoomLeft: return "RoomLeft";
        case MsgType::ClaimSeat: return "ClaimSeat";
        case MsgType::Redirect: return "Redirect";
        case MsgType::KeepAlive: return "KeepAlive";
        case MsgType::SeatToken: return "SeatToken";
        case MsgType::Rejoin: return "Rejoin";
        case MsgType::ActorAway: return "ActorAway";
        case MsgType::ActorBack: return "ActorBack";
        case MsgType::RejoinRedirect: return "RejoinRedirect";
    }
    // Reached by values outside the enum, which can exist because a MsgType may be cast from any
    // packet byte.
    return "?";
}

MsgType TypeOf(const Message& m) {
    // The type is read from the alternative the variant holds; decay_t strips the const reference
    // so that kType can be named.
    return std::visit([](const auto& msg) { return std::decay_t<decltype(msg)>::kType; }, m);
}

bool IsClientMessage(MsgType type) {
    // Relies on the enum's order: Hello to Sync are 1 to 11. The later client messages (20, 22 and
    // 24) sit between service ones, so each is named singly.
    return (type >= MsgType::Hello && type <= MsgType::Sync) || type == MsgType::ClaimSeat ||
           type == MsgType::KeepAlive || type == MsgType::Rejoin;
}

namespace {

template <class S>
bool SerializeMessage(S& s, Message& m) {
    return std::visit([&s](auto& msg) { return msg.Serialize(s); }, m);
}

// Default-constructs the alternative whose kType is `type`; false for an unknown type.
template <size_t I = 0>
bool Emplace(MsgType type, Message& out) {
    // Ends the compile-time recursion once each alternative has been tried.
    if constexpr (I == std::variant_size_v<Message>) {
        return false;
    } else {
        using T = std::variant_alternative_t<I, Message>;
        // Matches on kType, not position, so the variant's order need not follow the enum. Byte 5
        // fails at indexes 0 to 3 and matches SetProperty at index 4.
        if (T::kType == type) {
            // Replaces whatever a reused `out` held, so reading starts from the field defaults.
            out.emplace<I>();
            return true;
        }
        return Emplace<I + 1>(type, out);
    }
}

}  // namespace

bool Encode(const Message& message, std::vector<uint8_t>& out) {
    const size_t start = out.size();
    wire::WriteStream s(out);
    uint8_t type = static_cast<uint8_t>(TypeOf(message));
    // Serialize takes its fields by reference for reading; a write leaves them untouched.
    bool ok = s.Raw(&type, 1) && SerializeMessage(s, const_cast<Message&>(message));
    // Only the bytes added here count against the limit, since `out` may already hold other data.
    if (!ok || out.size() - start > kMaxPacketBytes) {
        // A failing field can leave earlier ones written; cutting back to `start` removes them.
        out.resize(start);
        return false;
    }
    return true;
}

size_t Measure(const Message& message) {
    wire::MeasureStream s;
    // The value is irrelevant, only its one byte is counted. A successful size is therefore at
    // least 1, which leaves 0 free to mean failure.
    uint8_t type = 0;
    if (!s.Raw(&type, 1) || !SerializeMessage(s, const_cast<Message&>(message))) return 0;
    return s.bytes() > kMaxPacketBytes ? 0 : s.bytes();
}

bool StampActor(std::vector<uint8_t>& packet, int actor) {
    if (packet.empty() || actor < 0 || actor > kMaxActorNumber) return false;
    const auto type = static_cast<MsgType>(packet[0]);
    // These types are contiguous in the enum (5 to 11) and serialize the actor first, which fixes
    // its place right after the type byte.
    if (type < MsgType::SetProperty || type > MsgType::Sync) return false;
    constexpr size_t width = wire::WidthOf(kMaxActorNumber);
    // The two stores below are written by hand for a two-byte field; a limit that changes the
    // width must break the build here.
    static_assert(width == 2);
    if (packet.size() < 1 + width) return false;
    // Low byte first, matching the stream's layout: actor 300 (0x012C) becomes 0x2C, then 0x01.
    packet[1] = static_cast<uint8_t>(actor);
    packet[2] = static_cast<uint8_t>(actor >> 8);
    return true;
}

bool Decode(std::span<const uint8_t> packet, Message& out) {
    if (packet.empty() || packet.size() > kMaxPacketBytes) return false;
    wire::ReadStream s(packet);
    uint8_t type = 0;
    if (!s.Raw(&type, 1)) return false;
    // Must come before the fields are read, because the visit picks Serialize by the alternative
    // held.
    if (!Emplace(static_cast<MsgType>(type), out)) return false;
    return SerializeMessage(s, out) && s.remaining() == 0;
}

}  // namespace proto
}  // namespace sc

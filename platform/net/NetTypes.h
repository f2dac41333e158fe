#pragma once
// Vocabulary shared by the client, the room logic and the transports.
#include <array>
#include <cstdint>
#include <string>

namespace sc {

/// The secret of a held seat: 128 random bits from the system's own source. Compared in
/// constant time (SameSecret), never logged.
struct SeatSecret {
    std::array<uint8_t, 16> bytes{};
    bool empty() const {
        uint8_t any = 0;
        for (uint8_t b : bytes) any |= b;
        return any == 0;
    }
};
/// Equal secrets, in a time that does not depend on where they differ.
inline bool SameSecret(const SeatSecret& a, const SeatSecret& b) {
    uint8_t diff = 0;
    for (size_t i = 0; i < a.bytes.size(); ++i) diff |= static_cast<uint8_t>(a.bytes[i] ^ b.bytes[i]);
    return diff == 0;
}
/// A fresh secret from the system's generator (getentropy); empty (all zero) only when the
/// system has none to give.
SeatSecret NewSeatSecret();

/// Addressing modes of a remote call.
enum class RpcTarget : uint8_t {
    ToAll,                   ///< every peer; the sender runs it at once, before sending
    ToOthers,                ///< every peer but the sender
    ToHost,                  ///< the host only; the host runs its own at once
    ToAllBuffered,           ///< as ToAll, kept for peers that join later
    ToOthersBuffered,        ///< as ToOthers, kept for peers that join later
    ToAllViaServer,          ///< every peer, the sender included, in the order the service relays
    ToAllBufferedViaServer,  ///< as ToAllViaServer, kept for peers that join later
};
const char* ToString(RpcTarget target);

/// Why a connection failed or ended. ToString gives the name the game logs.
enum class NetCause : uint8_t {
    None = 0,
    ConnectFailed,         ///< no answer from the endpoint
    Timeout,               ///< the connection went silent
    InvalidApplicationId,  ///< the service does not know the application id
    InvalidRegion,
    InvalidVersion,        ///< empty or oversized version string
    ProtocolMismatch,      ///< client and service speak different protocol versions
    ServerFull,
    DisconnectByClient,    ///< Disconnect() was called
    DisconnectByServer,    ///< the service shut down or dropped the peer
    MalformedTraffic,      ///< the peer sent too many malformed messages
    Flooding,              ///< the peer kept exceeding its message rate
    NoEndpoint,            ///< the configuration has no endpoint for the region
};
const char* ToString(NetCause cause);

/// What a client needs to reach the service: the application id (from configuration) and
/// the region ("asia", "us", "eu"). The endpoint of the region comes from configuration
/// unless `host`/`port` override it.
struct ConnectionSettings {
    std::string applicationId;
    std::string region = "eu";
    std::string host;  ///< empty: net.regions.<region>.host
    int port = 0;      ///< 0: net.regions.<region>.port
};

/// Transport channels. Reliable ordered for everything but state sync, which rides an
/// unreliable sequenced channel so that a lost or late update never stalls a call.
enum class NetChannel : uint8_t { Reliable = 0, Sync = 1 };
inline constexpr int kNetChannelCount = 2;

/// Bounds of everything that crosses the wire. The decoder refuses anything outside them.
namespace netlimits {
inline constexpr uint32_t kProtocolVersion = 2;  ///< 2: redirects to the node holding the room
/// What the service can do beyond kProtocolVersion, said in its Welcome: 3 adds keep-alives,
/// held seats and rejoin. A client of level 2 says Hello the same way and never sees them.
inline constexpr uint32_t kServiceLevel = 3;
/// A client of level 3 sends a KeepAlive this often (seconds) while connected.
inline constexpr double kKeepAliveInterval = 0.5;
inline constexpr uint32_t kProtocolMagic = 0x53434E31;  // "SCN1": first word of a connect
inline constexpr size_t kMaxPacketBytes = 1200;
inline constexpr size_t kMaxAppIdLength = 64;
inline constexpr size_t kMaxRegionLength = 16;
inline constexpr size_t kMaxHostLength = 64;  ///< a node's address in a redirect
inline constexpr size_t kMaxVersionLength = 64;
inline constexpr size_t kMaxNickNameLength = 32;
inline constexpr size_t kMaxMethodLength = 64;
inline constexpr size_t kMaxPathLength = 128;
inline constexpr size_t kMaxPropertyKeyLength = 32;
inline constexpr size_t kMaxStringLength = 256;  ///< string arguments and property values
inline constexpr size_t kMaxArgs = 8;
inline constexpr size_t kMaxSyncPayload = 256;   ///< one object's synced state
inline constexpr size_t kMaxSyncEntries = 32;    ///< objects per sync message
inline constexpr int kMaxViewsPerSpawn = 16;     ///< NetViews in one spawned template
inline constexpr int kMaxRoomPeers = 4;
inline constexpr int kMaxRoomProperties = 32;
inline constexpr int kMaxInterestGroup = 255;
inline constexpr float kMaxCoordinate = 1.0e5f;  ///< |x|, |y|, |z| of positions on the wire

// View ids: [1, kSceneViewEnd) for objects present in a scene when it loads (numbered in
// creation order, the same on every peer): those below kSceneRemovableBegin may never be
// destroyed over the network, those from it up are the ones the scene declares removable
// by the host (NetView::removableByHost), so the service can tell them apart by id alone;
// actor n owns [n << kActorViewShift, (n + 1) <<
// kActorViewShift) for what it spawns, room objects included, so ids never collide and
// never change on host hand-over.
inline constexpr int kActorViewShift = 20;
inline constexpr uint32_t kSceneViewEnd = 1u << kActorViewShift;
inline constexpr uint32_t kSceneRemovableBegin = kSceneViewEnd / 2;
inline constexpr int kMaxActorNumber = (1 << (32 - kActorViewShift)) - 1;
}  // namespace netlimits

inline int ActorOfViewId(uint32_t viewId) { return static_cast<int>(viewId >> netlimits::kActorViewShift); }
/// A scene object that no peer may destroy over the network.
inline bool IsFixedSceneView(uint32_t viewId) { return viewId < netlimits::kSceneRemovableBegin; }

}  // namespace sc

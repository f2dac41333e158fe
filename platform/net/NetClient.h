#pragma once
// The device's room-service client: connection, matchmaking, room state, networked spawn
// and destroy, remote calls and state sync. Found with runtime.GetService<NetClient>().
//
// Three ways to run it, one behaviour:
//   - offline mode (SetOfflineMode(true)): a local one-peer room, no traffic at all;
//   - through an in-process NetHub (tests, bots): NetClient(runtime, hub);
//   - over ENet to the endpoint of the chosen region: NetClient(runtime). Endpoints come
//     from configuration (net.regions.<region>.host/port). When the endpoint is this
//     machine and net.embeddedServer.enabled is true (the default), the client starts the
//     room service inside the game, pumped from this service's BeginFrame and EndFrame,
//     unless another program already serves that port.
//
// Events reach NetCallbacks in BeginFrame. Messages received are applied in BeginFrame in
// the order the service sent them; what the game sends leaves in EndFrame.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/Service.h"
#include "platform/core/Math.h"
#include "platform/net/NetTypes.h"
#include "platform/scene/Value.h"

namespace sc {

class ClientTransport;
class GameObject;
class NetCallbacks;
class NetHub;
class NetView;
class Runtime;
class Scene;

class Config;

/// What takes a held seat back after the connection was lost (a service of level 3 gives
/// one at each join): the room, the seat's actor and its one-time secret. The secret is
/// never logged; keep it only where the device keeps its own data.
struct RejoinTicket {
    uint32_t room = 0;
    int actor = 0;
    SeatSecret secret;
    double grace = 0;  ///< seconds the service holds the seat once the connection is gone
};

/// The configured defaults: application id net.applications.<net.defaultApplication>,
/// region net.defaultRegion (else "eu"). The game overrides both as it chooses.
ConnectionSettings DefaultConnectionSettings(const Config& config);

class NetClient : public Service {
public:
    /// Online over ENet, configured from runtime.config().
    explicit NetClient(Runtime& runtime);
    /// Online through an in-process hub, which must outlive the client's connection.
    NetClient(Runtime& runtime, NetHub& hub);
    /// Online through a transport of the caller's (platform/net/Transport.h): replays,
    /// fault injection. The client owns it; ConnectWithVersion connects it once.
    NetClient(Runtime& runtime, std::unique_ptr<ClientTransport> transport);
    ~NetClient() override;
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    // ---- connection ----
    /// Connected to the service and admitted (always true in offline mode).
    bool IsConnected() const;
    /// In a room (from the moment the service placed the peer in it).
    bool InRoom() const;
    /// The local peer is the room's host. False outside a room.
    bool IsHost() const;
    bool IsOfflineMode() const;
    /// On: any online connection is closed, IsConnected turns true at once and
    /// OnServiceConnected follows; JoinRandomRoom or CreateRoom then opens a local room of
    /// one peer, who is its host. Off: leaves the local room and disconnects, silently.
    void SetOfflineMode(bool on);
    /// Whether OnRoomListJoined follows OnServiceConnected (default on).
    void SetAutoJoinLobby(bool on);
    /// Connects to the region's endpoint, admitted under the application id and the
    /// version string (only peers with equal id, region and version meet). False when not
    /// disconnected or in offline mode; other failures arrive as OnConnectFailed.
    bool ConnectWithVersion(const ConnectionSettings& settings, std::string version);
    /// Leaves any room and closes the connection (offline mode included). OnDisconnected
    /// follows if there was a connection; calling it while disconnected does nothing.
    void Disconnect();

    // ---- matchmaking ----
    /// Joins an open room with a free place in the partition; OnRoomJoined or
    /// OnRandomJoinFailed follows. False when not connected or already in or joining a room.
    bool JoinRandomRoom();
    /// Takes back a seat the service holds after a drop (connected, in no room): the room's
    /// snapshot follows with this peer's own objects in it, and OnRoomJoined. A refusal
    /// (the seat was freed, the secret is used or wrong) leaves the client connected and
    /// sets rejoinRefused(). False when not connected, in or joining a room, or the
    /// service is of level 2.
    bool Rejoin(const RejoinTicket& ticket);
    /// The last Rejoin was refused by the service; cleared by the next join of any kind.
    bool rejoinRefused() const;
    /// The ticket of the seat held in the current room (given after each join and rejoin);
    /// empty outside a room or on a service that holds no seats. Kept after a lost
    /// connection, so that the device can come back with it.
    const std::optional<RejoinTicket>& rejoinTicket() const;
    /// Creates a room for at most `maxPeers` (clamped to 1..4) and joins it as host.
    bool CreateRoom(int maxPeers);
    bool LeaveRoom();
    int RoomPlayerCount() const;
    int RoomMaxPeers() const;
    /// The transport's measured round trip to the service in milliseconds; -1 when none
    /// (offline, in-process, not connected).
    float RoundTripMs() const;
    bool IsRoomOpen() const;
    /// Host only: an open room takes joiners, a closed one does not.
    void SetRoomOpen(bool open);
    /// Host only: sets a room property on every peer. Keys of at most 32 bytes, strings of
    /// at most 256; at most 32 properties per room. Refused (logged) outside a room or
    /// from another peer (the service refuses those too).
    void SetRoomProperty(const std::string& key, const Value& value);
    /// The property's value, or std::nullopt when the room has no such property (or there
    /// is no room).
    std::optional<Value> GetRoomProperty(std::string_view key) const;

    // ---- actors ----
    /// The local peer's actor number in the room (1 for the room's first peer); 0 outside.
    int LocalActor() const;
    int HostActor() const;
    /// Actors in the room, lowest first (held seats included).
    std::vector<int> Actors() const;
    /// The actor's connection is gone and the service holds its seat: its objects stay,
    /// standing still, until it comes back or its grace time ends (then OnPeerLeft).
    bool IsAway(int actor) const;
    /// The local nickname, shown to every peer; cut to 32 bytes.
    void SetNickName(std::string name);
    const std::string& NickName() const;
    /// The nickname of an actor in the room ("" when unknown or unset).
    std::string NickNameOf(int actor) const;
    /// The nickname of a view's owner (of the host for room and scene objects).
    std::string OwnerNickName(const NetView& view) const;

    // ---- networked objects ----
    /// Builds the template at `path` (runtime.templates()) here and on every peer, owned by
    /// the local actor and removed everywhere when it leaves. The root gets a NetView if
    /// the template has none; every NetView of the template gets an id. Returns the root,
    /// or nullptr (logged) outside a room or for an unknown path.
    GameObject* NetSpawn(std::string_view path, Vec3 position, Quat rotation, int group = 0);
    /// As NetSpawn, but owned by the room: host only, kept when its creator leaves.
    GameObject* NetSpawnRoomObject(std::string_view path, Vec3 position, Quat rotation, int group = 0);
    /// Removes a networked object here and on every peer. Only the owner may (the host for
    /// room objects and for scene objects marked NetView::removableByHost; no one for other
    /// scene objects); otherwise it is logged and nothing changes (false).
    bool NetDestroy(GameObject& object);
    /// The registered view with this id, or nullptr.
    NetView* FindView(uint32_t viewId) const;

    // ---- events ----
    /// A listener besides the scene's NetCallbacks components; must be removed before it dies.
    void AddListener(NetCallbacks& listener);
    void RemoveListener(NetCallbacks& listener);
    /// The actor whose remote call is running (the local actor for the sender's own share);
    /// 0 outside a handler.
    int rpcSender() const;
    /// The running call was kept by the room and replayed as this peer joined: it was sent
    /// before this peer was there, when its sender's state may have differed.
    bool rpcReplayed() const;
    /// A handler refuses the call it is running for what it carries or for its sender's
    /// state, which the sender rules cannot see: counted in stats().refusedValues, and the
    /// first refusal of each method name in a room is logged with `why`; later ones are
    /// only counted. Outside a handler it does nothing.
    void RefuseRunningCall(std::string_view why);
    /// The networked objects `actor` owns here (their root views), in id order.
    std::vector<NetView*> ObjectsOf(int actor) const;

    // ---- state sync ----
    /// Updates per second sent for each object this peer controls (default: config
    /// net.syncRate, else 15).
    void SetSyncRate(float perSecond);
    float syncRate() const;

    struct Stats {
        uint64_t packetsSent = 0;
        uint64_t packetsReceived = 0;
        uint64_t malformed = 0;      ///< undecodable packets from the service
        uint64_t staleCalls = 0;     ///< calls or syncs for objects not (or no longer) here
        uint64_t unhandledCalls = 0; ///< calls no component of the object handles
        uint64_t malformedSync = 0;  ///< sync sections dropped: cut short, out of range, not finite
        uint64_t refusedCalls = 0;   ///< calls from a sender the handler's RpcSender rule excludes
        uint64_t refusedDestroys = 0;///< destroys of fixed scene objects, or by a peer not entitled
        uint64_t refusedValues = 0;  ///< calls a handler refused (RefuseRunningCall)
        uint64_t refusedSpawns = 0;  ///< spawns of room-only templates by anyone but the host
    };
    const Stats& stats() const;

    // ---- Service ----
    void BeginFrame() override;
    void EndFrame() override;
    void OnSceneLoaded(Scene& scene) override;
    void OnSceneUnloading(Scene& scene) override;

    // ---- used by NetView ----
    void SendRpc(NetView& view, std::string_view method, RpcTarget target, const Args& args);
    bool IsMine(const NetView& view) const;
    void Unregister(NetView& view);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace sc

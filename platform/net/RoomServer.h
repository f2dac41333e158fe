#pragma once
// The room logic: one implementation behind the in-process hub, the embedded server and
// strikecell-server. It knows nothing of sockets: a transport tells it of connections and
// packets and carries out what it asks through RoomServerOutput.
//
// What it guarantees: matchmaking within a partition (application id + region + version
// string); rooms of at most four peers; one host, handed to the lowest remaining actor when
// the host leaves; networked objects with agreed identities, player-owned ones removed when
// their owner leaves and room-owned ones kept; buffered calls kept while their object lives
// and replayed in order to later joiners after the object snapshot; relayed calls in one
// order for every receiver. It trusts nothing: admission in a fixed cheap order, every
// relayed message stamped with its sender, ownership checked on destroy and sync, sizes
// and counts bounded, malformed input dropped and counted, floods limited by a token bucket.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/NetTypes.h"
#include "platform/scene/TypeInfo.h"

namespace sc {

class Config;
class Log;
class HeldRooms;
class RoomDirectory;
struct RoomNode;

/// A transport's name for one connection; never reused by one server.
using PeerId = uint32_t;

struct RoomServerSettings {
    /// Accepted application ids; a Hello with any other is refused (InvalidApplicationId).
    std::vector<std::string> applicationIds;
    std::vector<std::string> regions = {"asia", "us", "eu"};
    int maxPeers = 4096;  ///< connections; more are refused with ServerFull
    int maxRooms = 2048;
    double helloTimeout = 5.0;        ///< seconds a connection may wait before its Hello
    float messagesPerSecond = 200.0f; ///< token bucket: sustained rate per peer
    float messageBurst = 400.0f;      ///< token bucket: capacity
    int maxFloodDrops = 2000;         ///< over-rate messages in a row before the peer is dropped
    int maxMalformed = 16;            ///< malformed messages before the peer is dropped
    /// Per room. Each seat of a room (maxPeers of them) keeps an equal share of the buffered
    /// calls, their bytes and the objects free for itself, counted by who sent or spawned
    /// them, so that one peer cannot use up what the others need; a leaver's buffered calls
    /// go with it.
    int maxBufferedCalls = 1024;
    size_t maxBufferedBytes = 256 * 1024;
    int maxObjectsPerRoom = 2048;
    /// Room entries one connection may make: a burst, refilled at a steady rate. Each entry
    /// queues the room's whole snapshot for the peer.
    float joinBurst = 4.0f;
    float joinsPerSecond = 0.2f;
    /// Bytes the transport may hold for one peer, unsent or unacknowledged; a peer past it
    /// (one that never acknowledges) is dropped instead of growing the server's memory.
    size_t maxPeerBacklogBytes = 1024 * 1024;
    int maxDestroyedSceneViews = 4096;
    /// Seconds a peer that sends keep-alives (service level 3) may stay silent before the
    /// service takes it for gone. ENet's own timeout of a silent peer (its defaults: 32
    /// unanswered resends and at least 5 s, in practice about 9 s on loopback) stays for
    /// peers of level 2.
    double silentPeerTimeout = 3.0;
    /// Seconds the seat of a peer whose connection is gone (not one that left) is held for
    /// it: its body and objects stay, the others see it away, and its seat secret takes the
    /// seat back. 0: seats are freed at once, as for a leaver.
    double seatGrace = 60.0;
    /// Who may send a remote call, by method name, for the rules the service can judge:
    /// Host (the sender must be the room's host) and Owner (the sender must control the
    /// addressed object). Names absent here are relayed from anyone; each receiving client
    /// still checks its own handlers' rules. Filled from configuration
    /// (net.server.rpcSenders: {"MissionFailedRPC": "host", ...}) or with AddSenderRules.
    std::map<std::string, RpcSender, std::less<>> rpcSenders;

    /// Takes the sender rules of a class's remote-call handlers (TypeBuilder::rpc). When
    /// classes share a method name with different rules, the most permissive one is kept,
    /// so the service never refuses a call some handler accepts.
    void AddSenderRules(const TypeInfo& type);

    /// Reads `net.applications.*` (accepted ids) and `net.server.*` limits; absent keys keep
    /// the defaults above. Every limit has a range (rates above 0, bursts of at least one
    /// message, counts of at least one, sizes from one packet to 1 GB): a value outside it,
    /// or not a number of its kind, keeps its default with one error line naming the key.
    /// Unknown sender rules are one warning each and skipped. Lines go to `log`, or to
    /// standard error without one.
    static RoomServerSettings FromConfig(const Config& config, Log* log = nullptr);
};

/// Why a connection, a room entry or a message was turned away: the status line counts
/// each apart, so an operator can tell a partition short of rooms from a client that
/// speaks another protocol.
enum class Refusal : uint8_t {
    ProtocolMismatch,      ///< another protocol version, or anything but Hello first
    InvalidApplicationId,
    InvalidRegion,
    InvalidVersion,
    ServerFull,            ///< no connection left on this host
    HelloTimeout,          ///< connected but never said Hello
    NoOpenRoom,            ///< a random join found no open room with a seat (no room for that code)
    RoomFull,              ///< the seat's room had filled meanwhile
    RoomClosed,            ///< the seat's room had closed meanwhile
    RoomLimit,             ///< no node may hold another room
    TicketRefused,         ///< a seat claim with an unknown, used or expired ticket
    JoinLimited,           ///< the connection enters rooms too often
    RateLimited,           ///< a message over the peer's rate
    Draining,              ///< this node takes no new room or entry
    AlreadyInRoom,
    DirectoryUnavailable,  ///< the room directory's store did not answer
    RejoinRefused,         ///< a rejoin with a secret that holds no seat (wrong, used, expired, another room)
    Count
};
inline constexpr size_t kRefusalCount = static_cast<size_t>(Refusal::Count);
/// The status line's name of a refusal: "room_full", ...
const char* ToString(Refusal refusal);

/// What the room logic asks of its transport.
class RoomServerOutput {
public:
    virtual ~RoomServerOutput() = default;
    virtual void Send(PeerId to, NetChannel channel, std::span<const uint8_t> packet) = 0;
    /// Closes the connection once what was sent to it has gone out. The server forgets the
    /// peer at once and expects no OnDisconnect for it.
    virtual void Drop(PeerId peer, NetCause cause) = 0;
    /// Bytes queued for the peer and not yet acknowledged; 0 when the transport cannot tell.
    virtual size_t Backlog(PeerId) const { return 0; }
};

class RoomServer {
public:
    struct Stats {
        uint64_t received = 0;     ///< packets accepted for processing, keep-alives aside
        uint64_t keepAlives = 0;
        uint64_t relayed = 0;      ///< packets sent, one per receiver
        uint64_t malformed = 0;    ///< undecodable, out of range, or not a client message
        uint64_t rateLimited = 0;  ///< dropped by a token bucket
        uint64_t rejected = 0;     ///< decodable but refused (ownership, bounds, state)
        uint64_t staleViews = 0;   ///< calls or syncs for objects that no longer exist
        uint64_t refused = 0;      ///< connections refused at admission
        uint64_t dropped = 0;      ///< peers dropped for malformed traffic or flooding
        // Causes within `rejected`:
        uint64_t fixedSceneDestroys = 0;  ///< destroys of scene objects no peer may destroy
        uint64_t senderRefused = 0;       ///< calls from a peer the method's rpcSenders rule excludes
        uint64_t redirected = 0;          ///< joins answered with the node that holds the room
        uint64_t ticketsRefused = 0;      ///< seat claims with an unknown, used or expired ticket
        uint64_t bufferShareFull = 0;     ///< buffered calls relayed but not kept: the sender's share is full
        uint64_t objectShareFull = 0;     ///< spawns refused: the spawner's share of objects is full
        uint64_t joinsLimited = 0;        ///< room entries refused: the connection rejoins too often
        uint64_t rejoinsRefused = 0;      ///< rejoins with a secret that holds no seat
        uint64_t seatsHeld = 0;           ///< connections gone from a room whose seat was held
        uint64_t rejoins = 0;             ///< held seats taken back
        uint64_t seatsExpired = 0;        ///< held seats freed at the end of their grace time
        // Refused below the room logic (by the transport):
        uint64_t oversized = 0;   ///< packets over the size limit, dropped
        uint64_t wrongMagic = 0;  ///< connect attempts that do not speak this protocol
        uint64_t backlogDropped = 0;  ///< peers dropped for leaving too much unacknowledged
        uint64_t silentDropped = 0;   ///< peers taken for gone after silentPeerTimeout without a packet
        /// Every refusal by its cause (a message over its rate is counted here and in
        /// rateLimited; a connection refused at admission here and in refused).
        std::array<uint64_t, kRefusalCount> refusals{};
        uint64_t refusalsOf(Refusal r) const { return refusals[static_cast<size_t>(r)]; }
    };
    /// A read-only view of a room, for tests and the server's status line.
    struct RoomInfo {
        uint32_t id = 0;
        std::string partition;
        int maxPeers = 0;
        bool open = true;
        int hostActor = 0;
        std::vector<int> actors;
        std::vector<int> away;  ///< held seats, their peers gone
        size_t objects = 0;
        size_t bufferedCalls = 0;
    };

    RoomServer(RoomServerSettings settings, RoomServerOutput& output, Log& log);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    /// A transport accepted a connection. `now` is in seconds on any steady clock.
    void OnConnect(PeerId peer, double now);
    /// One packet from a peer. Never throws; bad input is counted and may drop the peer.
    void OnReceive(PeerId peer, NetChannel channel, std::span<const uint8_t> packet, double now);
    /// The connection ended (timeout or the peer's own disconnect).
    void OnDisconnect(PeerId peer);
    /// Time-based work: peers that never said Hello, silent peers, held seats whose grace
    /// time is over; renewing this node in its directory.
    void Tick(double now);
    /// The transport dropped a packet of `bytes` from the peer for its size; counted and
    /// logged, the peer's other traffic goes on.
    void OnOversized(PeerId peer, size_t bytes);
    /// The transport refused a connect that does not speak this protocol (no peer exists).
    void OnWrongMagic(const std::string& from);

    /// Makes this server one node of several: rooms are found and created through
    /// `directory` (which must outlive the server), and a peer whose room lives on another
    /// node is sent there with a Redirect. Room ids then come from the directory. Call
    /// before the first connection; `now` as for OnConnect.
    ///
    /// With `held` (which must outlive the server), the server keeps its rooms there and
    /// does not renew itself: the thread that reads `held` renews the node, so that no
    /// call of this server waits on a renewal.
    void JoinDirectory(RoomDirectory& directory, const RoomNode& node, double now, HeldRooms* held = nullptr);
    /// This node as the directory knows it.
    const RoomNode& node() const;
    /// Takes no new room and no new peer into a room from now on; the rooms it holds play
    /// on. A node of a directory leaves it at once, so joins go to the other nodes.
    void Drain();
    bool draining() const;

    const Stats& stats() const { return stats_; }
    size_t peerCount() const;
    size_t roomCount() const;
    std::vector<RoomInfo> rooms() const;
    const RoomServerSettings& settings() const { return settings_; }

private:
    struct Impl;
    RoomServerSettings settings_;
    Stats stats_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sc

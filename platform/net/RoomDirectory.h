#pragma once
// Where the rooms of several room servers ("nodes") are found, so that every peer of a
// partition meets the same rooms whichever node it entered through. Each node owns whole
// rooms; the directory only knows, per room, its node, partition, seats and whether it is
// open, and it hands out seats as one-time tickets. Seats are reserved and claimed
// atomically, so two nodes never fill one seat twice.
//
// Times are seconds on a clock every caller shares (steady_clock within a process). An
// implementation over a shared store would keep the same rules with the store's own
// expiry: a node's entries live as long as it renews them, a ticket for ticketTtl.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace sc {

/// One room server as clients reach it.
struct RoomNode {
    std::string id;    ///< unique among the nodes of one directory
    std::string host;  ///< where clients are sent; empty: the address they already use
    int port = 0;
    int roomCapacity = 0;  ///< rooms it may hold
};

/// A reserved seat: the room, its node, and the token to show there.
struct SeatTicket {
    uint64_t token = 0;
    uint32_t room = 0;  ///< unique within the directory
    std::string partition;
    int maxPeers = 0;
    RoomNode node;
};

/// A room as its node holds it, for a renewal that finds the directory has lost the node
/// (a store that restarted empty, or an entry that expired while the node lived on).
struct HeldRoom {
    uint32_t id = 0;
    std::string partition;
    int maxPeers = 0;
    int occupants = 0;
    bool open = true;
};

/// What one room server holds, written by its own thread as rooms change and read by the
/// thread that renews it, so that the room server's frames never wait on a renewal.
class HeldRooms {
public:
    void Set(const HeldRoom& room);
    void Erase(uint32_t id);
    std::vector<HeldRoom> Snapshot() const;
    /// A node that drains or stops: not renewed again. Waits for a renewal under way, so
    /// that no renewal announces the node after it has left the directory.
    void Retire();
    bool retired() const;
    /// Held by the renewing thread around one renewal of this node.
    std::mutex& renewal() { return renewal_; }

private:
    mutable std::mutex mutex_;
    std::map<uint32_t, HeldRoom> rooms_;
    std::mutex renewal_;
    bool retired_ = false;  // under renewal_
};

/// The answer to a reservation: a seat, or none, and then why. Empty and not
/// `unavailable`: the directory was asked and had nothing (every node full, no open room
/// with a seat). `unavailable`: it could not be asked (its store does not answer or
/// refused the request), which says nothing about the rooms.
struct SeatAnswer : std::optional<SeatTicket> {
    SeatAnswer() = default;
    SeatAnswer(std::nullopt_t) {}
    SeatAnswer(SeatTicket ticket) : std::optional<SeatTicket>(std::move(ticket)) {}
    SeatAnswer(std::optional<SeatTicket> ticket) : std::optional<SeatTicket>(std::move(ticket)) {}
    static SeatAnswer Unavailable() {
        SeatAnswer a;
        a.unavailable = true;
        return a;
    }
    bool unavailable = false;
};

class RoomDirectory {
public:
    virtual ~RoomDirectory() = default;
    /// Announces a node or renews it. A node not renewed for nodeTtl seconds is forgotten
    /// with its rooms and tickets, and no later seat is sent to it.
    virtual void Renew(const RoomNode& node, double now) = 0;
    /// A renewal that also names the rooms the node holds: a directory that no longer knows
    /// the node (it restarted empty, or the node's entry expired) takes them back with their
    /// free seats, so that they are offered again. One that knows the node ignores them.
    virtual void Renew(const RoomNode& node, const std::vector<HeldRoom>& held, double now) {
        (void)held;
        Renew(node, now);
    }
    /// A node that stops: forgotten at once.
    virtual void Forget(const std::string& nodeId) = 0;
    /// A seat in the partition's oldest open room with a free seat, on any live node.
    virtual SeatAnswer ReserveSeat(const std::string& partition, double now) = 0;
    /// The first seat of a new room, on the live node with the fewest rooms that can hold
    /// one more (`preferred` on a tie). Empty when every node is full, or unavailable.
    virtual SeatAnswer ReserveRoom(const std::string& partition, int maxPeers, const std::string& preferred,
                                   double now) = 0;
    /// Turns a ticket into an occupant of its room, once. Empty when the token is unknown,
    /// used or expired, names another node, or its room has closed meanwhile.
    virtual std::optional<SeatTicket> Claim(uint64_t token, const std::string& nodeId, double now) = 0;
    /// An occupant left the room (its node reports it). The room is forgotten once it has
    /// neither occupants nor outstanding tickets.
    virtual void Left(uint32_t room) = 0;
    virtual void SetOpen(uint32_t room, bool open) = 0;
    /// The live node that holds the room, for a peer that takes back a held seat there.
    /// Empty when the room is unknown (or the directory cannot say).
    virtual std::optional<RoomNode> NodeOf(uint32_t room, double now) {
        (void)room;
        (void)now;
        return std::nullopt;
    }
};

struct RoomDirectorySettings {
    double nodeTtl = 3.0;    ///< nodes renew every second; a dead one is forgotten within this
    double ticketTtl = 10.0; ///< a redirected client has this long to claim its seat
};

/// The directory of the workers of one process: one mutex around a few maps. Thread-safe.
class LocalRoomDirectory final : public RoomDirectory {
public:
    explicit LocalRoomDirectory(RoomDirectorySettings settings = {});

    using RoomDirectory::Renew;
    void Renew(const RoomNode& node, double now) override;
    void Forget(const std::string& nodeId) override;
    SeatAnswer ReserveSeat(const std::string& partition, double now) override;
    SeatAnswer ReserveRoom(const std::string& partition, int maxPeers, const std::string& preferred,
                           double now) override;
    std::optional<SeatTicket> Claim(uint64_t token, const std::string& nodeId, double now) override;
    void Left(uint32_t room) override;
    void SetOpen(uint32_t room, bool open) override;
    std::optional<RoomNode> NodeOf(uint32_t room, double now) override;

    /// Rooms the directory holds for a node (tests, status).
    int RoomsOf(const std::string& nodeId) const;
    bool Knows(const std::string& nodeId) const;

private:
    struct Node {
        RoomNode info;
        double renewedAt = 0;
        int rooms = 0;
    };
    struct Room {
        std::string node, partition;
        int maxPeers = 0, occupants = 0, pending = 0;
        bool open = true;
        int Free() const { return maxPeers - occupants - pending; }
    };
    struct Ticket {
        uint32_t room = 0;
        double expiresAt = 0;
    };

    void Sweep(double now);
    void ForgetLocked(const std::string& nodeId);
    void Reindex(uint32_t id);
    void Erase(uint32_t id);
    void DropTicket(std::unordered_map<uint64_t, Ticket>::iterator it);
    std::optional<SeatTicket> Issue(uint32_t id, double now);

    RoomDirectorySettings settings_;
    mutable std::mutex mutex_;
    std::map<std::string, Node> nodes_;
    std::map<uint32_t, Room> rooms_;
    std::unordered_map<std::string, std::set<uint32_t>> seats_;  // open rooms with a free seat, oldest first
    std::unordered_map<uint64_t, Ticket> tickets_;
    uint32_t nextRoom_ = 1;
    std::mt19937_64 random_;
};

}  // namespace sc

/*
 * Keeps the process-wide bookkeeping of rooms, seats and nodes in linked maps, and a locked list
 * of the rooms one node holds. A reservation picks a room, issues a ticket and counts it as
 * pending; a claim turns that pending seat into an occupant. After each change of counts or
 * openness the room is reindexed, which lists it as joinable, unlists it or forgets it. Public
 * directory methods take the mutex once and the private helpers rely on it being held, since it is
 * not recursive. Time moves only through the caller's clock, so expiry happens inside calls that
 * pass it.
 */
#include "platform/net/RoomDirectory.h"

#include <algorithm>
#include <vector>

namespace sc {

void HeldRooms::Set(const HeldRoom& room) {
    std::lock_guard lock(mutex_);
    rooms_[room.id] = room;
}

void HeldRooms::Erase(uint32_t id) {
    std::lock_guard lock(mutex_);
    rooms_.erase(id);
}

// Copies under the lock, so the caller can work through the result while the room server goes on
// changing the map.
std::vector<HeldRoom> HeldRooms::Snapshot() const {
    std::lock_guard lock(mutex_);
    std::vector<HeldRoom> out;
    out.reserve(rooms_.size());
    for (auto& [id, r] : rooms_) out.push_back(r);
    return out;
}

void HeldRooms::Retire() {
    std::lock_guard lock(renewal_);
    retired_ = true;
}

// Takes no lock itself: the caller is to hold renewal(), the mutex under which Retire writes the
// flag.
bool HeldRooms::retired() const { return retired_; }

LocalRoomDirectory::LocalRoomDirectory(RoomDirectorySettings settings)
    : settings_(settings), random_(std::random_device{}()) {}

// Both limits are inclusive: with a nodeTtl of 3, a node renewed at 10 is kept at 13 and forgotten
// just after.
void LocalRoomDirectory::Sweep(double now) {
    for (auto it = tickets_.begin(); it != tickets_.end();) {
        auto next = std::next(it);
        if (it->second.expiresAt < now) DropTicket(it);
        it = next;
    }
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        if (now - it->second.renewedAt <= settings_.nodeTtl) {
            ++it;
            continue;
        }
        // A copy, because ForgetLocked erases the map entry that owns the key; the iterator moves
        // on first for the same reason.
        const std::string id = it->first;
        ++it;
        ForgetLocked(id);
    }
}

void LocalRoomDirectory::DropTicket(std::unordered_map<uint64_t, Ticket>::iterator it) {
    const uint32_t room = it->second.room;
    tickets_.erase(it);
    if (auto r = rooms_.find(room); r != rooms_.end()) {
        --r->second.pending;
        Reindex(room);
    }
}

// A room is in seats_ exactly while it is open with a free seat. With 2 seats, 1 occupant and 1
// pending ticket, Free() is 0 and the room is unlisted until one of them goes.
void LocalRoomDirectory::Reindex(uint32_t id) {
    auto it = rooms_.find(id);
    if (it == rooms_.end()) return;
    Room& r = it->second;
    if (r.occupants <= 0 && r.pending <= 0) return Erase(id);
    auto& set = seats_[r.partition];
    if (r.open && r.Free() > 0) set.insert(id);
    else set.erase(id);
}

void LocalRoomDirectory::Erase(uint32_t id) {
    auto it = rooms_.find(id);
    if (it == rooms_.end()) return;
    if (auto s = seats_.find(it->second.partition); s != seats_.end()) {
        s->second.erase(id);
        if (s->second.empty()) seats_.erase(s);
    }
    if (auto n = nodes_.find(it->second.node); n != nodes_.end()) --n->second.rooms;
    rooms_.erase(it);
}

// The room must exist and have a seat to give. Token 0 is never issued.
std::optional<SeatTicket> LocalRoomDirectory::Issue(uint32_t id, double now) {
    Room& r = rooms_.at(id);
    uint64_t token = 0;
    while (token == 0 || tickets_.count(token)) token = random_();
    tickets_[token] = {id, now + settings_.ticketTtl};
    // Counted before Reindex, which would otherwise erase a new room that has neither occupants
    // nor tickets.
    ++r.pending;
    Reindex(id);
    return SeatTicket{token, id, r.partition, r.maxPeers, nodes_.at(r.node).info};
}

void LocalRoomDirectory::Renew(const RoomNode& node, double now) {
    std::lock_guard lock(mutex_);
    Node& n = nodes_[node.id];
    n.info = node;
    // Stamped before the sweep, so a node that renews late keeps its rooms.
    n.renewedAt = now;
    Sweep(now);
}

void LocalRoomDirectory::Forget(const std::string& nodeId) {
    std::lock_guard lock(mutex_);
    ForgetLocked(nodeId);
}

void LocalRoomDirectory::ForgetLocked(const std::string& nodeId) {
    // Tickets are erased directly, without DropTicket's recounting, because their rooms go next.
    for (auto it = tickets_.begin(); it != tickets_.end();) {
        auto r = rooms_.find(it->second.room);
        if (r == rooms_.end() || r->second.node == nodeId) it = tickets_.erase(it);
        else ++it;
    }
    std::vector<uint32_t> gone;
    for (auto& [id, r] : rooms_)
        if (r.node == nodeId) gone.push_back(id);
    for (uint32_t id : gone) Erase(id);
    nodes_.erase(nodeId);
}

SeatAnswer LocalRoomDirectory::ReserveSeat(const std::string& partition, double now) {
    std::lock_guard lock(mutex_);
    Sweep(now);
    auto s = seats_.find(partition);
    if (s == seats_.end() || s->second.empty()) return std::nullopt;
    // Room ids are handed out in rising order, so the lowest in the set is the oldest until the
    // counter wraps.
    return Issue(*s->second.begin(), now);
}

SeatAnswer LocalRoomDirectory::ReserveRoom(const std::string& partition, int maxPeers, const std::string& preferred,
                                           double now) {
    std::lock_guard lock(mutex_);
    Sweep(now);
    const Node* best = nullptr;
    for (auto& [id, n] : nodes_) {
        if (n.rooms >= n.info.roomCapacity) continue;
        // If a and b hold 2 rooms each and b is preferred, b replaces a; without a preferred node
        // in the tie, the first id in map order stays.
        if (!best || n.rooms < best->rooms || (n.rooms == best->rooms && id == preferred)) best = &n;
    }
    if (!best) return std::nullopt;
    while (nextRoom_ == 0 || rooms_.count(nextRoom_)) ++nextRoom_;
    const uint32_t id = nextRoom_++;
    Room& r = rooms_[id];
    r.node = best->info.id;
    r.partition = partition;
    r.maxPeers = std::max(1, maxPeers);
    ++nodes_.at(r.node).rooms;
    return Issue(id, now);
}

std::optional<SeatTicket> LocalRoomDirectory::Claim(uint64_t token, const std::string& nodeId, double now) {
    std::lock_guard lock(mutex_);
    Sweep(now);
    auto it = tickets_.find(token);
    if (it == tickets_.end()) return std::nullopt;
    const uint32_t id = it->second.room;
    auto r = rooms_.find(id);
    // The ticket is left in place here, so the right node can still claim it.
    if (r == rooms_.end() || r->second.node != nodeId) return std::nullopt;  // not this node's to take
    const bool open = r->second.open;
    if (open) ++r->second.occupants;  // before the ticket goes, so the room is not forgotten between
    // Occupants rose by one and pending falls by one, so Free() is unchanged. For a closed room
    // the ticket is used up without a seat, and the room may be erased with it.
    DropTicket(it);
    if (!open) return std::nullopt;
    Room& room = rooms_.at(id);
    return SeatTicket{token, id, room.partition, room.maxPeers, nodes_.at(room.node).info};
}

void LocalRoomDirectory::Left(uint32_t room) {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(room);
    if (it == rooms_.end()) return;
    // Stops at zero, so a surplus report cannot create extra free seats.
    it->second.occupants = std::max(0, it->second.occupants - 1);
    Reindex(room);
}

void LocalRoomDirectory::SetOpen(uint32_t room, bool open) {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(room);
    if (it == rooms_.end()) return;
    it->second.open = open;
    Reindex(room);
}

std::optional<RoomNode> LocalRoomDirectory::NodeOf(uint32_t room, double now) {
    std::lock_guard lock(mutex_);
    Sweep(now);
    auto it = rooms_.find(room);
    if (it == rooms_.end()) return std::nullopt;
    auto n = nodes_.find(it->second.node);
    if (n == nodes_.end()) return std::nullopt;
    return n->second.info;
}

// Does not sweep, so a node past its nodeTtl still counts until a call that passes the time
// removes it.
int LocalRoomDirectory::RoomsOf(const std::string& nodeId) const {
    std::lock_guard lock(mutex_);
    auto it = nodes_.find(nodeId);
    return it == nodes_.end() ? 0 : it->second.rooms;
}

bool LocalRoomDirectory::Knows(const std::string& nodeId) const {
    std::lock_guard lock(mutex_);
    return nodes_.count(nodeId) != 0;
}

}  // namespace sc

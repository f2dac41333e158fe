#pragma once
// The state RoomServer's pieces share; private to platform/net. One room logic, three sources:
//   RoomServer.cpp     its public face, the peer's way in (rate, decoding) and out (sends,
//                      backlogs, drops), and the message dispatch by the peer's state;
//   RoomAdmission.cpp  admission (the cheap fixed-order checks of a Hello), limits (message
//                      and join rates, malformed traffic) with refusals counted by cause,
//                      and matchmaking: random join, create, seats held in a directory;
//   RoomRelay.cpp      a room's life: the joiner's snapshot, leaving and the host's
//                      hand-over, and the relay of spawns, destroys, calls (buffered ones
//                      kept within each seat's share), syncs and properties.
#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/net/Protocol.h"
#include "platform/net/RoomDirectory.h"
#include "platform/net/RoomServer.h"

namespace sc {

namespace roomserver {

using netlimits::kMaxActorNumber;
using netlimits::kMaxRoomPeers;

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
    bool keepsAlive = false;  // level 3: has sent a KeepAlive, so silence means it is gone
    double heardAt = 0;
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
    std::map<int, PeerId> actors;  // present: ordered, the lowest actor first
    struct HeldSeat {
        std::string nickName;
        double until = 0;
    };
    std::map<int, HeldSeat> away;         // seats held for peers whose connection is gone
    std::map<int, SeatSecret> secrets;    // by actor: what takes the seat back, present or away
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
        return open && Occupants() < maxPeers && nextActor <= kMaxActorNumber;
    }
    int Occupants() const { return static_cast<int>(actors.size() + away.size()); }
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
        size_t reserved = share * static_cast<size_t>(std::max(0, maxPeers - Occupants()));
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

/// The refusal a connection refused with `cause` is counted under.
Refusal RefusalOf(NetCause cause);

std::vector<uint8_t> EncodeOrEmpty(const proto::Message& m);

}  // namespace roomserver

struct RoomServer::Impl {
    using Peer = roomserver::Peer;
    using Room = roomserver::Room;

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
    std::vector<PeerId> backlogged;  // dropped once the event at hand is done
    size_t heldSeats = 0;            // over every room, so that Tick skips the walk without any
    double silentCheckAt = 0;
    bool warnedNoSecret = false;

    Impl(RoomServer& s, RoomServerOutput& o, Log& l) : self(s), out(o), log(l) {}

    Stats& stats() { return self.stats_; }
    const RoomServerSettings& settings() const { return self.settings_; }
    void Count(Refusal r) { ++stats().refusals[static_cast<size_t>(r)]; }
    void Publish(const Room& r) {
        if (held) held->Set(HeldRoom{r.id, r.partition, r.maxPeers, r.Occupants(), r.open});
    }

    // RoomServer.cpp: sending, dropping, dispatch.
    void MaybeRenew();
    void Warn(Peer& p, const std::string& text);
    void Send(PeerId to, const std::vector<uint8_t>& packet, NetChannel ch = NetChannel::Reliable);
    void Send(PeerId to, const proto::Message& m);
    void SendToRoom(Room& room, const std::vector<uint8_t>& packet, int exceptActor, NetChannel ch = NetChannel::Reliable);
    void DropPeer(PeerId id, NetCause cause);
    void DropBacklogged();
    void Handle(Peer& p, proto::Message& msg, std::vector<uint8_t>& packet);
    void HandleInRoom(Peer& p, Room& r, proto::Message& msg, std::vector<uint8_t>& packet);

    // RoomAdmission.cpp
    void Refuse(Peer& p, NetCause cause);
    bool MayEnter(Peer& p);
    void Malformed(Peer& p, const char* what);
    bool TakeToken(Peer& p, double now);
    void OnHello(Peer& p, proto::Hello& h);
    void JoinRandomRoom(Peer& p);
    void Fail(Peer& p, proto::JoinFailure failure, Refusal why);
    void CreateRoom(Peer& p, int maxPeers);
    void Place(Peer& p, const SeatTicket& ticket);
    void ClaimSeat(Peer& p, uint64_t token);
    void OnRejoin(Peer& p, const proto::Rejoin& m);
    void RefuseRejoin(Peer& p, const std::string& why);
    void DropSilent();

    // RoomRelay.cpp
    void Enter(Peer& p, Room& r);
    void SendSnapshot(Peer& p, Room& r);
    /// `hold`: the connection is gone (not a leave): the seat is held when the peer can
    /// take it back and someone stays in the room.
    void LeaveRoom(Peer& p, bool hold = false);
    void CloseRoom(std::map<uint32_t, Room>::iterator it);
    void RemoveActor(Room& r, int actor);
    void GiveSeatSecret(Peer& p, Room& r);
    void ExpireSeats();
    bool MayControl(Room& r, int actor, uint32_t viewId, int* ownerOut = nullptr);
    bool ViewExists(Room& r, uint32_t viewId);
    void OnSpawn(Peer& p, Room& r, proto::Spawn& m, std::vector<uint8_t>& packet);
    void OnDestroy(Peer& p, Room& r, proto::Destroy& m, std::vector<uint8_t>& packet);
    void OnRpc(Peer& p, Room& r, proto::Rpc& m, std::vector<uint8_t>& packet);
    void KeepBuffered(Peer& p, Room& r, const proto::Rpc& m, const std::vector<uint8_t>& packet);
    void OnSync(Peer& p, Room& r, proto::Sync& m, std::vector<uint8_t>& packet);
    void OnProperty(Peer& p, Room& r, proto::SetProperty& m, std::vector<uint8_t>& packet);
    void OnSetOpen(Peer& p, Room& r, const proto::SetOpen& m, std::vector<uint8_t>& packet);
};

}  // namespace sc

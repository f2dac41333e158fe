// The room logic (platform/net/RoomServer) with four peers on two nodes that share one room
// directory, under the shipped service settings (config/net.json). Peers 0 and 1 start on
// the first node, 2 and 3 on the second; each has connected and said Hello. The input is
// then a list of records, each one op byte:
//   bits 0-1  the peer (0-3)
//   bits 2-3  0: a packet on the reliable channel, 1: on the sync channel (each followed
//             by a 16-bit little-endian length and the bytes), 2: the peer disconnects and
//             a new connection takes its place on the same node and says Hello, 3: time
//             passes, (op >> 4) quarters of a second, and both nodes tick
// A redirect is followed as the client does: leave, connect to the node it names, Hello,
// then the ticket. Every connection keeps alive (so its seat is held when it goes), and a
// connection that takes a gone one's place shows the seat secret it was last given. After every record the rooms must hold together (at most four actors,
// the host among them, objects and buffered calls within their limits, no room on two
// nodes), and whatever a node sends must be a message a client can decode, to a connection
// it has not forgotten.
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FuzzKit.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/net/Protocol.h"
#include "platform/net/RoomDirectory.h"
#include "platform/net/RoomServer.h"

using namespace sc;
using sc::fuzz::Check;

namespace {

constexpr int kFirstPort = 30000;

const RoomServerSettings& ShippedSettings() {
    static const RoomServerSettings settings = [] {
        Log log;
        log.SetMinLevel(LogLevel::Error);
        Config config;
        Check(config.LoadFile(SC_SOURCE_DIR "/config/net.json", log), "config/net.json does not load");
        RoomServerSettings s = RoomServerSettings::FromConfig(config, &log);
        Check(!s.applicationIds.empty(), "config/net.json names no application");
        return s;
    }();
    return settings;
}

struct Wire : RoomServerOutput {
    std::set<PeerId> live;
    std::vector<std::pair<PeerId, proto::Redirect>> redirects;
    std::map<PeerId, proto::SeatToken> tokens;
    void Send(PeerId to, NetChannel, std::span<const uint8_t> packet) override {
        Check(live.count(to) != 0, "the server sent to a connection it had forgotten or never had");
        proto::Message m;
        Check(proto::Decode(packet, m), "the server sent a packet no client can decode");
        if (auto* r = std::get_if<proto::Redirect>(&m)) redirects.emplace_back(to, *r);
        if (auto* t = std::get_if<proto::SeatToken>(&m)) tokens[to] = *t;
    }
    void Drop(PeerId peer, NetCause) override {
        Check(live.erase(peer) == 1, "the server dropped a connection it did not have");
    }
};

struct Node {
    Wire wire;
    std::unique_ptr<RoomServer> server;
    PeerId next = 1;
};

struct Slot {
    size_t node = 0;
    PeerId peer = 0;
};

void CheckRooms(const std::array<Node, 2>& nodes) {
    std::set<uint32_t> ids;
    for (const Node& node : nodes) {
        const RoomServerSettings& s = node.server->settings();
        for (const RoomServer::RoomInfo& room : node.server->rooms()) {
            Check(ids.insert(room.id).second, "one room id on two nodes, or twice on one");
            Check(!room.actors.empty() && room.actors.size() <= size_t(netlimits::kMaxRoomPeers),
                  "a room with no actor or more than four");
            Check(std::find(room.actors.begin(), room.actors.end(), room.hostActor) != room.actors.end(),
                  "a room's host is not among its present actors");
            Check(room.actors.size() + room.away.size() <= size_t(netlimits::kMaxRoomPeers),
                  "a room with more than four seats taken, held ones included");
            for (int a : room.away)
                Check(std::find(room.actors.begin(), room.actors.end(), a) == room.actors.end(),
                      "an actor both present and away");
            std::vector<int> sorted = room.actors;
            std::sort(sorted.begin(), sorted.end());
            Check(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end(), "two actors with one number");
            Check(room.objects <= size_t(s.maxObjectsPerRoom), "a room over its object limit");
            Check(room.bufferedCalls <= size_t(s.maxBufferedCalls), "a room over its buffered call limit");
        }
    }
}

std::vector<uint8_t> Encoded(const proto::Message& m) {
    std::vector<uint8_t> out;
    proto::Encode(m, out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const RoomServerSettings& settings = ShippedSettings();
    Log log;
    log.SetSink([](LogLevel, std::string_view) {});
    double now = 0;
    LocalRoomDirectory directory;
    std::array<Node, 2> nodes;
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].server = std::make_unique<RoomServer>(settings, nodes[i].wire, log);
        nodes[i].server->JoinDirectory(directory, RoomNode{"n" + std::to_string(i), "", kFirstPort + int(i), 8}, now);
    }
    std::array<Slot, 4> slots{};
    auto send = [&](const Slot& s, NetChannel channel, std::span<const uint8_t> packet) {
        // A dropped peer's transport delivers nothing more.
        if (nodes[s.node].wire.live.count(s.peer)) nodes[s.node].server->OnReceive(s.peer, channel, packet, now);
    };
    auto leave = [&](const Slot& s) {
        if (nodes[s.node].wire.live.erase(s.peer)) nodes[s.node].server->OnDisconnect(s.peer);
    };
    auto connect = [&](size_t slot, size_t node) {
        Slot& s = slots[slot];
        s = {node, nodes[node].next++};
        nodes[node].wire.live.insert(s.peer);
        nodes[node].server->OnConnect(s.peer, now);
        send(s, NetChannel::Reliable,
             Encoded(proto::Hello{netlimits::kProtocolVersion, settings.applicationIds.front(), "eu", "fuzz",
                                  "peer" + std::to_string(slot)}));
        send(s, NetChannel::Reliable, Encoded(proto::KeepAlive{}));
    };
    auto followRedirects = [&] {
        for (int round = 0; round < 4; ++round) {
            bool moved = false;
            for (Node& node : nodes) {
                for (auto& [peer, r] : std::exchange(node.wire.redirects, {})) {
                    auto slot = std::find_if(slots.begin(), slots.end(), [&, peer = peer](const Slot& s) {
                        return &nodes[s.node] == &node && s.peer == peer;
                    });
                    if (slot == slots.end()) continue;  // that connection has been replaced
                    const int to = int(r.port) - kFirstPort;
                    Check(to >= 0 && to < int(nodes.size()), "a redirect to a node that does not exist");
                    leave(*slot);
                    const size_t index = size_t(slot - slots.begin());
                    connect(index, size_t(to));
                    send(slots[index], NetChannel::Reliable, Encoded(proto::ClaimSeat{r.token}));
                    moved = true;
                }
            }
            if (!moved) return;
        }
    };
    for (size_t slot = 0; slot < slots.size(); ++slot) connect(slot, slot / 2);

    fuzz::Input in(data, size);
    while (!in.empty()) {
        const uint8_t op = in.Byte();
        Slot& s = slots[op & 3];
        switch ((op >> 2) & 3) {
            case 0: send(s, NetChannel::Reliable, in.Chunk()); break;
            case 1: send(s, NetChannel::Sync, in.Chunk()); break;
            case 2: {
                const Slot gone = s;
                auto& tokens = nodes[gone.node].wire.tokens;
                const auto token = tokens.find(gone.peer);
                leave(s);
                connect(size_t(op & 3), s.node);
                if (token != tokens.end()) {
                    send(s, NetChannel::Reliable,
                         Encoded(proto::Rejoin{token->second.roomId, token->second.actor, token->second.secret}));
                    tokens.erase(token);
                }
                break;
            }
            default:
                now += 0.25 * (op >> 4);
                for (Node& node : nodes) node.server->Tick(now);
                break;
        }
        followRedirects();
        CheckRooms(nodes);
    }
    for (const Slot& s : slots) leave(s);
    for (Node& node : nodes) {
        Check(node.server->peerCount() == 0, "peers left after every connection ended");
        Check(node.server->roomCount() == 0, "rooms left after every peer went");
    }
    return 0;
}

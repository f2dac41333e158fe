// The room logic (platform/net/RoomServer) with four peers under the shipped service
// settings (config/net.json). Each peer has connected and said Hello; the input is then a
// list of records, each one op byte:
//   bits 0-1  the peer (0-3)
//   bits 2-3  0: a packet on the reliable channel, 1: on the sync channel (each followed
//             by a 16-bit little-endian length and the bytes), 2: the peer disconnects and
//             a new connection takes its place and says Hello, 3: time passes, (op >> 4)
//             quarters of a second, and the server ticks
// After every record the rooms must hold together (at most four actors, the host among
// them, objects and buffered calls within their limits), and whatever the server sends
// must be a message a client can decode, to a connection it has not forgotten.
#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "FuzzKit.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/net/Protocol.h"
#include "platform/net/RoomServer.h"

using namespace sc;
using sc::fuzz::Check;

namespace {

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
    void Send(PeerId to, NetChannel, std::span<const uint8_t> packet) override {
        Check(live.count(to) != 0, "the server sent to a connection it had forgotten or never had");
        proto::Message m;
        Check(proto::Decode(packet, m), "the server sent a packet no client can decode");
    }
    void Drop(PeerId peer, NetCause) override {
        Check(live.erase(peer) == 1, "the server dropped a connection it did not have");
    }
};

void CheckRooms(const RoomServer& server) {
    const RoomServerSettings& s = server.settings();
    for (const RoomServer::RoomInfo& room : server.rooms()) {
        Check(!room.actors.empty() && room.actors.size() <= size_t(netlimits::kMaxRoomPeers),
              "a room with no actor or more than four");
        Check(std::find(room.actors.begin(), room.actors.end(), room.hostActor) != room.actors.end(),
              "a room's host is not among its actors");
        std::vector<int> sorted = room.actors;
        std::sort(sorted.begin(), sorted.end());
        Check(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end(), "two actors with one number");
        Check(room.objects <= size_t(s.maxObjectsPerRoom), "a room over its object limit");
        Check(room.bufferedCalls <= size_t(s.maxBufferedCalls), "a room over its buffered call limit");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const RoomServerSettings& settings = ShippedSettings();
    Log log;
    log.SetSink([](LogLevel, std::string_view) {});
    Wire wire;
    RoomServer server(settings, wire, log);
    double now = 0;
    PeerId next = 1;
    std::array<PeerId, 4> peers{};
    auto connect = [&](size_t slot) {
        const PeerId id = next++;
        peers[slot] = id;
        wire.live.insert(id);
        server.OnConnect(id, now);
        std::vector<uint8_t> hello;
        proto::Encode(proto::Hello{netlimits::kProtocolVersion, settings.applicationIds.front(), "eu", "fuzz",
                                   "peer" + std::to_string(slot)},
                      hello);
        server.OnReceive(id, NetChannel::Reliable, hello, now);
    };
    for (size_t slot = 0; slot < peers.size(); ++slot) connect(slot);

    fuzz::Input in(data, size);
    while (!in.empty()) {
        const uint8_t op = in.Byte();
        const size_t slot = op & 3;
        switch ((op >> 2) & 3) {
            case 0:
            case 1: {
                const auto packet = in.Chunk();
                const NetChannel channel = (op >> 2) & 1 ? NetChannel::Sync : NetChannel::Reliable;
                // A dropped peer's transport delivers nothing more.
                if (wire.live.count(peers[slot])) server.OnReceive(peers[slot], channel, packet, now);
                break;
            }
            case 2:
                if (wire.live.erase(peers[slot])) server.OnDisconnect(peers[slot]);
                connect(slot);
                break;
            default:
                now += 0.25 * (op >> 4);
                server.Tick(now);
                break;
        }
        CheckRooms(server);
    }
    for (PeerId id : std::vector<PeerId>(wire.live.begin(), wire.live.end())) {
        wire.live.erase(id);
        server.OnDisconnect(id);
    }
    Check(server.peerCount() == 0, "peers left after every connection ended");
    Check(server.roomCount() == 0, "rooms left after every peer went");
    return 0;
}

// The service's limits from the configuration (net.server.*), each within its range.
#include <string>

#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/core/Range.h"
#include "platform/net/RoomServer.h"

namespace sc {

namespace {

// A burst below one whole message never lets one through: 0 would refuse every Hello.
constexpr Range kBurst{1, 1e6};
constexpr Range kJoinBurst{1, 1000};
constexpr Range kRate{0, 1e6, true};
constexpr Range kJoinRate{0, 1000, true};
constexpr Range kCount{1, 1e6};
constexpr Range kSeconds{0, 3600, true};
// Below half a second two keep-alives could miss it; above a minute a dead host stalls a mission.
constexpr Range kSilence{0.5, 60};
constexpr Range kGrace{0, 3600};
// The lower bound is one packet of the largest size, so the limit cannot fall below a single
// packet. The upper bound stays under 2147483647, the largest 32-bit int, since the value is read
// with GetInt.
constexpr Range kBytes{static_cast<double>(netlimits::kMaxPacketBytes), 1e9};
// Below this a joiner's room snapshot could not be queued and it would be dropped.
constexpr Range kBacklogBytes{64 * 1024, 1e9};

}  // namespace

// Starts from the struct's own defaults and overwrites them key by key. The numeric reads pass in
// a present value as the default, so the order of lines matters where one result feeds the next.
RoomServerSettings RoomServerSettings::FromConfig(const Config& config, Log* log) {
    Log standardError;
    // With a null log the warnings go to a local Log that lives until the return, so the reads
    // below need no null check.
    Log& out = log ? *log : standardError;
    const std::string at = "net.server.";
    RoomServerSettings s;
    for (const std::string& name : config.Keys("net.applications")) {
        const std::string id = config.GetString("net.applications." + name);
        if (!id.empty()) s.applicationIds.push_back(id);
    }
    // The key names themselves are the regions; their values are not read. Without keys the
    // default list stays instead of becoming empty.
    if (std::vector<std::string> regions = config.Keys("net.regions"); !regions.empty()) s.regions = regions;
    // Read first because it serves as the default for maxPeers: with 200 here and no maxPeers the
    // limit is 200, and with maxPeers set to 50 it is 50.
    const int connections = config.GetInt(at + "maxConnections", s.maxPeers, kCount, out);
    s.maxPeers = config.GetInt(at + "maxPeers", connections, kCount, out);
    s.maxRooms = config.GetInt(at + "maxRooms", s.maxRooms, kCount, out);
    s.helloTimeout = config.GetDouble(at + "helloTimeout", s.helloTimeout, kSeconds, out);
    s.messagesPerSecond = config.GetFloat(at + "messagesPerSecond", s.messagesPerSecond, kRate, out);
    s.messageBurst = config.GetFloat(at + "messageBurst", s.messageBurst, kBurst, out);
    s.maxFloodDrops = config.GetInt(at + "maxFloodDrops", s.maxFloodDrops, kCount, out);
    s.maxMalformed = config.GetInt(at + "maxMalformed", s.maxMalformed, kCount, out);
    s.maxBufferedCalls = config.GetInt(at + "maxBufferedCalls", s.maxBufferedCalls, kCount, out);
    s.maxBufferedBytes = static_cast<size_t>(
        config.GetInt(at + "maxBufferedBytes", static_cast<int>(s.maxBufferedBytes), kBytes, out));
    s.maxObjectsPerRoom = config.GetInt(at + "maxObjectsPerRoom", s.maxObjectsPerRoom, kCount, out);
    s.joinBurst = config.GetFloat(at + "joinBurst", s.joinBurst, kJoinBurst, out);
    s.joinsPerSecond = config.GetFloat(at + "joinsPerSecond", s.joinsPerSecond, kJoinRate, out);
    s.maxPeerBacklogBytes = static_cast<size_t>(
        config.GetInt(at + "maxPeerBacklogBytes", static_cast<int>(s.maxPeerBacklogBytes), kBacklogBytes, out));
    s.maxDestroyedSceneViews = config.GetInt(at + "maxDestroyedSceneViews", s.maxDestroyedSceneViews, kCount, out);
    s.silentPeerTimeout = config.GetDouble(at + "silentPeerTimeout", s.silentPeerTimeout, kSilence, out);
    s.seatGrace = config.GetDouble(at + "seatGrace", s.seatGrace, kGrace, out);
    // The value must match one of three words exactly: "Host" with a capital is warned about and
    // leaves that name's entry as it was, while the remaining names are still read.
    for (const std::string& name : config.Keys(at + "rpcSenders")) {
        const std::string r = config.GetString(at + "rpcSenders." + name);
        if (r == "host") s.rpcSenders[name] = RpcSender::Host;
        else if (r == "owner") s.rpcSenders[name] = RpcSender::Owner;
        else if (r == "anyone") s.rpcSenders[name] = RpcSender::Anyone;
        else
            out.Warning(at + "rpcSenders." + name + ": '" + r +
                        "' is not a sender rule; give \"host\", \"owner\" or \"anyone\"");
    }
    return s;
}

}  // namespace sc

// The service's limits from the configuration: a value outside its range keeps the default
// with one line naming the key, and the service still serves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/net/Protocol.h"
#include "platform/net/RoomServer.h"

using namespace sc;
using namespace sc::proto;

namespace {

// Pastes `server` as raw JSON text, so callers pass a whole object: `{"maxPeers": 0}` ends up as
// the value of `net.server`. Text that isn't valid JSON fails the expectation here, before the
// range checks. The one application, "app-a", is the id a Hello must carry to get into a server
// built from these settings.
RoomServerSettings Read(const std::string& server, Log& log) {
    Config config;
    EXPECT_TRUE(config.LoadText(R"({"net": {"applications": {"first": "app-a"}, "server": )" + server + "}}", log));
    return RoomServerSettings::FromConfig(config, &log);
}

using Field = std::function<double(const RoomServerSettings&)>;

// These accessors return double so that integer, float and byte-count limits fit one case table.
// Widening loses nothing at the sizes used here, so exact comparison still works.
const Field kMaxPeers = [](const RoomServerSettings& s) { return s.maxPeers; };
const Field kMaxRooms = [](const RoomServerSettings& s) { return s.maxRooms; };
const Field kHelloTimeout = [](const RoomServerSettings& s) { return s.helloTimeout; };
const Field kMessagesPerSecond = [](const RoomServerSettings& s) { return s.messagesPerSecond; };
const Field kMessageBurst = [](const RoomServerSettings& s) { return s.messageBurst; };
const Field kMaxFloodDrops = [](const RoomServerSettings& s) { return s.maxFloodDrops; };
const Field kMaxMalformed = [](const RoomServerSettings& s) { return s.maxMalformed; };
const Field kMaxBufferedCalls = [](const RoomServerSettings& s) { return s.maxBufferedCalls; };
const Field kMaxBufferedBytes = [](const RoomServerSettings& s) { return double(s.maxBufferedBytes); };
const Field kMaxObjectsPerRoom = [](const RoomServerSettings& s) { return s.maxObjectsPerRoom; };
const Field kJoinBurst = [](const RoomServerSettings& s) { return s.joinBurst; };
const Field kJoinsPerSecond = [](const RoomServerSettings& s) { return s.joinsPerSecond; };
const Field kMaxPeerBacklogBytes = [](const RoomServerSettings& s) { return double(s.maxPeerBacklogBytes); };
const Field kMaxDestroyedSceneViews = [](const RoomServerSettings& s) { return s.maxDestroyedSceneViews; };

}  // namespace

TEST(RoomServerSettingsRanges, AValueOutsideItsRangeKeepsTheDefaultWithOneLineNamingTheKey) {
    struct Case {
        const char* key;
        const char* value;
        Field field;
    };
    // `value` is pasted into the JSON unquoted, which is why the string case brings its own
    // quotes. `maxConnections` is read through `kMaxPeers` because both keys set that field.
    // 4294967301 is 2^32 + 5, a whole number that doesn't fit in 32 bits.
    const Case cases[] = {
        {"maxBufferedCalls", "1e300", kMaxBufferedCalls},  // was INT_MIN: every call refused
        {"messageBurst", "0", kMessageBurst},              // no one could say hello
        {"messageBurst", "0.5", kMessageBurst},
        {"joinBurst", "-1", kJoinBurst},                   // no one could join
        {"messagesPerSecond", "-5", kMessagesPerSecond},   // everything rate-limited
        {"messagesPerSecond", "0", kMessagesPerSecond},
        {"joinsPerSecond", "0", kJoinsPerSecond},
        {"maxPeers", "0", kMaxPeers},
        {"maxConnections", "\"many\"", kMaxPeers},
        {"maxRooms", "1.5", kMaxRooms},
        {"maxRooms", "4294967301", kMaxRooms},  // was wrapped to 5
        {"helloTimeout", "0", kHelloTimeout},
        {"helloTimeout", "-1", kHelloTimeout},
        {"maxFloodDrops", "0", kMaxFloodDrops},
        {"maxMalformed", "-1", kMaxMalformed},
        {"maxBufferedBytes", "100", kMaxBufferedBytes},  // less than one packet
        {"maxBufferedBytes", "1e12", kMaxBufferedBytes},
        {"maxObjectsPerRoom", "0", kMaxObjectsPerRoom},
        {"maxPeerBacklogBytes", "1e12", kMaxPeerBacklogBytes},
        {"maxPeerBacklogBytes", "1000", kMaxPeerBacklogBytes},
        {"maxDestroyedSceneViews", "0", kMaxDestroyedSceneViews},
    };
    // Comparing with a default-constructed object instead of literals keeps the table valid when a
    // default changes.
    const RoomServerSettings defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        // A fresh log for each case, so the count of one below covers this key alone.
        Log log;
        log.SetSink(nullptr);
        log.StartCapture();
        const RoomServerSettings s = Read(std::string("{\"") + c.key + "\": " + c.value + "}", log);
        EXPECT_EQ(c.field(s), c.field(defaults));
        // Must be an ASSERT: the lines below index the first entry. A failure here ends the whole
        // test, leaving the later cases unrun.
        ASSERT_EQ(log.captured().size(), 1u);
        EXPECT_EQ(log.captured()[0].level, LogLevel::Error);
        const std::string& line = log.captured()[0].text;
        // `rfind` with position 0 matches only at the start of the line. The key expected is the
        // one written in the configuration, so a bad `maxConnections` is reported under that name
        // and not as `maxPeers`.
        EXPECT_EQ(line.rfind(std::string("config: net.server.") + c.key + ": ", 0), 0u) << line;
        EXPECT_NE(line.find(" refused: must be "), std::string::npos) << line;
    }
}

TEST(RoomServerSettingsRanges, ValuesAtTheEdgesOfTheirRangesAreTaken) {
    Log log;
    log.SetSink(nullptr);
    log.StartCapture();
    // One configuration sets all the limits together, so a single refusal shows up in the log.
    // Limits without a value check below, such as `joinBurst`, are covered by the empty log alone.
    const RoomServerSettings s = Read(R"({"maxConnections": 1, "maxRooms": 1000000, "helloTimeout": 0.5,
        "messagesPerSecond": 0.01, "messageBurst": 1, "maxFloodDrops": 1, "maxMalformed": 1, "maxBufferedCalls": 1,
        "maxBufferedBytes": 1200, "maxObjectsPerRoom": 1, "joinBurst": 1, "joinsPerSecond": 1000,
        "maxPeerBacklogBytes": 1000000000, "maxDestroyedSceneViews": 1})",
                                      log);
    // The streamed message is evaluated only on failure, when the log has an entry to index.
    EXPECT_TRUE(log.captured().empty()) << log.captured()[0].text;
    EXPECT_EQ(s.maxPeers, 1) << "maxConnections stands in for maxPeers";
    EXPECT_EQ(s.maxRooms, 1000000);
    EXPECT_EQ(s.helloTimeout, 0.5);
    // 0.01 has no exact binary form, so the expected value has to be a float like the field; a
    // double literal would differ.
    EXPECT_EQ(s.messagesPerSecond, 0.01f);
    EXPECT_EQ(s.messageBurst, 1.0f);
    EXPECT_EQ(s.maxBufferedBytes, 1200u);
    EXPECT_EQ(s.joinsPerSecond, 1000.0f);
    EXPECT_EQ(s.maxPeerBacklogBytes, 1000000000u);
    EXPECT_EQ(s.maxDestroyedSceneViews, 1);
}

namespace {

// Keeps the server's decoded answers in order, without noting the recipient, which is enough for a
// test with one peer.
struct Recorder : RoomServerOutput {
    std::vector<Message> sent;
    void Send(PeerId, NetChannel, std::span<const uint8_t> packet) override {
        Message m;
        // A packet that doesn't decode is skipped, so it surfaces as a missing answer in `Got`.
        if (Decode(packet, m)) sent.push_back(std::move(m));
    }
    void Drop(PeerId, NetCause) override {}
    template <class T> bool Got() const {
        for (const Message& m : sent)
            if (std::holds_alternative<T>(m)) return true;
        return false;
    }
};

}  // namespace

// The probe's configuration, which used to shut everyone out, now serves with the defaults.
TEST(RoomServerSettingsRanges, RefusedLimitsStillLetAPeerSayHelloAndJoin) {
    Log log;
    log.SetSink(nullptr);
    const RoomServerSettings s =
        Read(R"({"messageBurst": 0, "joinBurst": -1, "messagesPerSecond": -5, "maxBufferedCalls": 1e300})", log);
    // Declared before the server that writes to it, and so destroyed after it.
    Recorder out;
    RoomServer server(s, out, log);
    server.OnConnect(1, 0);
    // Order matters: the Hello introduces the peer before it asks for a room. Both arrive at time
    // 0.1, so no allowance can refill between them and the burst in force has to cover the two.
    for (const Message& m : {Message{Hello{kProtocolVersion, "app-a", "eu", "1.1", "n"}}, Message{CreateRoom{4}}}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Encode(m, bytes));
        server.OnReceive(1, NetChannel::Reliable, bytes, 0.1);
    }
    EXPECT_TRUE(out.Got<Welcome>());
    EXPECT_TRUE(out.Got<Joined>());
}

// Randomized input for everything that reads the wire: the decoder, the room logic and the
// client. Seeds are fixed, so a failure reproduces; the sanitizers catch what a crash would
// not (overreads, leaks, undefined arithmetic).
#include <deque>

#include "NetTestKit.h"
#include "platform/core/Random.h"
#include "platform/net/Protocol.h"
#include "platform/net/Transport.h"

using namespace sc;
using namespace sc::proto;
using namespace nettest;

namespace {

// Range() leaves out its upper bound, so a likely value is taken in two draws of three. Otherwise
// the string has 0 to maxLength bytes of any value, zero bytes and invalid UTF-8 included.
std::string RandomString(Random& r, size_t maxLength, const std::vector<std::string>& likely = {}) {
    if (!likely.empty() && r.Range(0, 3) != 0) return likely[static_cast<size_t>(r.Range(0, int(likely.size())))];
    std::string s(static_cast<size_t>(r.Range(0, int(maxLength) + 1)), ' ');
    for (char& c : s) c = static_cast<char>(r.Range(0, 256));
    return s;
}

float RandomFloat(Random& r, float bound) { return r.Range(-bound, bound); }

Value RandomValue(Random& r) {
    switch (r.Range(0, 4)) {
        // The cast spreads the value over the whole int range, negatives included.
        case 0: return static_cast<int>(r.NextU32());
        case 1: return RandomFloat(r, 1e6f);
        case 2: return RandomString(r, 40);
        default: return Vec3{RandomFloat(r, 100), RandomFloat(r, 100), RandomFloat(r, 100)};
    }
}

uint32_t RandomView(Random& r) {
    switch (r.Range(0, 3)) {
        case 0: return static_cast<uint32_t>(r.Range(1, 8));  // scene objects
        // An actor number from 0 to 5 in the upper bits and a small index below, the same form as
        // ids that could be live in a room.
        case 1: return (static_cast<uint32_t>(r.Range(0, 6)) << netlimits::kActorViewShift) + uint32_t(r.Range(1, 6));
        // Setting the lowest bit keeps the id from being zero.
        default: return r.NextU32() | 1u;
    }
}

/// A random message that encodes: every field within its range, values chosen to hit the
/// interesting cases (known templates and handlers, ids near live ones) often.
Message RandomMessage(Random& r) {
    const std::vector<std::string> paths = {"Body", "Turret", "Spawnables/Crate", "Missing"};
    const std::vector<std::string> methods = {"Note", "Hit", "Aim", "Ping", "Secret", "Nope"};
    const int actor = r.Range(0, 6);
    // Draws 0 to 18: eighteen numbered cases and the default.
    switch (r.Range(0, 19)) {
        case 0: return Hello{uint32_t(r.Range(0, 3)), RandomString(r, 10, {kApp}), RandomString(r, 4, {"eu"}),
                             RandomString(r, 10, {kVersion}), RandomString(r, 32)};
        case 1: return JoinRandom{};
        case 2: return CreateRoom{r.Range(1, 5)};
        case 3: return LeaveRoom{};
        // The added "k" keeps the key from being empty, and with up to 31 characters before it the
        // key stays within 32.
        case 4: return SetProperty{actor, RandomString(r, 31, {"roomIndex"}) + "k", RandomValue(r)};
        case 5: return SetOpen{actor, r.Range(0, 2) == 1};
        case 6: return SetNickName{actor, RandomString(r, 32)};
        case 7: {
            Spawn s;
            s.actor = actor;
            s.viewId = RandomView(r);
            s.viewCount = r.Range(1, netlimits::kMaxViewsPerSpawn + 1);
            s.path = RandomString(r, 20, paths) + (r.Range(0, 8) == 0 ? "x" : "");
            // An empty path is replaced because the message has to encode; the method name below
            // gets the same treatment.
            if (s.path.empty()) s.path = "P";
            s.position = {RandomFloat(r, 1000), RandomFloat(r, 1000), RandomFloat(r, 1000)};
            s.rotation = {RandomFloat(r, 1), RandomFloat(r, 1), RandomFloat(r, 1), RandomFloat(r, 1)};
            s.group = r.Range(0, 256);
            s.roomObject = r.Range(0, 2) == 1;
            return s;
        }
        case 8: return Destroy{actor, RandomView(r)};
        case 9: {
            Rpc m;
            m.actor = actor;
            m.viewId = RandomView(r);
            m.route = static_cast<RpcRoute>(r.Range(0, 3));
            // A call routed to the host is never marked buffered here, since what this function
            // returns must encode.
            m.buffered = m.route != RpcRoute::Host && r.Range(0, 2) == 1;
            m.method = RandomString(r, 10, methods);
            if (m.method.empty()) m.method = "M";
            for (int i = r.Range(0, 4); i > 0; --i) m.args.push_back(RandomValue(r));
            return m;
        }
        case 10: {
            Sync m;
            m.actor = actor;
            for (int i = r.Range(1, 4); i > 0; --i) {
                // The sequence number covers all 16 bits, so old, repeated and wrapped values turn
                // up.
                SyncEntry e{RandomView(r), uint32_t(r.Range(0, 65536)), {}};
                for (int b = r.Range(0, 48); b > 0; --b) e.payload.push_back(static_cast<uint8_t>(r.Range(0, 256)));
                m.entries.push_back(std::move(e));
            }
            return m;
        }
        case 11: return Welcome{};
        case 12: return Refused{static_cast<NetCause>(r.Range(0, int(NetCause::NoEndpoint) + 1))};
        case 13: return JoinFailed{static_cast<JoinFailure>(r.Range(0, 4))};
        case 14: return Joined{r.NextU32(), r.Range(1, 6), r.Range(1, 6), r.Range(1, 5), r.Range(0, 2) == 1};
        case 15: return ActorJoined{r.Range(1, 6), RandomString(r, 32), r.Range(0, 2) == 1};
        case 16: return ActorLeft{r.Range(1, 6), r.Range(1, 6)};
        case 17: return JoinDone{};
        default: return RoomLeft{};
    }
}

// Takes one of four ways with equal chance: flip, cut, append or leave alone. The intact quarter
// matters, because it carries valid messages deep into the code under test.
std::vector<uint8_t> Mutate(Random& r, std::vector<uint8_t> bytes) {
    switch (r.Range(0, 4)) {
        case 0:  // flip a few bytes
            // The mask is 1 to 255, so a flip changes its byte. An empty message has no byte to
            // pick, hence the check.
            for (int i = r.Range(1, 4); i > 0 && !bytes.empty(); --i)
                bytes[static_cast<size_t>(r.Range(0, int(bytes.size())))] ^= static_cast<uint8_t>(r.Range(1, 256));
            break;
        // The new length runs from 0 up to the present size, so the result may be empty or uncut.
        case 1: bytes.resize(static_cast<size_t>(r.Range(0, int(bytes.size()) + 1))); break;
        case 2:
            for (int i = r.Range(1, 8); i > 0; --i) bytes.push_back(static_cast<uint8_t>(r.Range(0, 256)));
            break;
        default: break;  // intact
    }
    return bytes;
}

}  // namespace

TEST(NetFuzz, DecoderNeverAcceptsWhatItCannotWriteBackIdentically) {
    Random r(20240611);
    int accepted = 0;
    // Even rounds decode plain noise and odd rounds a mutated real message.
    for (int i = 0; i < 200000; ++i) {
        std::vector<uint8_t> bytes;
        if (i % 2 == 0) {
            bytes.resize(static_cast<size_t>(r.Range(0, 64)));
            for (auto& b : bytes) b = static_cast<uint8_t>(r.Range(0, 256));
            // Half the noise gets a known type in its first byte; otherwise nearly all of it would
            // be turned away there and the field readers would see little.
            if (!bytes.empty() && r.Range(0, 2) == 0) bytes[0] = static_cast<uint8_t>(r.Range(1, int(MsgType::Last) + 1));
        } else {
            Message m = RandomMessage(r);
            ASSERT_TRUE(Encode(m, bytes)) << ToString(TypeOf(m));
            bytes = Mutate(r, std::move(bytes));
        }
        Message m;
        // Refusing is a fine outcome. What is accepted must encode again to the very same bytes,
        // so a message has one form on the wire, and trailing or out-of-range data cannot slip
        // through.
        if (!Decode(bytes, m)) continue;
        ++accepted;
        std::vector<uint8_t> again;
        ASSERT_TRUE(Encode(m, again)) << "a decoded " << ToString(TypeOf(m)) << " holds a value out of range";
        ASSERT_EQ(again, bytes) << ToString(TypeOf(m));
    }
    // A quarter of the 100000 mutated messages stay intact, about 25000, and those must decode.
    EXPECT_GT(accepted, 20000) << "the mutated half should still decode often";
}

TEST(NetFuzz, RoomLogicSurvivesHostilePeers) {
    Log log;
    log.SetMinLevel(LogLevel::Error);
    NetHub hub(NetHubSettings::Accepting({kApp}), &log);
    Random r(7);
    struct Peer {
        std::unique_ptr<ClientTransport> t;
        std::vector<TransportEvent> inbox;
    };
    std::vector<Peer> peers(6);
    auto send = [&](Peer& p, const std::vector<uint8_t>& bytes) {
        p.t->Send(r.Range(0, 2) ? NetChannel::Reliable : NetChannel::Sync, bytes);
        p.t->Flush();
    };
    // Also used on a peer that is already connected: the assignment destroys its old transport,
    // which acts as a sudden departure. The pump comes before the Hello so that the hub knows the
    // connection by then.
    auto connect = [&](Peer& p) {
        p.t = hub.CreateTransport();
        p.t->Connect("", 0);
        std::vector<uint8_t> hello;
        Encode(Hello{netlimits::kProtocolVersion, kApp, "eu", kVersion, "p"}, hello);
        std::vector<uint8_t> join;
        Encode(r.Range(0, 2) ? Message(JoinRandom{}) : Message(CreateRoom{r.Range(1, 5)}), join);
        hub.Pump(hub.now());
        send(p, hello);
        send(p, join);
    };
    for (auto& p : peers) connect(p);
    double now = 0;
    for (int i = 0; i < 60000; ++i) {
        Peer& p = peers[static_cast<size_t>(r.Range(0, int(peers.size())))];
        std::vector<uint8_t> bytes;
        Encode(RandomMessage(r), bytes);
        send(p, Mutate(r, std::move(bytes)));
        // Messages pile up between pumps. Simulated time moves by 0.05 every 100 messages, 30
        // seconds over the test, whatever the machine's speed.
        if (i % 100 == 0) {
            now += 0.05;
            hub.Pump(now);
            // The answers are polled and thrown away, so that they do not pile up.
            for (auto& q : peers) q.t->Poll(now, q.inbox), q.inbox.clear();
            // Peers come and go, dropped ones reconnect.
            if (r.Range(0, 10) == 0) connect(peers[static_cast<size_t>(r.Range(0, int(peers.size())))]);
        }
        // Checked after every message: the limits hold, and the host is one of the room's actors,
        // which also rules out an empty room.
        for (auto& room : hub.server().rooms()) {
            ASSERT_LE(room.actors.size(), size_t(netlimits::kMaxRoomPeers));
            ASSERT_LE(room.objects, size_t(hub.server().settings().maxObjectsPerRoom));
            ASSERT_LE(room.bufferedCalls, size_t(hub.server().settings().maxBufferedCalls));
            ASSERT_TRUE(std::find(room.actors.begin(), room.actors.end(), room.hostActor) != room.actors.end());
        }
    }
    // Both counters must have moved, or the run would have tested just refusals or just good
    // traffic.
    EXPECT_GT(hub.server().stats().malformed, 0u);
    EXPECT_GT(hub.server().stats().relayed, 0u);
    // Destroying the transports drops the peers. After one more pump no peer may remain, and no
    // room without players.
    peers.clear();
    hub.Pump(now + 1);
    EXPECT_EQ(hub.server().peerCount(), 0u);
    EXPECT_EQ(hub.server().roomCount(), 0u);
}

namespace {

/// A transport the test feeds by hand.
class ScriptedTransport : public ClientTransport {
public:
    // The client owns the transport, so the feed is shared: the test keeps its own pointer and
    // goes on adding events.
    explicit ScriptedTransport(std::shared_ptr<std::deque<TransportEvent>> feed) : feed_(std::move(feed)) {}
    bool Connect(const std::string&, int) override {
        // Goes to the front so that the client sees the connection before any packet already
        // queued.
        feed_->push_front({TransportEvent::Kind::Connected, NetChannel::Reliable, NetCause::None, {}});
        return true;
    }
    void Disconnect() override {}
    void Send(NetChannel, std::span<const uint8_t>) override {}
    void Flush() override {}
    void Poll(double, std::vector<TransportEvent>& out) override {
        // Hands over everything queued, in order, in a single poll.
        while (!feed_->empty()) {
            out.push_back(std::move(feed_->front()));
            feed_->pop_front();
        }
    }

private:
    std::shared_ptr<std::deque<TransportEvent>> feed_;
};

}  // namespace

TEST(NetFuzz, ClientSurvivesAHostileService) {
    Random r(99);
    int total = 0;
    for (int round = 0; round < 20; ++round) {
        // A fresh game per round, so a connection that ended early or leftover objects do not
        // carry over.
        Runtime rt;
        rt.log().SetMinLevel(LogLevel::Error);
        rt.AddService<Journal>();
        auto feed = std::make_shared<std::deque<TransportEvent>>();
        auto& net = rt.AddService<NetClient>(rt, std::make_unique<ScriptedTransport>(feed));
        RegisterContent(rt);
        rt.LoadScene(1);
        // The test joins by itself, so that it decides when a Joined is due.
        rt.scene().FindObjectOfType<Connector>()->autoJoin = false;
        ASSERT_TRUE(net.ConnectWithVersion({kApp, "eu", "", 0}, kVersion));
        auto push = [&](const Message& m, bool mutate) {
            std::vector<uint8_t> bytes;
            Encode(m, bytes);
            if (mutate) bytes = Mutate(r, std::move(bytes));
            feed->push_back({TransportEvent::Kind::Packet, NetChannel::Reliable, NetCause::None, std::move(bytes)});
        };
        push(Welcome{}, false);
        // The Welcome has to be handled in a frame before the client is asked to join.
        rt.Frame(1 / 60.0f);
        net.JoinRandomRoom();
        push(Joined{1, 2, 1, 4, true}, false);
        push(ActorJoined{1, "host", true}, false);
        push(JoinDone{}, false);
        int delivered = 0;
        for (int i = 0; i < 2000; ++i, ++delivered) {
            Message m = RandomMessage(r);
            // A refusal ends the connection; keep it rare so that the rest is exercised.
            while (std::holds_alternative<Refused>(m) && r.Range(0, 50) != 0) m = RandomMessage(r);
            // One message in four goes through Mutate(), so the rest reach the client well formed
            // but out of place.
            push(m, r.Range(0, 4) == 0);
            if (i % 40 == 0) {
                rt.Frame(1 / 60.0f);
                // Stay in a room most of the time, so that room messages are exercised.
                if (!net.IsConnected()) {
                    // The round ends here. What was queued for the lost connection is dropped, and
                    // the client gets a bare Connected that it did not ask for.
                    feed->clear();
                    feed->push_back({TransportEvent::Kind::Connected, NetChannel::Reliable, NetCause::None, {}});
                    break;
                }
                if (!net.InRoom() && net.JoinRandomRoom()) push(Joined{r.NextU32(), r.Range(1, 6), r.Range(1, 6), 4, true}, false);
            }
        }
        // The last frame in the loop comes at i = 1960, so this also delivers the 39 messages
        // pushed after it.
        rt.Run(3);
        // Thousands of random Spawns must not make the scene grow without bound.
        EXPECT_LT(rt.scene().objectCount(), 2000u);
        total += delivered;
    }
    // Twenty full rounds would be 40000 messages; a quarter of that shows that connections did not
    // end early too often.
    EXPECT_GT(total, 10000) << "most rounds should run long";
}

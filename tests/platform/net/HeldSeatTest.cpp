// Seats of peers whose connection is gone: a silent peer taken for gone within the
// service's timeout, its seat held for the grace time, and taken back only with its own
// one-time secret; the room logic alone, driven packet by packet.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "platform/core/Log.h"
#include "platform/net/Protocol.h"
#include "platform/net/RoomDirectory.h"
#include "platform/net/RoomServer.h"

using namespace sc;
using namespace sc::proto;

namespace {

// Decodes what the server sends as it is sent and keeps it in order, so a test can ask afterwards
// what a given peer was told. The lists are never cleared, even when a test builds a second
// server.
class Recorder : public RoomServerOutput {
public:
    void Send(PeerId to, NetChannel, std::span<const uint8_t> packet) override {
        Message m;
        // A failed ASSERT returns from this function, so a packet that doesn't decode fails the
        // test and is not recorded.
        ASSERT_TRUE(Decode(packet, m));
        sent.push_back({to, std::move(m)});
    }
    void Drop(PeerId peer, NetCause cause) override { drops.push_back({peer, cause}); }
    std::vector<std::pair<PeerId, Message>> sent;
    std::vector<std::pair<PeerId, NetCause>> drops;
};

class HeldSeatTest : public ::testing::Test {
protected:
    // Some tests call this again in mid-test to get an empty server. The clock, the peer counter
    // and the recorded messages carry on, so new peers get ids that no older message is filed
    // under. Settings not assigned here, such as the join limits, keep what the test put in them.
    void SetUp() override {
        log.SetMinLevel(LogLevel::Debug);
        log.StartCapture();
        settings.applicationIds = {"app"};
        settings.seatGrace = 60;
        server = std::make_unique<RoomServer>(settings, out, log);
    }
    /// A peer of level 3 (it keeps alive) in the partition's room.
    PeerId Join(bool keepsAlive = true, std::string version = "1.1") {
        // Tries a random room first and makes one only if no Joined was recorded. The first caller
        // so ends up creating the room, with four seats, and the next callers land in it as actors
        // 2, 3 and 4. The answer must be recorded before Send returns, or each peer would make its
        // own room.
        const PeerId id = nextPeer++;
        server->OnConnect(id, now);
        Send(id, Hello{kProtocolVersion, "app", "eu", version, "nick" + std::to_string(id)});
        // Sent before the room is entered, so the server knows by then whether this peer should be
        // given a seat secret.
        if (keepsAlive) Send(id, KeepAlive{});
        Send(id, JoinRandom{});
        if (!Last<Joined>(id)) Send(id, CreateRoom{4});
        return id;
    }
    // Connects and greets but enters no room, which leaves the peer's first entry free to be the
    // Rejoin under test.
    PeerId Arrive(std::string version = "1.1") {
        const PeerId id = nextPeer++;
        server->OnConnect(id, now);
        Send(id, Hello{kProtocolVersion, "app", "eu", version, "back"});
        Send(id, KeepAlive{});
        return id;
    }
    // Goes through the real encoder and hands the server bytes, as a transport would. The packet
    // arrives at the fixture's current time, which moves only in Advance.
    void Send(PeerId id, const Message& m) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Encode(m, bytes));
        server->OnReceive(id, NetChannel::Reliable, bytes, now);
    }
    // The loop runs to the end instead of stopping at the first match, so the newest message of
    // the type wins. The result is a copy, which stays good when later sends make the vector grow.
    template <class T> std::optional<T> Last(PeerId id) const {
        std::optional<T> found;
        for (auto& [to, m] : out.sent)
            if (to == id)
                if (auto* t = std::get_if<T>(&m)) found = *t;
        return found;
    }
    template <class T> int Count(PeerId id) const {
        int n = 0;
        // Adds the truth value of the whole condition: 1 for a message of type T to this peer,
        // else 0.
        for (auto& [to, m] : out.sent) n += to == id && std::holds_alternative<T>(m);
        return n;
    }
    // Moves the clock in quarter seconds, so 2.75 makes 11 ticks and 0 makes none. The listed
    // peers send before each tick and are fresh when the server looks for silent ones; a peer left
    // out of the list falls silent.
    void Advance(double seconds, std::initializer_list<PeerId> alive = {}) {
        for (double t = 0; t < seconds; t += 0.25) {
            now += 0.25;
            for (PeerId p : alive) Send(p, KeepAlive{});
            server->Tick(now);
        }
    }
    Rejoin TicketOf(PeerId id) const {
        auto t = Last<SeatToken>(id);
        EXPECT_TRUE(t) << "peer " << id << " was given no seat secret";
        // Without a token the expectation above has already failed the test; the empty ticket just
        // lets it run on without reading an empty optional.
        return t ? Rejoin{t->roomId, t->actor, t->secret} : Rejoin{};
    }
    bool Dropped(PeerId id) const {
        for (auto& d : out.drops)
            if (d.first == id) return true;
        return false;
    }

    // Members are destroyed in reverse order, so the server goes before the log and the recorder
    // it was given. Keep it declared after them.
    Log log;
    Recorder out;
    RoomServerSettings settings;
    std::unique_ptr<RoomServer> server;
    PeerId nextPeer = 1;
    double now = 0;
};

}  // namespace

TEST_F(HeldSeatTest, ASilentHostIsTakenForGoneWithinTheTimeoutAndTheNextPeerHosts) {
    const PeerId host = Join(), b = Join(), old = Join(false);
    ASSERT_EQ(Last<Joined>(b)->hostActor, 1);
    // Nobody but b sends from here on. The host has been silent for 2.75 s after this call and for
    // 3.25 s after the next one, which puts the two checks on either side of the timeout.
    Advance(2.75, {b});
    EXPECT_FALSE(Dropped(host)) << "silent for less than the 3 s timeout";
    Advance(0.5, {b});
    EXPECT_TRUE(Dropped(host));
    auto away = Last<ActorAway>(b);
    ASSERT_TRUE(away) << "the others see the host's seat held, not left";
    EXPECT_EQ(away->actor, 1);
    EXPECT_EQ(away->hostActor, 2);
    EXPECT_EQ(Count<ActorLeft>(b), 0);
    EXPECT_FALSE(Dropped(old)) << "a level-2 peer sends no keep-alives and keeps the transport's timeout";
    EXPECT_FALSE(Last<SeatToken>(old)) << "nor is it given a secret it would not understand";
}

TEST_F(HeldSeatTest, ADroppedPeerTakesItsSeatBackWithItsObjectsAndANewSecret) {
    const PeerId a = Join(), b = Join();
    Spawn body;
    // The owner's actor number sits in the high bits of a view id, so this is view 1 of actor 2,
    // the seat b holds.
    body.viewId = (2u << netlimits::kActorViewShift) + 1;
    body.path = "Player";
    Send(b, body);
    const Rejoin ticket = TicketOf(b);
    server->OnDisconnect(b);
    EXPECT_EQ(Last<ActorAway>(a)->actor, 2);
    ASSERT_EQ(server->rooms().size(), 1u);
    EXPECT_EQ(server->rooms()[0].objects, 1u) << "its body stays in the room";
    EXPECT_EQ(server->rooms()[0].away, std::vector<int>{2});

    // The returning player has a new peer id. What ties it to actor 2 is the ticket alone.
    const PeerId back = Arrive();
    Send(back, ticket);
    auto joined = Last<Joined>(back);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->actor, 2) << "the same seat";
    EXPECT_EQ(Last<Spawn>(back)->viewId, body.viewId) << "its own body comes with the snapshot";
    EXPECT_TRUE(Last<ActorBack>(a));
    const Rejoin next = TicketOf(back);
    EXPECT_FALSE(SameSecret(next.secret, ticket.secret)) << "a secret is good once";
    EXPECT_EQ(server->stats().rejoins, 1u);
}

TEST_F(HeldSeatTest, ARejoinIsRefusedClearlyUnlessItsSecretHoldsThatSeat) {
    struct Case {
        const char* what;
        std::function<Rejoin(const Rejoin&)> alter;
        std::string version = "1.1";
        double wait = 0;
    };
    // Each case changes one thing about an otherwise good ticket: one bit of the secret, the seat
    // (actor 1 is a's own), the room, the version given in the Hello, or the time, where 61 s is
    // just past the 60 s of grace.
    const std::vector<Case> cases = {
        {"another secret", [](Rejoin r) { r.secret.bytes[7] ^= 1; return r; }},
        {"another seat", [](Rejoin r) { r.actor = 1; return r; }},
        {"another room", [](Rejoin r) { r.roomId += 1; return r; }},
        {"another partition", [](Rejoin r) { return r; }, "1.2"},
        {"after the grace time", [](Rejoin r) { return r; }, "1.1", 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server for each case makes b actor 2 again and starts the refusal count from zero,
        // which the exact count of 1 below relies on.
        SetUp();
        const PeerId a = Join();
        const PeerId b = Join();
        const Rejoin ticket = TicketOf(b);
        server->OnDisconnect(b);
        // Peer a keeps alive during the wait, so the room itself is still there when the grace
        // time ends and the refusal is about the seat.
        Advance(c.wait, {a});
        const PeerId other = Arrive(c.version);
        Send(other, c.alter(ticket));
        EXPECT_FALSE(Last<Joined>(other));
        ASSERT_TRUE(Last<JoinFailed>(other));
        EXPECT_EQ(Last<JoinFailed>(other)->reason, JoinFailure::RejoinRefused);
        EXPECT_EQ(server->stats().refusalsOf(Refusal::RejoinRefused), 1u);
    }
}

TEST_F(HeldSeatTest, ASecretIsGoodOnceAndNeverLogged) {
    const PeerId a = Join(), b = Join();
    const Rejoin ticket = TicketOf(b);
    server->OnDisconnect(b);
    const PeerId first = Arrive();
    Send(first, ticket);
    ASSERT_TRUE(Last<Joined>(first));
    // Puts the seat back on hold, so the second attempt fails because of its old secret and not
    // because somebody is sitting there.
    server->OnDisconnect(first);
    const PeerId second = Arrive();
    Send(second, ticket);
    EXPECT_EQ(Last<JoinFailed>(second)->reason, JoinFailure::RejoinRefused) << "the used secret";
    EXPECT_TRUE(Last<ActorAway>(a));
    char hex[3];
    std::string text;
    // Spells the secret as lowercase hex, two digits a byte, and looks for that run in each
    // captured line. Capture starts at Debug level in SetUp, so the detailed lines are searched
    // too.
    for (uint8_t byte : ticket.secret.bytes) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        text += hex;
    }
    for (const auto& e : log.captured()) EXPECT_EQ(e.text.find(text), std::string::npos) << e.text;
}

// A peer whose address changed comes in on a new connection while the service still
// counts the old one as there: the secret tells it whose seat it is.
TEST_F(HeldSeatTest, ANewConnectionWithTheSecretTakesTheSeatFromTheOldOne) {
    const PeerId a = Join(), b = Join();
    const Rejoin ticket = TicketOf(b);
    // There is no OnDisconnect for b here: both connections are open when the ticket arrives.
    const PeerId moved = Arrive();
    Send(moved, ticket);
    ASSERT_TRUE(Last<Joined>(moved));
    EXPECT_EQ(Last<Joined>(moved)->actor, 2);
    EXPECT_TRUE(Dropped(b)) << "the old connection is let go";
    // Still one entry for actor 2: the seat changed hands and was not added a second time.
    EXPECT_EQ(server->rooms()[0].actors, (std::vector<int>{1, 2}));
    EXPECT_EQ(Count<ActorLeft>(a), 0);
}

TEST_F(HeldSeatTest, AHeldSeatIsFreedAfterItsGraceTimeWithItsObjects) {
    const PeerId a = Join(), b = Join();
    Spawn gadget;
    gadget.viewId = (2u << netlimits::kActorViewShift) + 1;
    gadget.path = "Charge";
    Send(b, gadget);
    server->OnDisconnect(b);
    // The two waits add up to 59 s and then 60.5 s, one on each side of the 60 s grace. Peer a has
    // to keep alive throughout, or it would be timed out itself.
    Advance(59, {a});
    EXPECT_EQ(server->rooms()[0].objects, 1u);
    EXPECT_EQ(Count<ActorLeft>(a), 0);
    Advance(1.5, {a});
    ASSERT_TRUE(Last<ActorLeft>(a));
    EXPECT_EQ(Last<ActorLeft>(a)->actor, 2);
    EXPECT_EQ(server->rooms()[0].objects, 0u);
    EXPECT_TRUE(server->rooms()[0].away.empty());
    EXPECT_EQ(server->stats().seatsExpired, 1u);
}

TEST_F(HeldSeatTest, ALeaverOrTheLastOneOutFreesTheSeatsAtOnce) {
    {
        SCOPED_TRACE("a leave is not a drop");
        const PeerId a = Join(), b = Join();
        Send(b, LeaveRoom{});
        EXPECT_TRUE(Last<ActorLeft>(a));
        EXPECT_TRUE(server->rooms()[0].away.empty());
    }
    {
        SCOPED_TRACE("nobody left to hold a seat for");
        SetUp();
        const PeerId a = Join(), b = Join();
        server->OnDisconnect(b);
        // No time passes between the two disconnects, so b's seat is well within its grace time
        // when the room goes.
        server->OnDisconnect(a);
        EXPECT_TRUE(server->rooms().empty());
    }
}

TEST_F(HeldSeatTest, AHeldSeatCountsAsTakenAndARejoinAgainstTheJoinLimits) {
    // One entry per connection, and at 0.01 a second the next would take 100 s to earn. The clock
    // stands still in this test, so none is earned back.
    settings.joinBurst = 1;
    settings.joinsPerSecond = 0.01f;
    SetUp();
    Join();
    Join();
    Join();
    const PeerId d = Join();
    const Rejoin ticket = TicketOf(d);
    server->OnDisconnect(d);
    const PeerId fifth = Join();
    // Join makes a new room when it finds no free seat, so being in a room proves nothing. What
    // counts is that it isn't the full one with d's held seat.
    EXPECT_FALSE(Last<Joined>(fifth) && Last<Joined>(fifth)->roomId == ticket.roomId) << "the held seat is not free";
    // One entry in the burst: the rejoin is the connection's one entry, a second is limited.
    const PeerId back = Arrive();
    Send(back, ticket);
    ASSERT_TRUE(Last<Joined>(back));
    Send(back, LeaveRoom{});
    // This ticket is the newest one, issued by the rejoin above. The attempt is counted under the
    // join limit.
    Send(back, TicketOf(back));
    EXPECT_EQ(server->stats().joinsLimited, 1u);
}

// Rooms spread over the workers: a rejoin that arrives at a worker without the room is sent
// to the one that holds it, through the directory, as a join would be.
TEST_F(HeldSeatTest, ARejoinAtAnotherNodeIsSentToTheRoomsNode) {
    // Declared before nodeB, so that node is destroyed first and the directory outlives it.
    LocalRoomDirectory directory;
    Recorder outB;
    auto nodeB = std::make_unique<RoomServer>(settings, outB, log);
    server->JoinDirectory(directory, RoomNode{"a", "", 1000, 8}, now);
    nodeB->JoinDirectory(directory, RoomNode{"b", "", 1001, 8}, now);
    const PeerId a = Join(), b = Join();
    ASSERT_TRUE(Last<Joined>(b)) << "both on node a";
    const Rejoin ticket = TicketOf(b);
    server->OnDisconnect(b);
    (void)a;
    // The fixture's Send and Arrive talk to the first server, so the same greeting, keep-alive and
    // ticket are encoded by hand for this one. The id 50 is known to nodeB alone.
    nodeB->OnConnect(50, now);
    std::vector<uint8_t> bytes;
    for (const Message& m : {Message{Hello{kProtocolVersion, "app", "eu", "1.1", "x"}}, Message{KeepAlive{}},
                             Message{ticket}}) {
        bytes.clear();
        ASSERT_TRUE(Encode(m, bytes));
        nodeB->OnReceive(50, NetChannel::Reliable, bytes, now);
    }
    std::optional<RejoinRedirect> redirect;
    for (auto& [to, m] : outB.sent)
        if (auto* r = std::get_if<RejoinRedirect>(&m)) redirect = *r;
    EXPECT_TRUE(redirect);
    if (redirect) {
        // The port node a gave when it joined the directory; node b's own is 1001.
        EXPECT_EQ(redirect->port, 1000u);
    }
    server.reset();  // before the directory it names
}

// A peer of level 2 in the same room knows nothing of held seats: it sees the peer leave,
// and come back as a new arrival with what it owns, never a message it cannot read.
TEST_F(HeldSeatTest, APeerOfTheOldLevelSeesALeaveAndAJoinInstead) {
    const PeerId a = Join(), old = Join(false), b = Join();
    Spawn body;
    // The old peer joined second, so b is actor 3 here and its view id must say so.
    body.viewId = (3u << netlimits::kActorViewShift) + 1;
    body.path = "Player";
    Send(b, body);
    const Rejoin ticket = TicketOf(b);
    server->OnDisconnect(b);
    EXPECT_TRUE(Last<ActorAway>(a));
    EXPECT_FALSE(Last<ActorAway>(old));
    ASSERT_TRUE(Last<ActorLeft>(old));
    EXPECT_EQ(Last<ActorLeft>(old)->actor, 3);
    // The old peer already saw this body when b first spawned it, so the return is measured as one
    // Spawn more.
    const int spawnsBefore = Count<Spawn>(old);
    const PeerId back = Arrive();
    Send(back, ticket);
    ASSERT_TRUE(Last<Joined>(back));
    EXPECT_TRUE(Last<ActorBack>(a));
    EXPECT_FALSE(Last<ActorBack>(old));
    ASSERT_TRUE(Last<ActorJoined>(old));
    EXPECT_EQ(Last<ActorJoined>(old)->actor, 3);
    EXPECT_EQ(Count<Spawn>(old), spawnsBefore + 1) << "its body again";
}

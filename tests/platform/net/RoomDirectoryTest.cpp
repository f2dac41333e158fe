// The room directory on its own, and room servers that meet through it (no sockets).
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/core/Log.h"
#include "platform/net/Protocol.h"
#include "platform/net/RoomDirectory.h"
#include "platform/net/RoomServer.h"

using namespace sc;
using namespace sc::proto;

namespace {

RoomNode Node(const std::string& id, int capacity = 8) { return RoomNode{id, "", 27000, capacity}; }

class RoomDirectoryTest : public ::testing::Test {
public:
    void SetUp() override {
        for (const char* n : {"a", "b", "c"}) dir.Renew(Node(n), now);
    }
    // A seat in an open room of the partition, or a new room: what a join does.
    SeatTicket Seat(const std::string& partition, const std::string& via = "a") {
        auto t = dir.ReserveSeat(partition, now);
        if (!t) t = dir.ReserveRoom(partition, 4, via, now);
        EXPECT_TRUE(t.has_value());
        return t.value_or(SeatTicket{});
    }
    // Time passes with every node alive.
    void Advance(double seconds) {
        for (double t = 0; t < seconds; t += 1) {
            now += 1;
            for (const char* n : {"a", "b", "c"}) dir.Renew(Node(n), now);
        }
    }
    SeatTicket Occupy(const std::string& partition, const std::string& via = "a") {
        SeatTicket t = Seat(partition, via);
        EXPECT_TRUE(dir.Claim(t.token, t.node.id, now).has_value());
        return t;
    }

    LocalRoomDirectory dir{RoomDirectorySettings{3.0, 10.0}};
    double now = 100;
};

TEST_F(RoomDirectoryTest, ThePeersOfOnePartitionMeetAndOtherPartitionsStayApart) {
    // Eight seats of one code through three different nodes fill two rooms of four.
    std::map<uint32_t, int> seats;
    const char* via[] = {"a", "b", "c", "a", "b", "c", "a", "b"};
    for (const char* v : via) ++seats[Occupy("app|eu|1.1 12345", v).room];
    ASSERT_EQ(seats.size(), 2u);
    for (auto& [room, n] : seats) EXPECT_EQ(n, 4) << room;
    // Another code, and the same code in another region, each get a room of their own.
    const uint32_t other = Occupy("app|eu|1.1 54321").room;
    const uint32_t region = Occupy("app|us|1.1 12345").room;
    EXPECT_FALSE(seats.count(other));
    EXPECT_FALSE(seats.count(region));
    EXPECT_NE(other, region);
}

TEST_F(RoomDirectoryTest, NewRoomsGoToTheLeastLoadedNodeSoQuickPlaySpreads) {
    std::map<std::string, int> perNode;
    for (int i = 0; i < 12; ++i) {
        SeatTicket t = *dir.ReserveRoom("quick", 4, "a", now);  // every one entered through "a"
        ++perNode[t.node.id];
        dir.Claim(t.token, t.node.id, now);
    }
    EXPECT_EQ(perNode, (std::map<std::string, int>{{"a", 4}, {"b", 4}, {"c", 4}}));
    // The node a client entered through wins a tie.
    EXPECT_EQ(dir.ReserveRoom("quick", 4, "c", now)->node.id, "c");
}

TEST_F(RoomDirectoryTest, SeatsAreReservedBeforeTheyAreClaimed) {
    // Four outstanding tickets fill a room of four: a fifth seeker gets none.
    SeatTicket first = *dir.ReserveRoom("p", 4, "a", now);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dir.ReserveSeat("p", now)->room, first.room);
    EXPECT_FALSE(dir.ReserveSeat("p", now));
    EXPECT_TRUE(dir.Claim(first.token, "a", now));
    EXPECT_FALSE(dir.Claim(first.token, "a", now)) << "a ticket is good once";
    // A departure frees a seat again.
    dir.Left(first.room);
    EXPECT_EQ(dir.ReserveSeat("p", now)->room, first.room);
}

TEST_F(RoomDirectoryTest, TicketsThatCannotBeClaimedGiveNoSeat) {
    struct Case {
        const char* name;
        std::function<bool(RoomDirectoryTest&, SeatTicket&)> claim;
    };
    const Case cases[] = {
        {"unknown token", [](auto& f, auto& t) { return f.dir.Claim(t.token + 1, t.node.id, f.now).has_value(); }},
        {"another node",
         [](auto& f, auto& t) { return f.dir.Claim(t.token, t.node.id == "b" ? "c" : "b", f.now).has_value(); }},
        {"expired",
         [](auto& f, auto& t) {
             f.Advance(11);
             return f.dir.Claim(t.token, t.node.id, f.now).has_value();
         }},
        {"room closed meanwhile",
         [](auto& f, auto& t) {
             f.dir.SetOpen(t.room, false);
             return f.dir.Claim(t.token, t.node.id, f.now).has_value();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string partition = std::string("p-") + c.name;
        SeatTicket host = Occupy(partition);  // node "a", one occupant
        SeatTicket t = *dir.ReserveSeat(partition, now);
        ASSERT_EQ(t.room, host.room);
        EXPECT_FALSE(c.claim(*this, t));
    }
    // An expired ticket's seat is free again.
    SeatTicket host = Occupy("q");
    for (int i = 0; i < 3; ++i) dir.ReserveSeat("q", now);
    EXPECT_FALSE(dir.ReserveSeat("q", now));
    Advance(11);
    auto again = dir.ReserveSeat("q", now);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->room, host.room);
}

TEST_F(RoomDirectoryTest, ANodeThatStopsRenewingIsForgottenWithItsRooms) {
    const SeatTicket onB = Occupy("p", "b");
    ASSERT_EQ(onB.node.id, "b");
    // "a" and "c" renew, "b" has died: within the node lifetime it still counts...
    now += 2;
    dir.Renew(Node("a"), now);
    dir.Renew(Node("c"), now);
    EXPECT_TRUE(dir.Knows("b"));
    // ...past it, it and its room are gone, and no seat or new room is sent there.
    now += 1.5;
    dir.Renew(Node("a"), now);
    dir.Renew(Node("c"), now);
    EXPECT_FALSE(dir.Knows("b"));
    EXPECT_EQ(dir.RoomsOf("b"), 0);
    EXPECT_FALSE(dir.ReserveSeat("p", now));
    for (int i = 0; i < 6; ++i) EXPECT_NE(dir.ReserveRoom("p", 4, "b", now)->node.id, "b");
}

TEST_F(RoomDirectoryTest, FullNodesTakeNoNewRoom) {
    LocalRoomDirectory small;
    small.Renew(Node("only", 2), now);
    EXPECT_TRUE(small.ReserveRoom("p", 4, "only", now));
    EXPECT_TRUE(small.ReserveRoom("p", 4, "only", now));
    EXPECT_FALSE(small.ReserveRoom("p", 4, "only", now));
}

// ---- room servers as nodes of one directory ----

class Recorder : public RoomServerOutput {
public:
    void Send(PeerId to, NetChannel, std::span<const uint8_t> packet) override {
        Message m;
        ASSERT_TRUE(Decode(packet, m));
        sent[to].push_back(std::move(m));
    }
    void Drop(PeerId, NetCause) override {}
    std::map<PeerId, std::vector<Message>> sent;
};

class NodesTest : public ::testing::Test {
protected:
    struct NodeUnderTest {
        Recorder out;
        std::unique_ptr<RoomServer> server;
        PeerId next = 1;
    };
    void SetUp() override {
        log.SetMinLevel(LogLevel::Error);
        RoomServerSettings s;
        s.applicationIds = {"app"};
        for (int i = 0; i < 2; ++i) {
            nodes[i].server = std::make_unique<RoomServer>(s, nodes[i].out, log);
            nodes[i].server->JoinDirectory(dir, RoomNode{"n" + std::to_string(i), "", 30000 + i, 8}, now);
        }
    }
    void Send(int node, PeerId peer, const Message& m) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Encode(m, bytes));
        nodes[node].server->OnReceive(peer, NetChannel::Reliable, bytes, now);
    }
    PeerId Connect(int node, const std::string& version) {
        const PeerId id = nodes[node].next++;
        nodes[node].server->OnConnect(id, now);
        Send(node, id, Hello{kProtocolVersion, "app", "eu", version, "n"});
        return id;
    }
    template <class T>
    std::optional<T> Last(int node, PeerId peer) {
        auto& list = nodes[node].out.sent[peer];
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (auto* t = std::get_if<T>(&*it)) return *t;
        return std::nullopt;
    }
    /// The game's join on `node`: random, then create; a redirect is followed as the client
    /// does. Returns the node and peer where it ended.
    std::pair<int, PeerId> Join(int node, const std::string& version) {
        PeerId peer = Connect(node, version);
        Send(node, peer, JoinRandom{});
        if (Last<JoinFailed>(node, peer)) Send(node, peer, proto::CreateRoom{4});
        if (auto r = Last<Redirect>(node, peer)) {
            const int there = static_cast<int>(r->port) - 30000;
            nodes[node].server->OnDisconnect(peer);
            peer = Connect(there, version);
            Send(there, peer, ClaimSeat{r->token});
            node = there;
        }
        return {node, peer};
    }

    Log log;
    LocalRoomDirectory dir;
    NodeUnderTest nodes[2];
    double now = 50;
};

TEST_F(NodesTest, AJoinThroughAnyNodeEndsInThePartitionsRoom) {
    auto [hostNode, host] = Join(0, "1.1 777");
    ASSERT_TRUE(Last<Joined>(hostNode, host));
    const uint32_t room = Last<Joined>(hostNode, host)->roomId;
    // The second and third come in through the other node and are sent to the room's.
    for (int i = 0; i < 2; ++i) {
        auto [n, p] = Join(1 - hostNode, "1.1 777");
        EXPECT_EQ(n, hostNode);
        ASSERT_TRUE(Last<Joined>(n, p));
        EXPECT_EQ(Last<Joined>(n, p)->roomId, room);
        EXPECT_EQ(Last<Joined>(n, p)->hostActor, 1);
    }
    EXPECT_EQ(nodes[1 - hostNode].server->stats().redirected, 2u);
    EXPECT_EQ(nodes[hostNode].server->rooms().at(0).actors.size(), 3u);
    // Another code creates a room of its own, on the node with fewer rooms.
    auto [otherNode, other] = Join(hostNode, "1.1 778");
    EXPECT_EQ(otherNode, 1 - hostNode);
    EXPECT_EQ(Last<Joined>(otherNode, other)->actor, 1);
}

TEST_F(NodesTest, ClosedRoomsAndRefusedTicketsBehaveAsOnOneServer) {
    auto [hostNode, host] = Join(0, "1.1 9");
    // The host closes the room (a mission started): the next peer gets a room of its own.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Encode(SetOpen{0, false}, bytes));
    nodes[hostNode].server->OnReceive(host, NetChannel::Reliable, bytes, now);
    auto [n, p] = Join(1 - hostNode, "1.1 9");
    EXPECT_NE(Last<Joined>(n, p)->roomId, Last<Joined>(hostNode, host)->roomId);

    // A ticket shown twice, or in another partition, or on a node without it, is refused.
    PeerId seeker = Connect(1 - n, "1.1 9");
    Send(1 - n, seeker, JoinRandom{});
    auto r = Last<Redirect>(1 - n, seeker);
    ASSERT_TRUE(r);
    PeerId thief = Connect(n, "1.1 10");
    Send(n, thief, ClaimSeat{r->token});
    EXPECT_EQ(Last<JoinFailed>(n, thief)->reason, JoinFailure::NoOpenRoom);
    PeerId wrongNode = Connect(1 - n, "1.1 9");
    Send(1 - n, wrongNode, ClaimSeat{r->token});
    EXPECT_TRUE(Last<JoinFailed>(1 - n, wrongNode));
    EXPECT_GE(nodes[n].server->stats().ticketsRefused, 1u);
    EXPECT_GE(nodes[n].server->stats().refusalsOf(Refusal::TicketRefused), 1u);
    EXPECT_GE(nodes[1 - n].server->stats().refusalsOf(Refusal::TicketRefused), 1u);
    // The seat the thief could not take went back: the room of "1.1 9" still has three free.
    EXPECT_EQ(nodes[n].server->rooms().size(), 1u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(dir.ReserveSeat(std::string("app") + '\x1f' + "eu" + '\x1f' + "1.1 9", now));
}

// A server renewed by another thread keeps what that thread needs, and never renews itself
// (a renewal on the server's own thread would make its frames wait on the store).
TEST_F(NodesTest, AServerRenewedElsewhereKeepsItsRoomsForTheRenewerAndNeverRenewsItself) {
    HeldRooms held;
    struct Reset {  // the server goes before what it keeps its rooms in
        std::unique_ptr<RoomServer>& server;
        ~Reset() { server.reset(); }
    } reset{nodes[1].server};
    RoomServerSettings s;
    s.applicationIds = {"app"};
    nodes[1].server = std::make_unique<RoomServer>(s, nodes[1].out, log);
    nodes[1].server->JoinDirectory(dir, RoomNode{"n1", "", 30001, 8}, now, &held);
    auto [n, host] = Join(1, "2.0 1");
    ASSERT_EQ(n, 1);
    auto [m, guest] = Join(0, "2.0 1");
    ASSERT_EQ(m, 1);
    auto rooms = held.Snapshot();
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].id, Last<Joined>(1, host)->roomId);
    EXPECT_EQ(rooms[0].occupants, 2);
    EXPECT_EQ(rooms[0].maxPeers, 4);
    EXPECT_TRUE(rooms[0].open);
    Send(1, host, SetOpen{0, false});
    EXPECT_FALSE(held.Snapshot().at(0).open);
    nodes[1].server->OnDisconnect(guest);
    EXPECT_EQ(held.Snapshot().at(0).occupants, 1);
    nodes[1].server->OnDisconnect(host);
    EXPECT_TRUE(held.Snapshot().empty());

    for (int i = 0; i < 10; ++i) {
        now += 1.0;
        for (auto& node : nodes) node.server->Tick(now);
    }
    EXPECT_TRUE(dir.Knows("n0"));
    EXPECT_FALSE(dir.Knows("n1")) << "renewed by no one but itself";
    EXPECT_FALSE(held.retired());
    nodes[1].server->Drain();
    EXPECT_TRUE(held.retired()) << "a drained node must not be announced again";
}

}  // namespace

namespace {

// A shared directory whose store has gone away (as a Redis that stops answering), or one
// that answers that every node is full: the room server says which.
class OutOfSeats final : public RoomDirectory {
public:
    bool storeDown = true;
    void Renew(const RoomNode&, double) override {}
    void Forget(const std::string&) override {}
    SeatAnswer ReserveSeat(const std::string&, double) override { return Answer(); }
    SeatAnswer ReserveRoom(const std::string&, int, const std::string&, double) override { return Answer(); }
    std::optional<SeatTicket> Claim(uint64_t, const std::string&, double) override { return std::nullopt; }
    void Left(uint32_t) override {}
    void SetOpen(uint32_t, bool) override {}

private:
    SeatAnswer Answer() const { return storeDown ? SeatAnswer::Unavailable() : SeatAnswer(std::nullopt); }
};

TEST(RoomDirectoryAnswers, AnOutageOfTheDirectoryIsLoggedAsAnOutageAndAFullServiceAsFull) {
    for (bool down : {true, false}) {
        SCOPED_TRACE(down ? "store down" : "every node full");
        Log log;
        log.SetMinLevel(LogLevel::Error);
        log.StartCapture();
        OutOfSeats dir;
        dir.storeDown = down;
        Recorder out;
        RoomServerSettings s;
        s.applicationIds = {"app"};
        RoomServer server(s, out, log);
        server.JoinDirectory(dir, RoomNode{"n0", "", 30000, 8}, 1);
        auto send = [&](const Message& m) {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(Encode(m, bytes));
            server.OnReceive(1, NetChannel::Reliable, bytes, 1);
        };
        server.OnConnect(1, 1);
        send(Hello{kProtocolVersion, "app", "eu", "1.1 5", "n"});
        send(JoinRandom{});
        send(proto::CreateRoom{4});
        ASSERT_FALSE(out.sent[1].empty());
        const auto* failed = std::get_if<JoinFailed>(&out.sent[1].back());
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->reason, JoinFailure::TooManyRooms);
        EXPECT_EQ(log.Contains("room directory is unavailable", LogLevel::Warning), down);
        EXPECT_EQ(log.Contains("every node is at its room limit", LogLevel::Warning), !down);
        // The status line counts an outage as such, not as full rooms.
        const auto& refusals = server.stats().refusals;
        EXPECT_EQ(refusals[size_t(Refusal::DirectoryUnavailable)], down ? 2u : 0u);
        EXPECT_EQ(refusals[size_t(Refusal::RoomLimit)], down ? 0u : 1u);
    }
}

}  // namespace

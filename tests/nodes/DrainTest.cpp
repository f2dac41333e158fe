// A draining room server, in process: no new room, no new peer, its rooms play on.
#include <gtest/gtest.h>

#include <map>

#include "platform/core/Log.h"
#include "platform/net/Protocol.h"
#include "platform/net/RoomDirectory.h"
#include "platform/net/RoomServer.h"

using namespace sc;
using namespace sc::proto;

namespace {

// Decodes every packet the server sends and files it under its receiver in sending order, so that
// Last can look up a peer's newest reply; drops are not recorded.
class Recorder : public RoomServerOutput {
public:
    void Send(PeerId to, NetChannel, std::span<const uint8_t> packet) override {
        Message m;
        // A failed assertion returns from here, so a packet that does not decode fails the test
        // and is not stored.
        ASSERT_TRUE(Decode(packet, m));
        sent[to].push_back(std::move(m));
    }
    void Drop(PeerId, NetCause) override {}
    std::map<PeerId, std::vector<Message>> sent;
};

// The server is built on `out`, so `out` is declared first and destroyed last.
struct Node {
    Recorder out;
    std::unique_ptr<RoomServer> server;
    PeerId next = 1;
};

class DrainTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.SetMinLevel(LogLevel::Error);
        // Has to match the application id that Enter puts in its Hello.
        settings.applicationIds = {"app"};
    }
    // A null `directory` leaves the server on its own, and `id` is then unused.
    void Start(Node& n, RoomDirectory* directory, const std::string& id) {
        n.server = std::make_unique<RoomServer>(settings, n.out, log);
        if (directory) n.server->JoinDirectory(*directory, RoomNode{id, "", 30000, 8}, now);
    }
    void Send(Node& n, PeerId peer, const Message& m) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Encode(m, bytes));
        n.server->OnReceive(peer, NetChannel::Reliable, bytes, now);
    }
    // Connects a new peer, greets, then sends `join`. Ids count up per node, so two nodes can both
    // have a peer 1; each node's own recorder keeps them apart.
    PeerId Enter(Node& n, const std::string& version, const Message& join) {
        const PeerId id = n.next++;
        n.server->OnConnect(id, now);
        Send(n, id, Hello{kProtocolVersion, "app", "eu", version, "n"});
        Send(n, id, join);
        return id;
    }
    // Searches from the newest message back and returns a copy, or nullopt when the peer was sent
    // no T.
    template <class T>
    static std::optional<T> Last(Node& n, PeerId peer) {
        auto& list = n.out.sent[peer];
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (auto* t = std::get_if<T>(&*it)) return *t;
        return std::nullopt;
    }

    Log log;
    RoomServerSettings settings;
    // The servers' only clock: it stands still unless a test advances it.
    double now = 10;
};

TEST_F(DrainTest, OnItsOwnItRefusesNewRoomsAndNewPeersWhileItsRoomPlaysOn) {
    Node n;
    Start(n, nullptr, "");
    const PeerId host = Enter(n, "1.1 5", proto::CreateRoom{4});
    ASSERT_TRUE(Last<Joined>(n, host));
    n.server->Drain();
    EXPECT_TRUE(n.server->draining());

    const PeerId creator = Enter(n, "1.1 6", proto::CreateRoom{4});
    EXPECT_EQ(Last<JoinFailed>(n, creator)->reason, JoinFailure::TooManyRooms);
    // Same version as the host's room, which has three of its four seats free, so only the
    // draining can be the reason for the refusal.
    const PeerId mate = Enter(n, "1.1 5", JoinRandom{});
    EXPECT_EQ(Last<JoinFailed>(n, mate)->reason, JoinFailure::NoOpenRoom) << "a room in its last minutes takes no one";
    EXPECT_EQ(n.server->roomCount(), 1u);

    // The room still works: a spawn from its host is accepted.
    const uint64_t before = n.server->stats().rejected;
    Spawn s;
    // The actor number sits above the shift: 1 for the room's first peer, with 1 as the low part.
    s.viewId = (1u << netlimits::kActorViewShift) + 1;
    s.path = "Body";
    Send(n, host, s);
    EXPECT_EQ(n.server->stats().rejected, before);
    EXPECT_EQ(n.server->rooms().at(0).objects, 1u);
    // It ends when its last peer leaves.
    n.server->OnDisconnect(host);
    EXPECT_EQ(n.server->roomCount(), 0u);
}

TEST_F(DrainTest, ANodeOfADirectoryLeavesItSoNewRoomsAndSeatsGoElsewhere) {
    // Declared before the nodes so that it outlives their servers.
    LocalRoomDirectory dir;
    Node a, b;
    Start(a, &dir, "a");
    Start(b, &dir, "b");
    const PeerId host = Enter(a, "1.1 5", proto::CreateRoom{4});
    ASSERT_TRUE(Last<Joined>(a, host));
    const PeerId pending = Enter(b, "1.1 5", JoinRandom{});  // a ticket for a's room, not yet shown
    const auto ticket = Last<Redirect>(b, pending);
    ASSERT_TRUE(ticket);

    a.server->Drain();
    EXPECT_FALSE(dir.Knows("a"));
    now += 1.5;
    a.server->Tick(now);  // renewing would bring it back
    b.server->Tick(now);
    EXPECT_FALSE(dir.Knows("a"));

    // The outstanding ticket no longer buys a seat there; new rooms, even those asked of
    // the drained node's own door, go to the other node.
    const PeerId late = Enter(a, "1.1 5", ClaimSeat{ticket->token});
    EXPECT_TRUE(Last<JoinFailed>(a, late));
    // With another node in the directory the request is redirected, not refused with TooManyRooms
    // as on a lone server.
    const PeerId knock = Enter(a, "1.1 7", proto::CreateRoom{4});
    EXPECT_TRUE(Last<Redirect>(a, knock));
    // The same request got `pending` a Redirect before the drain.
    const PeerId same = Enter(b, "1.1 5", JoinRandom{});
    EXPECT_EQ(Last<JoinFailed>(b, same)->reason, JoinFailure::NoOpenRoom) << "a's room is not offered";
    EXPECT_EQ(a.server->roomCount(), 1u);
}

}  // namespace

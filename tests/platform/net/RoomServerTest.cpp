// The room logic on its own, driven packet by packet through a recording transport.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/net/Protocol.h"
#include "platform/net/RoomServer.h"
#include "platform/scene/Component.h"

using namespace sc;
using namespace sc::proto;

namespace {

// Stands in for the transport. What the server sends is decoded and kept in one list in sending
// order, and what it drops is kept with the cause. The fixture feeds packets in through SendTo and
// reads the answers back with Take and Of, which remove what they read, so a test checks just the
// traffic since its last look.
class Recorder : public RoomServerOutput {
public:
    struct Sent {
        PeerId to;
        NetChannel channel;
        Message message;
    };
    // Decoding here makes each test also check that the server's own packets are well formed. A
    // packet that fails to decode fails the test and is not recorded; the assertion leaves only
    // this method, so the test body runs on.
    void Send(PeerId to, NetChannel channel, std::span<const uint8_t> packet) override {
        Message m;
        ASSERT_TRUE(Decode(packet, m)) << "the server sent an undecodable packet";
        sent.push_back({to, channel, std::move(m)});
    }
    // Only notes the drop and calls nothing back. The server has to forget the peer by itself,
    // which tests check through peerCount, the room's actors or the ActorLeft the others get.
    void Drop(PeerId peer, NetCause cause) override { drops.push_back({peer, cause}); }

    // Holds the messages for all peers together, so a reader has to filter by `to`.
    std::vector<Sent> sent;
    std::vector<std::pair<PeerId, NetCause>> drops;
};

// View ids carry the owning actor in the bits above kActorViewShift and the actor's own counter
// below it. A counter that overruns its bits lands in the range of the next actor, which the
// ownership test uses on purpose.
constexpr uint32_t ViewOf(int actor, uint32_t n) { return (uint32_t(actor) << netlimits::kActorViewShift) + n; }
/// A scene object the scene declares removable by the host.
constexpr uint32_t Removable(uint32_t n) { return netlimits::kSceneRemovableBegin + n; }

// Runs one server in a single thread with a clock that is just a number: time moves only when a
// test changes `now`. The server answers inside OnReceive, OnDisconnect or Tick, so results can be
// read as soon as the call returns.
class RoomServerTest : public ::testing::Test {
protected:
    // The capture lets tests look for warnings with log.Contains. Two application ids are set so
    // that tests can tell "another valid application" from "an unknown one".
    void SetUp() override {
        log.SetMinLevel(LogLevel::Error);
        log.StartCapture();
        settings.applicationIds = {"app-a", "app-b"};
        Restart();
    }
    // Call it after changing `settings`, so that the next server is built from them. The new
    // server knows no peers or rooms, but `out`, `joined`, `now` and `nextPeer` carry on, so old
    // records remain and peer ids are not used twice.
    void Restart() { server = std::make_unique<RoomServer>(settings, out, log); }

    // Returns the id whether or not the Hello was accepted; the answer, Welcome or Refused, waits
    // in `out`.
    PeerId Connect(Hello hello) {
        PeerId id = nextPeer++;
        server->OnConnect(id, now);
        SendTo(id, hello);
        return id;
    }
    PeerId Connect(std::string version = "1.111111", std::string app = "app-a", std::string region = "eu") {
        return Connect(Hello{kProtocolVersion, app, region, version, "n"});
    }
    // Goes through the real encoder, so the server sees bytes as from a client. Sync messages
    // travel on their own channel and the rest on the reliable one.
    void SendTo(PeerId id, const Message& m) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Encode(m, bytes));
        server->OnReceive(id, TypeOf(m) == MsgType::Sync ? NetChannel::Sync : NetChannel::Reliable, bytes, now);
    }
    // Joins an open room of the partition or creates one, as the game does.
    PeerId Join(std::string version = "1.111111", std::string app = "app-a", std::string region = "eu") {
        PeerId id = Connect(version, app, region);
        SendTo(id, JoinRandom{});
        const size_t n = out.sent.size();
        // A JoinFailed for this peer shows up as a shorter list, which means no open room was
        // found. Erasing it also keeps the expected failure out of what the test later takes.
        std::erase_if(out.sent, [&](auto& s) { return s.to == id && std::holds_alternative<JoinFailed>(s.message); });
        if (out.sent.size() != n) SendTo(id, CreateRoom{4});
        // Has to happen before a Take for this peer, which would remove the Joined message that
        // ActorOf and RoomOf depend on.
        Record(id);
        return id;
    }
    // Copies the peer's newest Joined and leaves the messages in place. Needed by hand when a test
    // sends CreateRoom itself and does not go through Join.
    void Record(PeerId id) {
        for (auto& s : out.sent)
            if (s.to == id)
                if (auto* j = std::get_if<Joined>(&s.message)) joined[id] = *j;
    }
    // Messages sent to a peer since the last Take, oldest first.
    std::vector<Message> Take(PeerId id) {
        std::vector<Message> mine;
        // Messages are moved out of entries that are erased in the same pass. The predicate sees
        // each entry once and in order, so `mine` keeps the sending order and other peers' entries
        // stay.
        std::erase_if(out.sent, [&](Recorder::Sent& s) {
            if (s.to != id) return false;
            mine.push_back(std::move(s.message));
            return true;
        });
        return mine;
    }
    // Takes all of the peer's messages and throws away those of other types. A second call for
    // another type straight after finds nothing, so a test that needs two types from the same
    // traffic has to use Take.
    template <class T> std::vector<T> Of(PeerId id) {
        std::vector<T> found;
        for (auto& m : Take(id))
            if (auto* t = std::get_if<T>(&m)) found.push_back(*t);
        return found;
    }
    // Gives 0 for a peer that was never recorded; the first actor of a room is 1. The record is
    // not cleared when a peer leaves or the server restarts.
    int ActorOf(PeerId id) { return joined.count(id) ? joined[id].actor : 0; }
    uint32_t RoomOf(PeerId id) { return joined.count(id) ? joined[id].roomId : 0; }
    // An object with several views takes consecutive ids: viewId 10 with 4 views covers 10 to 13.
    static Spawn MakeSpawn(uint32_t viewId, bool roomObject = false, int views = 1) {
        Spawn s;
        s.viewId = viewId;
        s.viewCount = views;
        s.path = "Thing";
        s.roomObject = roomObject;
        return s;
    }
    // Leaves the sender field alone, because the server fills in the real actor when it relays.
    static Rpc MakeRpc(uint32_t viewId, std::string method, RpcRoute route, bool buffered = false) {
        Rpc r;
        r.viewId = viewId;
        r.method = std::move(method);
        r.route = route;
        r.buffered = buffered;
        return r;
    }

    Log log;
    Recorder out;
    RoomServerSettings settings;
    // Declared after `log` and `out`, so it is destroyed before them; it writes to both while it
    // lives.
    std::unique_ptr<RoomServer> server;
    PeerId nextPeer = 1;
    double now = 0;
    std::map<PeerId, Joined> joined;
};

}  // namespace

TEST_F(RoomServerTest, AdmissionRefusesBadHellosWithTheirCause) {
    struct Case {
        const char* what;
        Hello hello;
        NetCause cause;
    };
    // Each row is wrong in one field only, so the cause can come from nothing else. The rows for
    // an empty version and for region "us" with "app-b" also show that the second application is
    // accepted.
    const Case cases[] = {
        {"other protocol", {kProtocolVersion + 1, "app-a", "eu", "1", ""}, NetCause::ProtocolMismatch},
        {"unknown application", {kProtocolVersion, "app-z", "eu", "1", ""}, NetCause::InvalidApplicationId},
        {"empty application", {kProtocolVersion, "", "eu", "1", ""}, NetCause::InvalidApplicationId},
        {"unknown region", {kProtocolVersion, "app-a", "mars", "1", ""}, NetCause::InvalidRegion},
        {"empty version", {kProtocolVersion, "app-b", "us", "", ""}, NetCause::InvalidVersion},
    };
    for (auto& c : cases) {
        PeerId id = Connect(c.hello);
        auto got = Take(id);
        // Exactly one message, the refusal, precedes the drop: the client learns the cause and
        // gets no Welcome.
        ASSERT_EQ(got.size(), 1u) << c.what;
        ASSERT_TRUE(std::holds_alternative<Refused>(got[0])) << c.what;
        EXPECT_EQ(std::get<Refused>(got[0]).cause, c.cause) << c.what;
        ASSERT_FALSE(out.drops.empty());
        EXPECT_EQ(out.drops.back(), std::make_pair(id, c.cause)) << c.what;
    }
    EXPECT_EQ(server->peerCount(), 0u);
    EXPECT_EQ(server->stats().refused, std::size(cases));

    // Only applications are set in SetUp, so "asia" has to come from the default regions.
    PeerId good = Connect("1", "app-b", "asia");
    EXPECT_EQ(Of<Welcome>(good).size(), 1u);
}

TEST_F(RoomServerTest, AnythingBeforeHelloOrAnUnspokenHelloEndsTheConnection) {
    server->OnConnect(1, 0);
    // The first message is a valid one but not a Hello, so the peer is dropped at once and does
    // not wait for the timeout.
    SendTo(1, JoinRandom{});
    ASSERT_EQ(out.drops.size(), 1u);
    EXPECT_EQ(out.drops[0].second, NetCause::ProtocolMismatch);

    server->OnConnect(2, 0);
    // The limit runs from the time given to OnConnect, here 0. A tick 0.1 before it drops nobody,
    // and one 0.1 after it drops peer 2 with Timeout.
    now = settings.helloTimeout - 0.1;
    server->Tick(now);
    EXPECT_EQ(out.drops.size(), 1u);
    now = settings.helloTimeout + 0.1;
    server->Tick(now);
    ASSERT_EQ(out.drops.size(), 2u);
    EXPECT_EQ(out.drops[1], std::make_pair(PeerId(2), NetCause::Timeout));
    EXPECT_EQ(server->peerCount(), 0u);
}

TEST_F(RoomServerTest, OnlyPeersOfOnePartitionMeet) {
    PeerId a = Join("1.111111");
    PeerId sameCode = Join("1.111111");
    EXPECT_EQ(RoomOf(a), RoomOf(sameCode));
    // A different version string, application or region is a different partition.
    PeerId otherCode = Join("1.121111");
    PeerId otherApp = Join("1.111111", "app-b");
    PeerId otherRegion = Join("1.111111", "app-a", "us");
    for (PeerId p : {otherCode, otherApp, otherRegion}) EXPECT_NE(RoomOf(p), RoomOf(a));
    // Five peers make four rooms: the two with the same version, application and region share one,
    // and the other three each differ in a single part.
    EXPECT_EQ(server->roomCount(), 4u);
}

TEST_F(RoomServerTest, AFullOrClosedRoomSendsTheNextPeerToANewRoom) {
    PeerId host = Join();
    // The room was created for four, so the host and these three fill it.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(RoomOf(Join()), RoomOf(host));
    PeerId fifth = Connect();
    SendTo(fifth, JoinRandom{});
    auto failed = Of<JoinFailed>(fifth);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].reason, JoinFailure::NoOpenRoom);
    SendTo(fifth, CreateRoom{4});
    Record(fifth);
    EXPECT_NE(RoomOf(fifth), RoomOf(host));

    // A closed room with free places is not open either; only its host may close it.
    PeerId second = Join();
    ASSERT_EQ(RoomOf(second), RoomOf(fifth));
    // The same message is sent by a guest and then by the host. Its actor field is 0 both times,
    // so only the connection it comes from can tell them apart.
    SendTo(second, SetOpen{0, false});
    EXPECT_TRUE(server->rooms()[1].open) << "a peer that is not the host cannot close the room";
    SendTo(fifth, SetOpen{0, false});
    EXPECT_FALSE(server->rooms()[1].open);
    // The first room is full and the second is closed with two places free, so Join falls through
    // to CreateRoom and a third room appears at the back of the list.
    PeerId third = Join();
    EXPECT_EQ(RoomOf(third), server->rooms().back().id);
    EXPECT_EQ(server->roomCount(), 3u);

    // Rooms of fewer peers fill sooner.
    PeerId solo = Connect("solo");
    // A room for one is full as soon as its creator is in it, which shows that the size in the
    // request is used and not a fixed four.
    SendTo(solo, CreateRoom{1});
    PeerId next = Connect("solo");
    SendTo(next, JoinRandom{});
    EXPECT_EQ(Of<JoinFailed>(next).size(), 1u);
}

TEST_F(RoomServerTest, HostLeavingHandsOverToTheLowestActorAndKeepsRoomObjects) {
    PeerId p1 = Join(), p2 = Join(), p3 = Join();
    const int a1 = ActorOf(p1), a2 = ActorOf(p2), a3 = ActorOf(p3);
    ASSERT_EQ(a1, 1);
    // Both of the host's objects have ids in actor 1's range; only the roomObject flag decides
    // which one outlives its owner.
    SendTo(p1, MakeSpawn(ViewOf(a1, 1), /*roomObject=*/true));
    SendTo(p1, MakeSpawn(ViewOf(a1, 2)));  // the host's own body
    SendTo(p3, MakeSpawn(ViewOf(a3, 1)));
    // Clears the join and spawn traffic, so that what is read next comes from the departure.
    for (PeerId p : {p1, p2, p3}) Take(p);

    server->OnDisconnect(p1);
    for (PeerId p : {p2, p3}) {
        auto left = Of<ActorLeft>(p);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].actor, a1);
        EXPECT_EQ(left[0].hostActor, a2);
    }
    auto room = server->rooms().at(0);
    EXPECT_EQ(room.hostActor, a2);
    EXPECT_EQ(room.objects, 2u) << "the room object and actor 3's body stay; actor 1's body goes";

    // The new host now controls the room object; the old owner's range is gone.
    Sync sync;
    // The id still carries actor 1 in its upper bits. Control of a room object follows the host
    // role and not the id, so actor 2's sync for it is relayed.
    sync.entries = {{ViewOf(a1, 1), 1, {1}}};
    SendTo(p2, sync);
    EXPECT_EQ(Of<Sync>(p3).size(), 1u);
    SendTo(p2, Destroy{0, ViewOf(a1, 1)});
    EXPECT_EQ(Of<proto::Destroy>(p3).size(), 1u);

    // A late joiner sees exactly what is left.
    PeerId p4 = Join();
    auto spawns = Of<Spawn>(p4);
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].viewId, ViewOf(a3, 1));
}

TEST_F(RoomServerTest, LateJoinerGetsTheSnapshotInOrder) {
    PeerId host = Join();
    const int a1 = ActorOf(host);
    SendTo(host, SetProperty{0, "roomIndex", 3});
    SendTo(host, MakeSpawn(ViewOf(a1, 1)));
    SendTo(host, MakeRpc(ViewOf(a1, 1), "First", RpcRoute::Others, true));
    SendTo(host, MakeRpc(5, "OnSceneObject", RpcRoute::All, true));
    // Not buffered, so it has to be absent from the list below. The calls around it are spread
    // over both objects and a scene object to show that their order is kept across objects.
    SendTo(host, MakeRpc(ViewOf(a1, 1), "NotKept", RpcRoute::Others));
    SendTo(host, MakeSpawn(ViewOf(a1, 2)));
    SendTo(host, MakeRpc(ViewOf(a1, 2), "Second", RpcRoute::Others, true));
    SendTo(host, MakeRpc(ViewOf(a1, 1), "Third", RpcRoute::All, true));
    SendTo(host, Destroy{0, Removable(9)});  // a scene object the host removed

    PeerId late = Join();
    std::vector<std::string> seen;
    for (auto& m : Take(late)) {
        std::visit(
            [&](auto& msg) {
                using T = std::decay_t<decltype(msg)>;
                // Each message becomes a short label. Spawns show only the low byte of the id, the
                // actor's own counter, so ViewOf(a1, 2) reads "spawn 2"; removed scene objects
                // show the full id.
                if constexpr (std::is_same_v<T, Rpc>) seen.push_back("rpc " + msg.method);
                else if constexpr (std::is_same_v<T, Spawn>) seen.push_back("spawn " + std::to_string(msg.viewId & 0xFF));
                else if constexpr (std::is_same_v<T, proto::Destroy>) seen.push_back("gone " + std::to_string(msg.viewId));
                else if constexpr (std::is_same_v<T, SetProperty>) seen.push_back("property " + msg.key);
                else seen.push_back(ToString(T::kType));
            },
            m);
    }
    // The snapshot is grouped and not a replay: properties, removed scene objects, spawns, then
    // calls in the order they were made. "Second" was sent after its spawn but "First" before that
    // spawn, and still both spawns come first, so that a call finds its object. JoinDone closes
    // the list.
    const std::vector<std::string> want = {"Welcome",   "Joined",      "ActorJoined",    "property roomIndex",
                                           "gone " + std::to_string(Removable(9)),    "spawn 1",     "spawn 2",        "rpc First",
                                           "rpc OnSceneObject", "rpc Second", "rpc Third", "JoinDone"};
    EXPECT_EQ(seen, want);
}

TEST_F(RoomServerTest, BufferedCallsGoWithTheirObject) {
    PeerId host = Join(), other = Join();
    const int a2 = ActorOf(other);
    SendTo(other, MakeSpawn(ViewOf(a2, 1)));
    SendTo(other, MakeRpc(ViewOf(a2, 1), "WeaponSwitchRPC", RpcRoute::Others, true));
    SendTo(host, MakeRpc(Removable(7), "PlaceWireRPC", RpcRoute::All, true));
    EXPECT_EQ(server->rooms()[0].bufferedCalls, 2u);

    SendTo(other, Destroy{0, ViewOf(a2, 1)});
    // Removing an object takes only the calls made on it: the guest's destroy leaves the host's
    // call on the scene object, and the next destroy takes that one too.
    EXPECT_EQ(server->rooms()[0].bufferedCalls, 1u);
    SendTo(host, Destroy{0, Removable(7)});
    EXPECT_EQ(server->rooms()[0].bufferedCalls, 0u);

    // Calls for objects that are gone are not relayed at all.
    Take(host);
    SendTo(other, MakeRpc(Removable(7), "PlaceWireRPC", RpcRoute::All));
    SendTo(other, MakeRpc(ViewOf(a2, 1), "Late", RpcRoute::All));
    EXPECT_TRUE(Of<Rpc>(host).empty());
    // One for the removed scene object and one for the destroyed spawn. Both are counted as stale
    // and not as rejected, since a call may cross with a removal on its way.
    EXPECT_EQ(server->stats().staleViews, 2u);
}

TEST_F(RoomServerTest, OwnerLeavingTakesItsObjectsAndTheirBufferedCalls) {
    PeerId host = Join(), guest = Join();
    const int a2 = ActorOf(guest);
    // The object covers ids 1 and 2, and the buffered call below is made on the second. It has to
    // go as well, so clean-up must look at the whole block and not just at the first id.
    SendTo(guest, MakeSpawn(ViewOf(a2, 1), false, 2));
    SendTo(guest, MakeRpc(ViewOf(a2, 2), "SetFireRateRPC", RpcRoute::All, true));
    server->OnDisconnect(guest);
    auto r = server->rooms()[0];
    EXPECT_EQ(r.objects, 0u);
    EXPECT_EQ(r.bufferedCalls, 0u);
    EXPECT_EQ(r.hostActor, ActorOf(host));
}

TEST_F(RoomServerTest, RelayedMessagesCarryTheRealSender) {
    PeerId a = Join(), b = Join();
    Rpc lie = MakeRpc(3, "HitRPC", RpcRoute::Others);
    lie.actor = 1;  // claims to be the host
    SendTo(b, lie);
    auto got = Of<Rpc>(a);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].actor, ActorOf(b));
}

TEST_F(RoomServerTest, RoutesReachTheRightPeers) {
    PeerId p1 = Join(), p2 = Join(), p3 = Join();
    struct Case {
        RpcRoute route;
        PeerId sender;
        std::vector<PeerId> reached;
    };
    const Case cases[] = {
        {RpcRoute::Others, p2, {p1, p3}},
        {RpcRoute::All, p2, {p1, p2, p3}},
        {RpcRoute::Host, p3, {p1}},
    };
    for (auto& c : cases) {
        // Empties all three queues, so that a message left from joining or from the previous route
        // is not taken for a delivery.
        for (PeerId p : {p1, p2, p3}) Take(p);
        SendTo(c.sender, MakeRpc(4, "M", c.route));
        std::vector<PeerId> reached;
        // Asks the peers in the same order as the expected lists are written, because the vectors
        // are compared element by element.
        for (PeerId p : {p1, p2, p3})
            if (!Of<Rpc>(p).empty()) reached.push_back(p);
        EXPECT_EQ(reached, c.reached) << "route " << int(c.route);
    }
}

TEST_F(RoomServerTest, OwnershipViolationsAreRejected) {
    PeerId host = Join(), guest = Join();
    const int a1 = ActorOf(host), a2 = ActorOf(guest);
    SendTo(host, MakeSpawn(ViewOf(a1, 1)));        // the host's body
    SendTo(host, MakeSpawn(ViewOf(a1, 2), true));  // a room object
    Take(host);
    // Counted from here, so that rejections during the setup, if there were some, would not
    // disturb the sum.
    const uint64_t before = server->stats().rejected;

    SendTo(guest, Destroy{0, ViewOf(a1, 1)});             // not its body
    SendTo(guest, Destroy{0, ViewOf(a1, 2)});             // room objects are the host's to remove
    SendTo(guest, Destroy{0, 12});                        // so are scene objects
    SendTo(guest, MakeSpawn(ViewOf(a1, 9)));              // ids from another actor's range
    SendTo(guest, MakeSpawn(ViewOf(a2, 1), true));        // a room object, not being host
    SendTo(guest, MakeSpawn(5));                          // an id in the scene range
    // 0xFFFFF is the last id of actor 2's range; with two views the block would also take the
    // first id of actor 3.
    SendTo(guest, MakeSpawn(ViewOf(a2, 0xFFFFF), false, 2));  // a block running into the next actor's
    Sync sync;
    sync.entries = {{ViewOf(a1, 1), 1, {}}, {ViewOf(a1, 2), 1, {}}, {12, 1, {}}};
    SendTo(guest, sync);
    SendTo(guest, SetOpen{0, false});

    // Three destroys, four spawns, three sync entries and one SetOpen make 11. A sync is counted
    // by entry, not by message.
    EXPECT_EQ(server->stats().rejected - before, 11u);
    EXPECT_TRUE(Take(host).empty()) << "nothing of it reached the host";
    EXPECT_EQ(server->rooms()[0].objects, 2u);

    // A sync mixing owned and foreign entries is relayed with the owned ones only.
    SendTo(guest, MakeSpawn(ViewOf(a2, 1)));
    Take(host);
    // The foreign entry comes first, so the filter has to go on past a rejected one.
    sync.entries = {{ViewOf(a1, 1), 2, {}}, {ViewOf(a2, 1), 2, {9}}};
    SendTo(guest, sync);
    auto relayed = Of<Sync>(host);
    ASSERT_EQ(relayed.size(), 1u);
    ASSERT_EQ(relayed[0].entries.size(), 1u);
    EXPECT_EQ(relayed[0].entries[0].viewId, ViewOf(a2, 1));
    EXPECT_EQ(relayed[0].actor, a2);
}

TEST_F(RoomServerTest, SpawnsMayNotOverlapLiveObjects) {
    PeerId host = Join();
    const int a1 = ActorOf(host);
    SendTo(host, MakeSpawn(ViewOf(a1, 10), false, 4));
    const uint64_t before = server->stats().rejected;
    // Live ids are 10 to 13. A block from 7 covers 7 to 10 and touches the first, one from 10 is
    // the same block, and one from 13 covers 13 to 16 and touches the last. Id 14 below is next to
    // the block and free.
    for (uint32_t first : {7u, 10u, 13u}) SendTo(host, MakeSpawn(ViewOf(a1, first), false, 4));
    EXPECT_EQ(server->stats().rejected - before, 3u);
    SendTo(host, MakeSpawn(ViewOf(a1, 14)));
    EXPECT_EQ(server->rooms()[0].objects, 2u);
}

TEST_F(RoomServerTest, RoomBoundsAreKept) {
    settings.maxBufferedCalls = 3;
    settings.maxObjectsPerRoom = 2;
    Restart();
    PeerId host = Join();
    const int a1 = ActorOf(host);
    for (uint32_t i = 1; i <= 3; ++i) SendTo(host, MakeSpawn(ViewOf(a1, i)));
    EXPECT_EQ(server->rooms()[0].objects, 2u);
    // The guest joins before the calls are made, so it hears them live; only the buffer for later
    // joiners is cut at three.
    PeerId guest = Join();
    for (int i = 0; i < 5; ++i) SendTo(host, MakeRpc(ViewOf(a1, 1), "B", RpcRoute::Others, true));
    EXPECT_EQ(server->rooms()[0].bufferedCalls, 3u);
    EXPECT_EQ(Of<Rpc>(guest).size(), 5u) << "calls beyond the buffer are still relayed";
    // Three keys more than a room may hold; the extra ones are not kept. The late joiner then gets
    // exactly the maximum, with k0 at its new value of 100.
    for (int i = 0; i < netlimits::kMaxRoomProperties + 3; ++i)
        SendTo(host, SetProperty{0, "k" + std::to_string(i), i});
    SendTo(host, SetProperty{0, "k0", 100});  // replacing an existing key is always fine
    PeerId late = Join();
    auto props = Of<SetProperty>(late);
    ASSERT_EQ(props.size(), size_t(netlimits::kMaxRoomProperties));
    EXPECT_EQ(std::get<int>(props[0].value), 100);
}

TEST_F(RoomServerTest, FloodsAreLimitedAndPersistentFloodersDropped) {
    settings.messagesPerSecond = 10;
    settings.messageBurst = 20;
    settings.maxFloodDrops = 50;
    Restart();
    PeerId a = Join(), b = Join();
    Take(b);
    for (int i = 0; i < 40; ++i) SendTo(a, MakeRpc(3, "Spam", RpcRoute::Others));
    // The burst minus the Hello, the join and the create: the rest is dropped.
    EXPECT_EQ(Of<Rpc>(b).size(), 17u);
    EXPECT_EQ(server->stats().rateLimited, 23u);
    now += 1.0;  // ten more tokens
    // Ten of these pass and two are dropped, which brings the drops to 25, still under the limit
    // of 50.
    for (int i = 0; i < 12; ++i) SendTo(a, MakeRpc(3, "Spam", RpcRoute::Others));
    EXPECT_EQ(Of<Rpc>(b).size(), 10u);
    EXPECT_TRUE(out.drops.empty());
    // The clock stands still and no tokens are left, so these run past the limit. Packets go on
    // arriving after the drop, and still it is reported once.
    for (int i = 0; i < 60; ++i) SendTo(a, MakeRpc(3, "Spam", RpcRoute::Others));
    ASSERT_EQ(out.drops.size(), 1u);
    EXPECT_EQ(out.drops[0], std::make_pair(a, NetCause::Flooding));
    EXPECT_EQ(Of<ActorLeft>(b).size(), 1u) << "the dropped flooder left its room";
}

TEST_F(RoomServerTest, MalformedPacketsAreCountedThenThePeerIsDropped) {
    PeerId a = Join(), b = Join();
    // An empty packet, bytes that do not decode, a message only a server may send, and a call cut
    // short. These five stay within maxMalformed, so the peer is still heard afterwards.
    const std::vector<std::vector<uint8_t>> junk = {
        {}, {0}, {255, 1, 2}, {uint8_t(MsgType::Welcome)} /* a server message */, {uint8_t(MsgType::Rpc), 1}};
    for (auto& j : junk) server->OnReceive(a, NetChannel::Reliable, j, now);
    EXPECT_EQ(server->stats().malformed, junk.size());
    EXPECT_TRUE(out.drops.empty());
    SendTo(a, MakeRpc(3, "StillHeard", RpcRoute::Others));
    EXPECT_EQ(Of<Rpc>(b).size(), 1u);
    // One more than the limit by itself, so the drop does not hang on how many came before.
    for (int i = 0; i <= settings.maxMalformed; ++i) server->OnReceive(a, NetChannel::Reliable, junk[2], now);
    ASSERT_EQ(out.drops.size(), 1u);
    EXPECT_EQ(out.drops[0], std::make_pair(a, NetCause::MalformedTraffic));
}

TEST_F(RoomServerTest, SettingsComeFromConfiguration) {
    Config config;
    ASSERT_TRUE(config.LoadText(R"({"net": {"applications": {"first": "id-1", "second": "id-2", "third": ""},
        "regions": {"eu": {"host": "127.0.0.1", "port": 1}, "moon": {"host": "x", "port": 2}},
        "server": {"messagesPerSecond": 50, "maxRooms": 3}}})",
                                log));
    // The application with an empty id is left out, regions are taken by their keys, and a value
    // that is not in the text, such as maxPeers, keeps its default.
    auto s = RoomServerSettings::FromConfig(config);
    EXPECT_EQ(s.applicationIds, (std::vector<std::string>{"id-1", "id-2"}));
    EXPECT_EQ(s.regions, (std::vector<std::string>{"eu", "moon"}));
    EXPECT_EQ(s.messagesPerSecond, 50.0f);
    EXPECT_EQ(s.maxRooms, 3);
    EXPECT_EQ(s.maxPeers, RoomServerSettings{}.maxPeers);
}

namespace {

// Declares two handlers with different sender rules. Its A clashes on purpose with the A of Loose,
// which asks for less.
struct Strict : Component {
    SC_COMPONENT(Strict)
public:
    void A() {}
    void B() {}
    static void Reflect(TypeBuilder<Strict>& t) { t.rpc("A", &Strict::A, RpcSender::Host).rpc("B", &Strict::B, RpcSender::Owner); }
};
struct Loose : Component {
    SC_COMPONENT(Loose)
public:
    void A() {}
    static void Reflect(TypeBuilder<Loose>& t) { t.rpc("A", &Loose::A, RpcSender::Owner); }
};
}  // namespace

TEST(RoomServerSettingsTest, SenderRulesComeFromHandlersOrConfigurationAndTheWeakerWins) {
    RoomServerSettings s;
    s.AddSenderRules(Strict::StaticType());
    s.AddSenderRules(Loose::StaticType());
    // Rules are kept by method name alone, so two components with an A share one entry. Owner wins
    // over Host; the stricter rule would turn away calls that Loose allows.
    EXPECT_EQ(s.rpcSenders.at("A"), RpcSender::Owner);
    EXPECT_EQ(s.rpcSenders.at("B"), RpcSender::Owner);

    Log log;
    log.StartCapture();
    Config config;
    ASSERT_TRUE(config.LoadText(R"({"net": {"server": {"rpcSenders": {"MissionFailedRPC": "host", "X": "boss"}}}})", log));
    auto fromConfig = RoomServerSettings::FromConfig(config, &log);
    EXPECT_EQ(fromConfig.rpcSenders.at("MissionFailedRPC"), RpcSender::Host);
    // A value that names no sender rule leaves the method without an entry and logs a warning with
    // the full path of the setting.
    EXPECT_EQ(fromConfig.rpcSenders.count("X"), 0u);
    EXPECT_TRUE(log.Contains("net.server.rpcSenders.X", LogLevel::Warning));
}

// One peer's junk, as a hostile player would send it: it may fill only its own share of the
// room, the honest peers' calls and spawns are still kept, and the junk leaves with it.
TEST_F(RoomServerTest, OnePeerCannotUseUpWhatTheRoomShares) {
    PeerId host = Join(), rogue = Join();
    const int a1 = ActorOf(host), a2 = ActorOf(rogue);
    SendTo(host, MakeSpawn(ViewOf(a1, 1)));
    now = 1;
    for (int i = 0; i < 1024; ++i) {
        now += 0.01;  // within its message rate
        // The junk is aimed at the host's object, so it can't be cleaned up by the object's owner;
        // the server has to remember who sent each call.
        SendTo(rogue, MakeRpc(ViewOf(a1, 1), "Junk", RpcRoute::Others, true));
    }
    for (uint32_t i = 1; i <= 2045; ++i) {
        now += 0.01;
        SendTo(rogue, MakeSpawn(ViewOf(a2, i)));
    }
    // With the default settings one peer may hold 256 buffered calls and 512 objects, so 768 calls
    // and 1533 spawns are turned away and counted.
    EXPECT_EQ(server->stats().bufferShareFull, 1024u - 256u);
    EXPECT_EQ(server->stats().objectShareFull, 2045u - 512u);

    SendTo(host, MakeRpc(ViewOf(a1, 1), "SetFireRateRPC", RpcRoute::All, true));
    SendTo(host, MakeSpawn(ViewOf(a1, 2)));
    EXPECT_EQ(server->stats().bufferShareFull, 1024u - 256u) << "the honest call is kept";
    EXPECT_EQ(server->stats().objectShareFull, 2045u - 512u) << "the honest spawn is kept";

    server->OnDisconnect(rogue);
    auto r = server->rooms()[0];
    EXPECT_EQ(r.bufferedCalls, 1u) << "the rogue's calls left with it, on others' objects too";
    // Only the host's two spawns are left; the rogue's 512 went with it.
    EXPECT_EQ(r.objects, 2u);
    PeerId late = Join();
    auto calls = Of<Rpc>(late);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "SetFireRateRPC");
}

TEST_F(RoomServerTest, APeerMayNotRejoinWithoutPause) {
    PeerId host = Join();
    PeerId peer = Connect();
    int entered = 0;
    for (int i = 0; i < 10; ++i) {
        // The host stays in its room throughout, so there is a room to find each time. Four
        // entries pass and six are limited; the LeaveRoom after a limited try finds the peer in no
        // room.
        SendTo(peer, JoinRandom{});
        for (auto& m : Take(peer)) entered += std::holds_alternative<Joined>(m);
        SendTo(peer, LeaveRoom{});
    }
    EXPECT_EQ(entered, 4) << "the burst";
    EXPECT_EQ(server->stats().joinsLimited, 6u);
    EXPECT_TRUE(log.Contains("enters rooms too often", LogLevel::Warning));
    now += 5.0;  // one entry back
    SendTo(peer, JoinRandom{});
    EXPECT_FALSE(Of<Joined>(peer).empty());
    EXPECT_EQ(server->rooms()[0].actors.size(), 2u);
    (void)host;
}

// Each way of being turned away counts under its own cause and under no other, so the
// status line tells a partition short of rooms from a client of another protocol.
TEST_F(RoomServerTest, EachRefusalIsCountedUnderItsCause) {
    using Self = std::remove_pointer_t<decltype(this)>;
    // Setup brings the server to the point just before the refusal and may change settings,
    // restart and replace the id; act then causes the one refusal to be counted.
    struct Case {
        Refusal cause;
        std::function<void(Self&, PeerId&)> setup;  // not counted
        std::function<void(Self&, PeerId&)> act;    // exactly one refusal
    };
    // Self is the test's own class and not the fixture: the fixture's protected members can be
    // reached from here only through the derived type.
    auto none = [](Self&, PeerId&) {};
    // The Hello is captured by value, because the returned function runs later, when the argument
    // is gone.
    auto hello = [](Hello h) { return [h](Self& t, PeerId&) { t.Connect(h); }; };
    const Case cases[] = {
        {Refusal::ProtocolMismatch, none, hello({kProtocolVersion + 1, "app-a", "eu", "1", ""})},
        {Refusal::ProtocolMismatch, none,
         [](Self& t, PeerId& id) {
             id = t.nextPeer++;
             t.server->OnConnect(id, t.now);
             t.SendTo(id, JoinRandom{});
         }},
        {Refusal::InvalidApplicationId, none, hello({kProtocolVersion, "app-z", "eu", "1", ""})},
        {Refusal::InvalidRegion, none, hello({kProtocolVersion, "app-a", "mars", "1", ""})},
        {Refusal::InvalidVersion, none, hello({kProtocolVersion, "app-a", "eu", "", ""})},
        {Refusal::ServerFull,
         [](Self& t, PeerId&) {
             t.settings.maxPeers = 1;
             t.Restart();
             t.Connect();
         },
         [](Self& t, PeerId&) { t.Connect(); }},
        {Refusal::HelloTimeout, [](Self& t, PeerId&) { t.server->OnConnect(t.nextPeer++, t.now); },
         [](Self& t, PeerId&) {
             t.now += t.settings.helloTimeout + 1;
             t.server->Tick(t.now);
         }},
        {Refusal::NoOpenRoom, [](Self& t, PeerId& id) { id = t.Connect(); },
         [](Self& t, PeerId& id) { t.SendTo(id, JoinRandom{}); }},
        {Refusal::RoomLimit,
         [](Self& t, PeerId& id) {
             // The only allowed room exists and still has free places, but CreateRoom asks for
             // another one and so meets the limit.
             t.settings.maxRooms = 1;
             t.Restart();
             t.Join();
             id = t.Connect();
         },
         [](Self& t, PeerId& id) { t.SendTo(id, CreateRoom{4}); }},
        {Refusal::JoinLimited,
         [](Self& t, PeerId& id) {
             // Joining uses the single entry, and at zero per second it does not come back, so the
             // CreateRoom after leaving is refused.
             t.settings.joinBurst = 1;
             t.settings.joinsPerSecond = 0;
             t.Restart();
             id = t.Join();
             t.SendTo(id, LeaveRoom{});
         },
         [](Self& t, PeerId& id) { t.SendTo(id, CreateRoom{4}); }},
        {Refusal::RateLimited,
         [](Self& t, PeerId& id) {
             // The Hello uses the only token, so the JoinRandom is stopped before it is looked at
             // and does not count as NoOpenRoom.
             t.settings.messageBurst = 1;
             t.settings.messagesPerSecond = 0;
             t.Restart();
             id = t.Connect();
         },
         [](Self& t, PeerId& id) { t.SendTo(id, JoinRandom{}); }},
        {Refusal::Draining,
         [](Self& t, PeerId& id) {
             // Connects before the drain, so that what is refused is the new room and not the
             // connection.
             id = t.Connect();
             t.server->Drain();
         },
         [](Self& t, PeerId& id) { t.SendTo(id, CreateRoom{4}); }},
        {Refusal::AlreadyInRoom, [](Self& t, PeerId& id) { id = t.Join(); },
         [](Self& t, PeerId& id) { t.SendTo(id, JoinRandom{}); }},
    };
    // Setups change `settings`, so each case starts again from this copy with a new server;
    // otherwise a limit of one peer would leak into the cases that follow.
    const RoomServerSettings original = settings;
    for (const Case& c : cases) {
        settings = original;
        Restart();
        PeerId id = 0;
        c.setup(*this, id);
        // Read after the setup, as a copy, so that refusals during preparation are left out of the
        // difference.
        const auto before = server->stats().refusals;
        c.act(*this, id);
        const auto after = server->stats().refusals;
        for (size_t i = 0; i < kRefusalCount; ++i)
            EXPECT_EQ(after[i] - before[i], i == static_cast<size_t>(c.cause) ? 1u : 0u)
                << "while refusing for " << ToString(c.cause) << ", counted " << ToString(static_cast<Refusal>(i));
    }
    // The names the status line prints are distinct.
    std::set<std::string> names;
    // A set drops duplicates, so its size equals the number of causes only when no two share a
    // name.
    for (size_t i = 0; i < kRefusalCount; ++i) names.insert(ToString(static_cast<Refusal>(i)));
    EXPECT_EQ(names.size(), kRefusalCount);
}

// A peer that never acknowledges: what the transport holds for it is bounded, and it is
// dropped instead; the others play on.
TEST_F(RoomServerTest, APeerThatNeverAcknowledgesIsDroppedAtItsBacklog) {
    // Counts the bytes sent to one chosen peer and never lowers the count, as if nothing were
    // acknowledged. Other peers report no backlog.
    struct Stalled : Recorder {
        PeerId stalled = 0;
        size_t held = 0;
        void Send(PeerId to, NetChannel ch, std::span<const uint8_t> packet) override {
            if (to == stalled) held += packet.size();
            Recorder::Send(to, ch, packet);
        }
        size_t Backlog(PeerId id) const override { return id == stalled ? held : 0; }
    } stalledOut;
    settings.maxPeerBacklogBytes = 4096;
    // This server writes to stalledOut and not to `out`, so Join, Take and Record, which read
    // `out`, are of no use here and the host's Joined is picked up by hand.
    server = std::make_unique<RoomServer>(settings, stalledOut, log);
    PeerId host = Connect();
    SendTo(host, CreateRoom{4});
    for (auto& s : stalledOut.sent)
        if (auto* j = std::get_if<Joined>(&s.message)) joined[host] = *j;
    const int a1 = ActorOf(host);
    // Makes the snapshot large, so that each entry of the leech is sent 200 spawns again.
    for (uint32_t i = 1; i <= 200; ++i) SendTo(host, MakeSpawn(ViewOf(a1, i)));
    PeerId leech = Connect();
    // Set after Connect, so the Welcome is not counted in `held`.
    stalledOut.stalled = leech;
    // Stops as soon as a drop is seen. Four rounds at most keep within the burst of entries a peer
    // has.
    for (int i = 0; i < 4 && !stalledOut.drops.size(); ++i) {
        SendTo(leech, JoinRandom{});
        SendTo(leech, LeaveRoom{});
    }
    ASSERT_EQ(stalledOut.drops.size(), 1u);
    EXPECT_EQ(stalledOut.drops[0].first, leech);
    // The bound holds for what was really handed over: the packet that would pass 4096 bytes must
    // not be sent before the peer is dropped.
    EXPECT_LE(stalledOut.held, 4096u);
    EXPECT_EQ(server->stats().backlogDropped, 1u);
    EXPECT_EQ(server->rooms()[0].actors, std::vector<int>{a1});
}

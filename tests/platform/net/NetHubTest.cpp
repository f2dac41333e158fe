// Several devices in one process, joined by the in-process hub and stepped together.
#include "NetTestKit.h"

#include "platform/net/Protocol.h"
#include "platform/net/Transport.h"

using namespace sc;
using namespace nettest;

namespace {

using Lines = std::vector<std::string>;

class NetHubTest : public HubFixture {};

// A null object gives 0. A non-null one must carry a NetView itself, because the result of
// GetComponent is used unchecked.
uint32_t ViewIdOf(GameObject* o) { return o ? o->GetComponent<NetView>()->viewId() : 0; }

}  // namespace

TEST_F(NetHubTest, ConnectingRaisesEventsInOrderAndTheFirstPeerHostsANewRoom) {
    Device& a = Add("A");
    EXPECT_FALSE(a.net->IsConnected());
    Connect(a);
    EXPECT_FALSE(a.net->IsConnected()) << "connected only once the service admits the peer";
    Step(5);
    // No room exists yet, so the random join has to fail before this peer gets a room of its own;
    // that is why the failure line stands between "lobby" and "joined". Take also empties the log,
    // so a later Take shows only what happened since.
    EXPECT_EQ(a.Take(), (Lines{"connected", "lobby", "random join failed", "joined"}));
    EXPECT_TRUE(a.net->IsConnected());
    EXPECT_TRUE(a.net->InRoom());
    EXPECT_TRUE(a.net->IsHost());
    EXPECT_EQ(a.net->LocalActor(), 1);
    EXPECT_EQ(a.net->RoomPlayerCount(), 1);
    EXPECT_EQ(a.net->RoomMaxPeers(), 4);

    Device& b = Add("B");
    // With the lobby step off, B's log must lack "lobby". It must also lack "random join failed",
    // since A's room still has free places.
    b.net->SetAutoJoinLobby(false);
    Connect(b);
    Step(5);
    EXPECT_EQ(b.Take(), (Lines{"connected", "joined"}));
    EXPECT_FALSE(b.net->IsHost());
    EXPECT_EQ(b.net->HostActor(), 1);
    EXPECT_EQ(a.Take(), (Lines{"peer joined 2"}));
    EXPECT_EQ(a.net->RoomPlayerCount(), 2);
    EXPECT_EQ(b.net->NickNameOf(1), "A");
    EXPECT_EQ(a.net->NickNameOf(2), "B");
}

TEST_F(NetHubTest, UnknownApplicationIdIsRefusedWithItsCause) {
    Device& a = Add("A");
    Connect(a, kVersion, "someone-elses-app");
    Step(3);
    EXPECT_EQ(a.Take(), (Lines{"connect failed InvalidApplicationId"}));
    EXPECT_FALSE(a.net->IsConnected());
    // A later attempt with a good id works.
    Connect(a);
    // The retry uses the same device, so this also checks that a refusal leaves nothing behind in
    // it that would block a later connect.
    Step(5);
    EXPECT_TRUE(a.net->InRoom());
}

TEST_F(NetHubTest, EqualVersionStringsMeetAndDifferentOnesNever) {
    Device& a = Join("A", "1.111111");
    Device& b = Join("B", "1.111111");
    Device& c = Join("C", "1.121111");
    // Versions match only as whole strings. This one begins with all of A's version, yet the extra
    // letter puts D alone in a room.
    Device& d = Join("D", "1.111111X");
    EXPECT_EQ(a.net->RoomPlayerCount(), 2);
    EXPECT_EQ(b.net->RoomPlayerCount(), 2);
    EXPECT_EQ(c.net->RoomPlayerCount(), 1);
    EXPECT_TRUE(c.net->IsHost());
    EXPECT_EQ(d.net->RoomPlayerCount(), 1);
}

TEST_F(NetHubTest, AFullRoomAndAClosedRoomSendTheNextPeerToANewRoom) {
    Device& host = Join("H");
    // Together with H these three make four peers, which is the room's maximum, so the next to
    // join finds no place.
    for (const char* n : {"B", "C", "D"}) Join(n);
    EXPECT_EQ(host.net->RoomPlayerCount(), 4);
    Device& fifth = Join("E");
    EXPECT_EQ(fifth.net->RoomPlayerCount(), 1) << "the full room turned the fifth peer away";
    EXPECT_TRUE(fifth.net->IsHost());

    // E's room holds one of four peers, so only its closed state can keep F out.
    fifth.net->SetRoomOpen(false);
    Step(2);
    Device& sixth = Join("F");
    EXPECT_EQ(sixth.net->RoomPlayerCount(), 1) << "the closed room turned the sixth away";
    // The three rooms are H's full one, E's closed one and the new one made for F.
    EXPECT_EQ(hub.server().roomCount(), 3u);
}

TEST_F(NetHubTest, ToAllRunsOnTheSenderAtOnceThenOnEveryPeer) {
    Device& a = Join("A");
    Device& b = Join("B");
    Device& c = Join("C");
    b.SceneView("Door").SendRpc("Note", RpcTarget::ToAll, {std::string("open")});
    EXPECT_EQ(b.Take(), (Lines{"Note open from 2"})) << "the sender runs it before anything is sent";
    EXPECT_TRUE(a.Take().empty());
    // B's own run needed no step, while the copies for A and C have to travel to the service and
    // back out.
    Step(2);
    EXPECT_EQ(a.Take(), (Lines{"Note open from 2"}));
    EXPECT_EQ(c.Take(), (Lines{"Note open from 2"}));
    EXPECT_TRUE(b.Take().empty()) << "and only once";
}

TEST_F(NetHubTest, EachAddressingModeReachesItsPeers) {
    Device& host = Join("H");
    Device& b = Join("B");
    Device& c = Join("C");
    struct Case {
        RpcTarget target;
        Device* sender;
        bool host, b, c;
    };
    // The three flags tell which devices must log the call. In the first row B sends to others, so
    // H and C log it and B does not. ToHost sent by the host itself still runs there, as the
    // fourth row shows.
    const Case cases[] = {
        {RpcTarget::ToOthers, &b, true, false, true},
        {RpcTarget::ToOthersBuffered, &c, true, true, false},
        {RpcTarget::ToHost, &b, true, false, false},
        {RpcTarget::ToHost, &host, true, false, false},
        {RpcTarget::ToAllBuffered, &c, true, true, true},
        {RpcTarget::ToAllViaServer, &b, true, true, true},
        {RpcTarget::ToAllBufferedViaServer, &host, true, true, true},
    };
    for (auto& k : cases) {
        k.sender->SceneView("Alarm").SendRpc("Hit", k.target, {7.0f});
        // Stepping before the logs are read gives both the immediate and the relayed runs time to
        // happen. The three Take calls then empty every log, so no line is left to be counted in
        // the next case.
        Step(3);
        EXPECT_EQ(host.Take().size(), k.host ? 1u : 0u) << ToString(k.target);
        EXPECT_EQ(b.Take().size(), k.b ? 1u : 0u) << ToString(k.target);
        EXPECT_EQ(c.Take().size(), k.c ? 1u : 0u) << ToString(k.target);
    }
}

TEST_F(NetHubTest, CallsViaTheServerRunEverywhereInTheOrderItRelayedThem) {
    Device& a = Join("A");
    Device& b = Join("B");
    Device& c = Join("C");
    // Three senders in the same frame: none runs its own at once, all see one order.
    a.SceneView("Door").SendRpc("Note", RpcTarget::ToAllViaServer, {std::string("a1")});
    b.SceneView("Door").SendRpc("Note", RpcTarget::ToAllViaServer, {std::string("b1")});
    // A buffered call is mixed in on purpose: buffered and unbuffered calls through the service
    // must share one order.
    a.SceneView("Door").SendRpc("Note", RpcTarget::ToAllBufferedViaServer, {std::string("a2")});
    c.SceneView("Door").SendRpc("Note", RpcTarget::ToAllViaServer, {std::string("c1")});
    EXPECT_TRUE(a.Take().empty());
    Step(3);
    // Which sender comes first is not fixed here. A's log serves as the reference, and the other
    // two must equal it line for line.
    const Lines order = a.Take();
    EXPECT_EQ(order.size(), 4u);
    EXPECT_EQ(b.Take(), order);
    EXPECT_EQ(c.Take(), order);
    // Calls of one sender keep their order.
    auto pos = [&](const std::string& s) { return std::find(order.begin(), order.end(), s) - order.begin(); };
    // A line that is not found gets position 4, the size of the log, so a missing "a1" would fail
    // this comparison too.
    EXPECT_LT(pos("Note a1 from 1"), pos("Note a2 from 1"));
}

TEST_F(NetHubTest, BufferedCallsReplayInOrderToALateJoinerAfterItsObjects) {
    Device& host = Join("H");
    Device& b = Join("B");
    GameObject* body = b.net->NetSpawn("Body", {1, 0, 2}, Quat::Euler(0, 180, 0));
    ASSERT_NE(body, nullptr);
    NetView& view = *body->GetComponent<NetView>();
    view.SendRpc("Note", RpcTarget::ToOthersBuffered, {std::string("gun 3")});
    view.SendRpc("Hit", RpcTarget::ToAllBuffered, {2.0f});
    // The one call of the four that is not buffered. It must be absent from what the late joiner
    // receives.
    view.SendRpc("Note", RpcTarget::ToAll, {std::string("not kept")});
    view.SendRpc("Note", RpcTarget::ToAllBufferedViaServer, {std::string("wire")});
    Step(3);
    host.SceneView("Alarm").SendRpc("Aim", RpcTarget::ToAllBuffered, {Vec3{4, 0, 0}, 9});
    GameObject* crate = host.net->NetSpawnRoomObject("Spawnables/Crate", {}, Quat::identity());
    crate->GetComponent<NetView>()->SendRpc("Hit", RpcTarget::ToAllBuffered, {50.0f});
    Step(3);

    // L takes the third place in the room and L2 the fourth, so the room is full from then on.
    Device& late = Join("L");
    (void)late;
    // Join leaves the logs empty, as the other tests rely on. L2 is added and connected by hand so
    // that the lines raised while it joins can still be read.
    Device& late2 = Add("L2");
    Connect(late2);
    Step(4);
    const Lines got = late2.Take();
    // The replay follows the order in which the calls were made, across senders and objects: B's
    // three calls on the body, then the host's on the alarm and the crate. "joined" comes last, so
    // whoever reacts to it finds the room's state already in place.
    const Lines want = {"connected", "lobby",     "Note gun 3 from 2", "Hit 2", "Note wire from 2", "Aim 4 9", "Hit 50",
                        "joined"};
    EXPECT_EQ(got, want);
    // The copy on L2 is looked up by the id from B's device, as the two devices hold separate
    // objects.
    NetView* copy = late2.View(view.viewId());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().position(), (Vec3{1, 0, 2})) << "spawned where its creator put it";
    EXPECT_EQ(copy->ownerActor(), 2);
    EXPECT_FALSE(copy->IsMine());

    // Buffered calls go with their object.
    ASSERT_TRUE(b.net->NetDestroy(*body));
    Step(3);
    Device& late3 = Join("L3");  // a second room: the first is full
    (void)late3;
    EXPECT_EQ(late2.CountNamed("Body"), 0);
    late2.net->LeaveRoom();
    Step(2);
    // Drops what leaving the room logged, so that the next reading starts with the new join.
    late2.Take();
    late2.net->JoinRandomRoom();
    Step(4);
    // Only the "Note" lines are examined, because the calls on the alarm and the crate were
    // buffered as well and their objects still exist.
    Lines again = late2.TakeStarting("Note");
    EXPECT_TRUE(again.empty()) << "the destroyed body's calls are not replayed";
}

TEST_F(NetHubTest, SceneObjectsHaveTheSameIdentityOnEveryPeer) {
    Device& a = Join("A");
    Device& b = Join("B");
    EXPECT_NE(a.SceneView("Door").viewId(), 0u);
    // Calls name their object by view id alone, so each device must arrive at the same id for the
    // same scene object without spawning anything.
    EXPECT_EQ(a.SceneView("Door").viewId(), b.SceneView("Door").viewId());
    EXPECT_EQ(a.SceneView("Alarm").viewId(), b.SceneView("Alarm").viewId());
    EXPECT_NE(a.SceneView("Door").viewId(), a.SceneView("Alarm").viewId());
    EXPECT_TRUE(a.SceneView("Door").isSceneObject());
    EXPECT_TRUE(a.SceneView("Door").IsMine()) << "scene objects are the host's";
    EXPECT_FALSE(b.SceneView("Door").IsMine());
    EXPECT_EQ(b.SceneView("Door").OwnerNickName(), "A");

    // A scene object the host removes is gone for everyone, later joiners included.
    ASSERT_TRUE(a.net->NetDestroy(*a.scene().Find("Alarm")));
    Step(3);
    EXPECT_EQ(b.CountNamed("Alarm"), 0);
    // L joins after the removal, so it can learn of it only from what the service kept. Its Door
    // has to survive the same replay.
    Device& late = Join("L");
    EXPECT_EQ(late.CountNamed("Alarm"), 0);
    EXPECT_EQ(late.CountNamed("Door"), 1);
}

TEST_F(NetHubTest, SpawnedObjectsAgreeOnIdsIncludingNestedViews) {
    Device& a = Join("A");
    Device& b = Join("B");
    GameObject* turret = b.net->NetSpawn("Turret", {}, Quat::identity());
    ASSERT_NE(turret, nullptr);
    NetView* head = turret->transform().Find("Head")->gameObject().GetComponent<NetView>();
    // Nested views take the ids following the root's. If the turret has id n, its Head has n + 1
    // on every peer, which is how the lookup on A below can find it.
    EXPECT_EQ(head->viewId(), ViewIdOf(turret) + 1);
    Step(3);
    NetView* copyHead = a.View(head->viewId());
    ASSERT_NE(copyHead, nullptr);
    EXPECT_EQ(copyHead->gameObject().name, "Head");
    head->SendRpc("Ping", RpcTarget::ToOthers);
    turret->GetComponent<NetView>()->SendRpc("Ping", RpcTarget::ToOthers);
    Step(3);
    // The head was called first and answers through Echo, the root second and answers through
    // Target. Swapped or doubled lines would mean that a call reached the wrong view.
    EXPECT_EQ(a.Take(), (Lines{"Ping Echo", "Ping Target"})) << "each call reached its own part";
    // Only the root of a spawned object can be destroyed over the network.
    b.rt->log().StartCapture();
    EXPECT_FALSE(b.net->NetDestroy(head->gameObject()));
    EXPECT_TRUE(b.rt->log().Contains("destroy its root", LogLevel::Warning));
}

TEST_F(NetHubTest, DispatchRunsEveryHandlerOfTheObjectAndNothingElse) {
    Device& a = Join("A");
    Device& b = Join("B");
    GameObject* body = a.net->NetSpawn("Body", {}, Quat::identity());
    NetView& v = *body->GetComponent<NetView>();
    v.SendRpc("Ping", RpcTarget::ToAll);
    // One call gives two lines, since both components of the body have a handler named Ping and
    // each of them runs.
    EXPECT_EQ(a.Take(), (Lines{"Ping Target", "Ping Echo"}));
    v.SendRpc("Secret", RpcTarget::ToAll);          // callable by name, not from the wire
    v.SendRpc("NoSuchMethod", RpcTarget::ToAll);    // in no method table
    v.SendRpc("Hit", RpcTarget::ToAll, {std::string("wrong type")});
    v.SendRpc("Hit", RpcTarget::ToAll);             // too few arguments
    Step(3);
    // These calls were sent to all, which normally runs them on the sender at once. An empty log
    // shows that A refuses them by the same rules as a receiver does.
    EXPECT_TRUE(a.Take().empty());
    EXPECT_EQ(b.Take(), (Lines{"Ping Target", "Ping Echo"}));
    // One for each of the four calls above: the method not callable from the wire, the unknown
    // name, the wrong type and the missing argument.
    EXPECT_EQ(b.net->stats().unhandledCalls, 4u);
    EXPECT_TRUE(b.rt->log().Contains("does not take the arguments sent", LogLevel::Warning));
}

TEST_F(NetHubTest, CallsForAVanishedObjectRunNothing) {
    Device& a = Join("A");
    Device& b = Join("B");
    GameObject* body = b.net->NetSpawn("Body", {}, Quat::identity());
    const uint32_t id = ViewIdOf(body);
    Step(3);
    NetView* copy = a.View(id);
    ASSERT_NE(copy, nullptr);
    // The owner removes it while a call to it is on its way.
    copy->SendRpc("Note", RpcTarget::ToOthers, {std::string("late")});
    // Call and removal happen in the same frame, with no step between them, so the call can reach
    // B only after the body has gone.
    b.net->NetDestroy(*body);
    Step(3);
    EXPECT_TRUE(b.Take().empty());
    EXPECT_EQ(a.CountNamed("Body"), 0);
    EXPECT_EQ(a.View(id), nullptr);
}

TEST_F(NetHubTest, HostLeavingHandsOverAndKeepsRoomObjects) {
    Device& host = Join("H");
    Device& b = Join("B");
    Device& c = Join("C");
    GameObject* crate = host.net->NetSpawnRoomObject("Spawnables/Crate", {3, 0, 0}, Quat::identity());
    GameObject* hostBody = host.net->NetSpawn("Body", {}, Quat::identity());
    GameObject* bBody = b.net->NetSpawn("Body", {}, Quat::identity());
    // Ids are kept rather than pointers: each peer has its own copy of an object, and after the
    // host has left, the copies must be looked up afresh.
    const uint32_t crateId = ViewIdOf(crate), hostBodyId = ViewIdOf(hostBody), bBodyId = ViewIdOf(bBody);
    Step(3);
    ASSERT_NE(c.View(crateId), nullptr);
    EXPECT_FALSE(b.View(crateId)->IsMine());
    // Empties every log, so that only the host's departure is left to compare below.
    for (auto& d : devices) d->Take();

    host.net->Disconnect();
    Step(3);
    for (Device* d : {&b, &c}) {
        // Of the remaining actors 2 and 3, actor 2 takes over. The departure is reported before
        // the new host on both peers.
        EXPECT_EQ(d->Take(), (Lines{"peer left 1", "host 2"}));
        EXPECT_EQ(d->net->HostActor(), 2);
        EXPECT_NE(d->View(crateId), nullptr) << "room objects stay";
        EXPECT_EQ(d->View(hostBodyId), nullptr) << "the host's own objects go";
        EXPECT_NE(d->View(bBodyId), nullptr);
        // A room object belongs to whoever is host at the time, so its owner name changes from H
        // to B without the object being spawned again.
        EXPECT_EQ(d->View(crateId)->OwnerNickName(), "B");
    }
    EXPECT_TRUE(b.net->IsHost());
    EXPECT_FALSE(c.net->IsHost());
    EXPECT_TRUE(b.View(crateId)->IsMine());
    EXPECT_TRUE(b.SceneView("Door").IsMine());
    // The new host may now remove the room object; the others still may not.
    EXPECT_FALSE(c.net->NetDestroy(c.View(crateId)->gameObject()));
    // Being host is enough to remove the crate, although B did not spawn it.
    EXPECT_TRUE(b.net->NetDestroy(b.View(crateId)->gameObject()));
    Step(3);
    EXPECT_EQ(c.View(crateId), nullptr);
    EXPECT_EQ(c.CountNamed("Crate"), 0);
}

TEST_F(NetHubTest, OwnerLeavingRemovesItsObjectsOnEveryPeer) {
    Device& a = Join("A");
    Device& b = Join("B");
    Device& c = Join("C");
    c.net->NetSpawn("Body", {}, Quat::identity());
    c.net->NetSpawn("Turret", {}, Quat::identity());
    b.net->NetSpawn("Body", {}, Quat::identity());
    Step(3);
    EXPECT_EQ(a.CountNamed("Body"), 2);
    // C was joined last, so the last entry is its device. The reference c dangles from here on and
    // must not be used again.
    devices.pop_back();  // C's device goes away without a word
    Step(3);
    // Two bodies less C's one leaves B's, which shows that removal goes by owner and not by
    // prefab.
    EXPECT_EQ(a.CountNamed("Body"), 1);
    EXPECT_EQ(a.CountNamed("Turret"), 0);
    EXPECT_EQ(b.CountNamed("Turret"), 0);
    EXPECT_EQ(a.net->RoomPlayerCount(), 2);
}

TEST_F(NetHubTest, OnlyTheOwnerMayDestroyAndOnlyTheHostMaySpawnRoomObjects) {
    Device& host = Join("H");
    Device& b = Join("B");
    GameObject* hostBody = host.net->NetSpawn("Body", {}, Quat::identity());
    Step(3);
    NetView* copy = b.View(ViewIdOf(hostBody));
    ASSERT_NE(copy, nullptr);
    // Capturing has to start before the refused calls, or the warning looked for below would not
    // be recorded.
    b.rt->log().StartCapture();
    EXPECT_FALSE(b.net->NetDestroy(copy->gameObject()));
    EXPECT_FALSE(b.net->NetDestroy(*b.scene().Find("Door")));
    EXPECT_EQ(b.net->NetSpawnRoomObject("Spawnables/Crate", {}, Quat::identity()), nullptr);
    EXPECT_TRUE(b.rt->log().Contains("only the host may spawn room objects", LogLevel::Warning));
    Step(3);
    // B's count matters as much as the host's: a refused destroy must not remove the local copy
    // either, or the two peers would disagree.
    EXPECT_EQ(b.CountNamed("Body"), 1);
    EXPECT_EQ(host.CountNamed("Body"), 1);
    EXPECT_EQ(host.CountNamed("Door"), 1);
}

TEST_F(NetHubTest, AForgedClientCannotDestroyOrMoveWhatIsNotItsOwn) {
    Device& host = Join("H");
    GameObject* body = host.net->NetSpawn("Body", {1, 1, 1}, Quat::identity());
    Step(3);

    // A client that speaks the protocol by hand and lies.
    auto rogue = hub.CreateTransport();
    ASSERT_TRUE(rogue->Connect("", 0));
    // Sends one message exactly as a client would, choosing the channel by message type: Sync on
    // its own channel, everything else on the reliable one. A failed ASSERT inside leaves only
    // this lambda, not the test.
    auto send = [&](const proto::Message& m) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(proto::Encode(m, bytes));
        rogue->Send(proto::TypeOf(m) == proto::MsgType::Sync ? NetChannel::Sync : NetChannel::Reliable, bytes);
        rogue->Flush();
    };
    std::vector<TransportEvent> events;
    rogue->Poll(0, events);
    // The same application id and version as H's are needed here; otherwise the rogue would end up
    // in another room and its messages would prove nothing.
    send(proto::Hello{netlimits::kProtocolVersion, kApp, "eu", kVersion, "rogue"});
    send(proto::JoinRandom{});
    proto::Destroy kill{1 /* pretends to be the host */, ViewIdOf(body)};
    send(kill);
    send(proto::Destroy{1, host.SceneView("Door").viewId()});
    proto::Sync move;
    move.actor = 1;
    // The entry names the host's body. Had it been accepted, the position checked below could have
    // moved away from (1, 1, 1).
    move.entries.push_back({ViewIdOf(body), 1, {}});
    send(move);
    proto::Spawn squat;
    squat.viewId = ViewIdOf(body) + 5;  // in the host's id range
    squat.path = "Body";
    send(squat);
    send(proto::SetProperty{1, "roomIndex", Value(5)});  // only the host writes the room's properties
    Step(3);
    EXPECT_EQ(host.CountNamed("Body"), 1);
    EXPECT_EQ(host.CountNamed("Door"), 1);
    EXPECT_EQ(host.View(ViewIdOf(body))->transform().position(), (Vec3{1, 1, 1}));
    EXPECT_EQ(host.net->GetRoomProperty("roomIndex"), std::nullopt);
    // The five are the two destroys, the movement, the spawn and the property. The greeting and
    // the join were valid and are not counted.
    EXPECT_EQ(hub.server().stats().rejected, 5u);
    // Refused messages do not cost the rogue its place: it still counts as the second peer.
    EXPECT_EQ(host.net->RoomPlayerCount(), 2);
}

TEST_F(NetHubTest, RoomPropertiesReachEveryPeerAndLateJoiners) {
    Device& host = Join("H");
    Device& b = Join("B");
    EXPECT_EQ(host.net->GetRoomProperty("roomIndex"), std::nullopt);
    host.net->SetRoomProperty("roomIndex", 6);
    EXPECT_EQ(host.net->GetRoomProperty("roomIndex"), std::optional<Value>(6)) << "visible at once to its setter";
    Step(3);
    EXPECT_EQ(b.net->GetRoomProperty("roomIndex"), std::optional<Value>(6));
    EXPECT_EQ(b.Take(), (Lines{"property roomIndex"}));
    Device& late = Join("L");
    EXPECT_EQ(late.net->GetRoomProperty("roomIndex"), std::optional<Value>(6));
    // A key of 40 characters is too long and is refused at the setter itself, so not even the host
    // sees a value under it.
    host.net->SetRoomProperty(std::string(40, 'k'), 1);
    EXPECT_EQ(host.net->GetRoomProperty(std::string(40, 'k')), std::nullopt);
    b.net->SetRoomProperty("roomIndex", 1);  // not the host: refused here, before the wire
    Step(3);
    EXPECT_EQ(host.net->GetRoomProperty("roomIndex"), std::optional<Value>(6));
    EXPECT_EQ(b.net->GetRoomProperty("roomIndex"), std::optional<Value>(6));
}

TEST_F(NetHubTest, NicknamesFollowTheirActors) {
    Device& a = Join("Anna");
    Device& b = Join("");
    GameObject* body = b.net->NetSpawn("Body", {}, Quat::identity());
    Step(3);
    NetView* copy = a.View(ViewIdOf(body));
    // The owner's name is looked up when asked for, not stored at the spawn. The same copy
    // therefore says "Bo" below once the new name has arrived.
    EXPECT_EQ(copy->OwnerNickName(), "");
    b.net->SetNickName("Bo");
    Step(3);
    EXPECT_EQ(copy->OwnerNickName(), "Bo");
    // An overlong name is cut to the limit rather than refused.
    a.net->SetNickName(std::string(40, 'x'));
    EXPECT_EQ(a.net->NickName().size(), netlimits::kMaxNickNameLength);
}

TEST_F(NetHubTest, LostConnectionEndsTheRoomAndSaysWhy) {
    Device& a = Join("A");
    Device& b = Join("B");
    b.net->NetSpawn("Body", {}, Quat::identity());
    Step(3);
    hub.DisconnectAll();
    Step(1);
    for (Device* d : {&a, &b}) {
        // Exactly one line each: the loss is reported once, with no "peer left" or change of host,
        // though both peers drop out together.
        EXPECT_EQ(d->Take(), (Lines{"disconnected DisconnectByServer"}));
        EXPECT_FALSE(d->net->IsConnected());
        EXPECT_FALSE(d->net->InRoom());
        EXPECT_EQ(d->CountNamed("Body"), 0);
        EXPECT_EQ(d->CountNamed("Door"), 1) << "scene objects stay";
    }
    // Disconnecting again, as the menu does every frame, is silent.
    a.net->Disconnect();
    Step(1);
    EXPECT_TRUE(a.Take().empty());
}

TEST_F(NetHubTest, LatencyDelaysDeliveryButKeepsOrder) {
    Device& a = Join("A");
    Device& b = Join("B");
    // Set only after both devices have joined, since joining under this delay would need more
    // steps than usual.
    hub.SetLatency(0.1, 0.05);
    for (int i = 0; i < 10; ++i) a.SceneView("Door").SendRpc("Hit", RpcTarget::ToOthers, {float(i)});
    Step(3);  // 50 ms: not yet
    EXPECT_TRUE(b.Take().empty());
    // The delay applies on the way to the service and again on the way out, so 0.1 s becomes at
    // least 0.2 s. These 30 frames and the 3 before make 550 ms.
    Step(30);
    Lines got = b.Take();
    ASSERT_EQ(got.size(), 10u);
    // All ten calls left in one frame and carry their index as argument, so any overtaking shows
    // up as a number in the wrong place.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], "Hit " + std::to_string(i));
}

// Devices count their time from their own start; a hub that served others before them
// must still delay by its latency and refill its rate from where its clock stands, not
// wait for the newcomers' time to catch up with the hub's.
TEST_F(NetHubTest, AHubThatOutlivesItsFirstDevicesKeepsTimeForTheNextOnes) {
    Join("A");
    Join("B");
    // At 60 frames a second this puts the hub's clock ten seconds ahead of the devices added next,
    // which start counting from zero.
    Step(600);
    // Destroys A and B but not the hub, which belongs to the fixture and keeps its clock.
    devices.clear();
    Device& c = Join("C");
    Device& d = Join("D");
    hub.SetLatency(0.1);
    c.SceneView("Door").SendRpc("Hit", RpcTarget::ToOthers, {-1.0f});
    Step(9);  // 150 ms: one way to the service, not yet back out
    EXPECT_TRUE(d.Take().empty()) << "not before the latency";
    // With the 9 frames before, this makes 15 frames or 250 ms, past the 200 ms that the two ways
    // take together.
    Step(6);
    EXPECT_EQ(d.Take(), Lines{"Hit -1"}) << "after it";
    // 180 calls a second for four seconds: over the burst, under the rate.
    for (int frame = 0; frame < 240; ++frame) {
        // Three calls a frame at 60 frames a second give the 180 a second, and 240 frames of them
        // give the 720 lines expected below.
        for (int k = 0; k < 3; ++k) c.SceneView("Door").SendRpc("Hit", RpcTarget::ToOthers, {float(frame)});
        Step();
    }
    // The last calls are still under way when the loop ends. Its final step and these 12 frames
    // give them about 217 ms, just over the 200 ms they need.
    Step(12);
    EXPECT_EQ(d.Take().size(), 720u);
    EXPECT_EQ(hub.server().stats().rateLimited, 0u);
}

namespace {

// A client that speaks the protocol by hand and lies.
struct Rogue {
    // Must stay declared before t: members are initialised in the order of declaration, and the
    // initialiser of t already uses this reference.
    NetHub& hub;
    std::unique_ptr<ClientTransport> t = hub.CreateTransport();
    // Greets the service first and then enters a room. Creating one makes the rogue actor 1 and
    // host, while joining at random puts it among the peers already there.
    explicit Rogue(NetHub& h, bool createRoom) : hub(h) {
        EXPECT_TRUE(t->Connect("", 0));
        Send(proto::Hello{netlimits::kProtocolVersion, kApp, "eu", kVersion, "rogue"});
        if (createRoom) Send(proto::CreateRoom{4});
        else Send(proto::JoinRandom{});
    }
    void Send(const proto::Message& m) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(proto::Encode(m, bytes));
        t->Send(NetChannel::Reliable, bytes);
        t->Flush();
        // Lets the service handle the message at the hub's present time, without moving its clock.
        // The constructor relies on this: a room created by the rogue exists before the next
        // device joins.
        hub.Pump(hub.now());
    }
    // Sends a call without arguments and without the checks a real device makes before sending.
    // That is the point of it, since SendRpc would refuse such a call at its source.
    void Call(uint32_t view, const char* method) {
        proto::Rpc r;
        r.viewId = view;
        r.method = method;
        r.route = proto::RpcRoute::Others;
        Send(r);
    }
};

// Gives the service the sender rules declared by Target. Without them it passes such calls on and
// each client has to refuse them itself, which is what the NetHubTest cases check.
NetHubSettings WithSenderRules() {
    NetHubSettings s = NetHubSettings::Accepting({kApp});
    s.server.AddSenderRules(Target::StaticType());
    return s;
}

class ServiceSenderRulesTest : public HubFixture {
protected:
    ServiceSenderRulesTest() : HubFixture(WithSenderRules()) {}
};

}  // namespace

TEST_F(NetHubTest, AHostileHostCannotDestroyASceneObjectThatStays) {
    Rogue host(hub, true);  // creates the room, so it is its host
    Device& b = Join("B");
    ASSERT_EQ(b.net->HostActor(), 1);
    const uint32_t door = b.SceneView("Door").viewId(), alarm = b.SceneView("Alarm").viewId();
    host.Send(proto::Destroy{0, door});
    host.Send(proto::Destroy{0, alarm});  // declared removable by the host: allowed
    Step(3);
    EXPECT_EQ(b.CountNamed("Door"), 1);
    EXPECT_EQ(b.CountNamed("Alarm"), 0);
    // Only the Door counts here, as the Alarm's destroy was allowed.
    EXPECT_EQ(hub.server().stats().fixedSceneDestroys, 1u);
    Device& late = Join("L");
    EXPECT_EQ(late.CountNamed("Door"), 1) << "nothing of it is replayed to a joiner";
    EXPECT_EQ(late.CountNamed("Alarm"), 0);

    // An honest host is told at once.
    b.rt->log().StartCapture();
    Device& h2 = Join("H2");
    EXPECT_FALSE(h2.net->NetDestroy(*h2.scene().Find("Door")));
}

TEST_F(NetHubTest, ClientsRefuseDestroysTheirSenderMayNotMakeWhateverTheServiceRelays) {
    Device& host = Join("H");
    auto tamper = std::make_unique<Tamper>(hub.CreateTransport());
    // The reference has to be taken before the pointer is moved into Join, which leaves tamper
    // null. It stays usable for as long as B's device keeps its transport.
    Tamper& wire = *tamper;
    Device& b = Join("B", kVersion, std::move(tamper));
    GameObject* body = b.net->NetSpawn("Body", {}, Quat::identity());
    GameObject* crate = host.net->NetSpawnRoomObject("Spawnables/Crate", {}, Quat::identity());
    Step(3);
    const uint32_t door = b.SceneView("Door").viewId();
    // These messages reach B as if the service had relayed them, so only B's own checks stand in
    // their way. The host is actor 1 and B is actor 2.
    wire.inject = {
        proto::Destroy{1, door},                 // the host, but the door stays
        proto::Destroy{0, door},                 // as if from the service's own record
        proto::Destroy{1, ViewIdOf(body)},       // the host, but the body is B's
        proto::Destroy{3, ViewIdOf(crate)},      // a room object, from a peer that is not host
    };
    Step(2);
    EXPECT_EQ(b.CountNamed("Door"), 1);
    EXPECT_EQ(b.CountNamed("Body"), 1);
    EXPECT_EQ(b.CountNamed("Crate"), 1);
    EXPECT_EQ(b.net->stats().refusedDestroys, 4u);

    // The crate's id was refused above when actor 3 was named. With the host as sender the same
    // destroy is carried out, so it is the sender that decides.
    wire.inject = {proto::Destroy{1, ViewIdOf(crate)}};  // the host's own to remove
    Step(2);
    EXPECT_EQ(b.CountNamed("Crate"), 0);
    (void)host;
}

TEST_F(NetHubTest, CallsFromASenderTheHandlerDoesNotAllowAreDroppedAndCounted) {
    Device& host = Join("H");
    Device& b = Join("B");
    GameObject* body = b.net->NetSpawn("Body", {}, Quat::identity());
    Step(3);
    const uint32_t door = host.SceneView("Door").viewId();
    Rogue rogue(hub, false);
    // The rogue entered the room without a step, so the devices need these frames to learn of the
    // third player.
    Step(2);
    ASSERT_EQ(host.net->RoomPlayerCount(), 3);
    host.Take();
    b.Take();

    rogue.Call(door, "Decide");          // host only
    rogue.Call(ViewIdOf(body), "Steer");  // owner only
    Step(3);
    for (Device* d : {&host, &b}) {
        EXPECT_TRUE(d->TakeStarting("Decide").empty());
        EXPECT_TRUE(d->TakeStarting("Steer").empty());
        // One for "Decide" and one for "Steer" on each device. The count also proves that the
        // service relayed both, and that the clients did the refusing.
        EXPECT_EQ(d->net->stats().refusedCalls, 2u);
    }

    // The honest sender of a call it may not send is told, and nothing runs anywhere.
    b.rt->log().StartCapture();
    // B is not the host. ToAll would normally run the call on B at once, so the empty logs below
    // show that the check comes before the local run as well.
    b.SceneView("Door").SendRpc("Decide", RpcTarget::ToAll);
    EXPECT_TRUE(b.rt->log().Contains("only the host may send it", LogLevel::Error));
    // The host may not send this either: the body is B's, and being host does not stand in for
    // owning a spawned object.
    host.View(ViewIdOf(body))->SendRpc("Steer", RpcTarget::ToAll);
    Step(3);
    EXPECT_TRUE(host.TakeStarting("Decide").empty());
    EXPECT_TRUE(b.TakeStarting("Decide").empty());
    EXPECT_TRUE(b.TakeStarting("Steer").empty());

    // Those who may, can.
    host.SceneView("Door").SendRpc("Decide", RpcTarget::ToAll);
    body->GetComponent<NetView>()->SendRpc("Steer", RpcTarget::ToAll);
    host.SceneView("Door").SendRpc("Steer", RpcTarget::ToAll);  // the host controls scene objects
    Step(3);
    for (Device* d : {&host, &b}) {
        EXPECT_EQ(d->TakeStarting("Decide"), (Lines{"Decide from 1"}));
        Lines steer = d->TakeStarting("Steer");
        std::sort(steer.begin(), steer.end());  // each sender's own share runs first on its own peer
        EXPECT_EQ(steer, (Lines{"Steer from 1", "Steer from 2"}));
    }
}

TEST_F(ServiceSenderRulesTest, TheServiceRefusesCallsItCanJudgeAndCountsThem) {
    Device& host = Join("H");
    Device& b = Join("B");
    GameObject* body = b.net->NetSpawn("Body", {}, Quat::identity());
    Step(3);
    Rogue rogue(hub, false);
    Step(2);
    rogue.Call(host.SceneView("Door").viewId(), "Decide");
    rogue.Call(ViewIdOf(body), "Steer");
    // "Ping" has no sender rule, so it must pass. It shows that the service judges each method and
    // does not simply drop whatever the rogue sends.
    rogue.Call(ViewIdOf(body), "Ping");  // anyone's
    Step(3);
    EXPECT_EQ(hub.server().stats().senderRefused, 2u);
    // Zero here and two at the service are the reverse of the test above: the same calls now end
    // before any client has to judge them.
    EXPECT_EQ(host.net->stats().refusedCalls, 0u) << "nothing of it reached the clients";
    EXPECT_EQ(host.TakeStarting("Ping").size(), 2u) << "Target and Echo";

    host.SceneView("Door").SendRpc("Decide", RpcTarget::ToAll);
    Step(3);
    EXPECT_EQ(b.TakeStarting("Decide"), (Lines{"Decide from 1"}));
    // Still two, as the host's permitted call must not be counted as refused.
    EXPECT_EQ(hub.server().stats().senderRefused, 2u);
}

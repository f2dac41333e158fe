// Offline mode and NetViews without a room service: the game runs alone, with no traffic.
#include "NetTestKit.h"

using namespace sc;
using namespace nettest;

namespace {
using Lines = std::vector<std::string>;
}

// SetOfflineMode alone has to produce a connected room of one. The hub is passed to the client
// only so that its counters can show at the end that nothing reached it.
TEST(NetOffline, OfflineModeIsALocalRoomOfOneHostedHereWithNoTraffic) {
    NetHub hub(NetHubSettings::Accepting({kApp}));
    Runtime rt;
    rt.log().SetMinLevel(LogLevel::Error);
    auto& journal = rt.AddService<Journal>();
    auto& net = rt.AddService<NetClient>(rt, hub);
    RegisterContent(rt);
    rt.LoadScene(1);

    // The state flips inside the call, but callbacks wait for Frame. There the Connector gets
    // "connected", asks for a random room and hears "joined" in the same delivery.
    net.SetOfflineMode(true);
    EXPECT_TRUE(net.IsConnected()) << "at once";
    EXPECT_TRUE(net.IsOfflineMode());
    EXPECT_TRUE(journal.lines.empty()) << "events wait for the frame";
    EXPECT_FALSE(net.ConnectWithVersion(ConnectionSettings{kApp, "eu", "", 0}, kVersion));
    rt.Frame(1 / 60.0f);
    EXPECT_EQ(journal.Take(), (Lines{"connected", "joined"})) << "the connector joined within the same delivery";
    EXPECT_TRUE(net.InRoom());
    EXPECT_TRUE(net.IsHost());
    EXPECT_EQ(net.RoomPlayerCount(), 1);
    EXPECT_EQ(net.LocalActor(), 1);

    GameObject* body = net.NetSpawn("Body", {1, 2, 3}, Quat::identity());
    ASSERT_NE(body, nullptr);
    NetView& view = *body->GetComponent<NetView>();
    EXPECT_TRUE(view.IsMine());
    EXPECT_EQ(net.NetSpawnRoomObject("Spawnables/Crate", {}, Quat::identity()) != nullptr, true);
    // Seven targets give five lines: the two Others targets have nobody to reach, and ToHost runs
    // here because the only player is the host. The journal is read before another frame, so the
    // calls ran inside SendRpc.
    for (RpcTarget t : {RpcTarget::ToAll, RpcTarget::ToOthers, RpcTarget::ToHost, RpcTarget::ToAllBuffered,
                        RpcTarget::ToOthersBuffered, RpcTarget::ToAllViaServer, RpcTarget::ToAllBufferedViaServer})
        view.SendRpc("Note", t, {std::string(ToString(t))});
    EXPECT_EQ(journal.Take(), (Lines{"Note ToAll from 1", "Note ToHost from 1", "Note ToAllBuffered from 1",
                                     "Note ToAllViaServer from 1", "Note ToAllBufferedViaServer from 1"}));

    // The property can be read back before a frame runs. Its event is collected after Run,
    // together with the check that the destroyed body is gone.
    net.SetRoomProperty("roomIndex", 4);
    EXPECT_EQ(net.GetRoomProperty("roomIndex"), std::optional<Value>(4));
    EXPECT_TRUE(net.NetDestroy(*body));
    rt.Run(5);
    EXPECT_EQ(journal.Take(), (Lines{"property roomIndex"}));
    EXPECT_EQ(rt.scene().Find("Body"), nullptr);

    EXPECT_EQ(hub.server().peerCount(), 0u);
    EXPECT_EQ(hub.server().stats().received, 0u);
    EXPECT_EQ(net.stats().packetsSent, 0u);

    // As on entry, the flags change at once and the event follows with the next frame.
    net.Disconnect();
    EXPECT_FALSE(net.IsConnected());
    EXPECT_FALSE(net.IsOfflineMode());
    rt.Frame(1 / 60.0f);
    EXPECT_EQ(journal.Take(), (Lines{"disconnected DisconnectByClient"}));
}

// With no NetClient service the view decides alone. ToOthers is dropped, so "Hit 4" is absent, and
// "Secret" does not run because Target registers it with method rather than rpc.
TEST(NetOffline, WithoutARoomServiceAViewRunsTheSendersShareAndIsMine) {
    Runtime rt;
    auto& journal = rt.AddService<Journal>();
    auto& o = rt.scene().CreateObject("Thing");
    auto& view = o.AddComponent<NetView>();
    o.AddComponent<Target>();
    EXPECT_TRUE(view.IsMine());
    view.SendRpc("Hit", RpcTarget::ToAll, {3.0f});
    view.SendRpc("Hit", RpcTarget::ToOthers, {4.0f});
    view.SendRpc("Hit", RpcTarget::ToAllViaServer, {5.0f});
    view.SendRpc("Secret", RpcTarget::ToAll);
    EXPECT_EQ(journal.Take(), (Lines{"Hit 3", "Hit 5"}));
}

// The client here neither connects nor goes offline, so spawning returns null and the room queries
// give their empty answers. Capture has to start before NetSpawn, or its warning could not be
// looked up afterwards.
TEST(NetOffline, OutsideARoomNothingIsSpawnedOrSent) {
    NetHub hub(NetHubSettings::Accepting({kApp}));
    Runtime rt;
    rt.log().StartCapture();
    rt.log().SetMinLevel(LogLevel::Error);
    auto& net = rt.AddService<NetClient>(rt, hub);
    RegisterContent(rt);
    rt.LoadScene(1);
    EXPECT_EQ(net.NetSpawn("Body", {}, Quat::identity()), nullptr);
    EXPECT_TRUE(rt.log().Contains("outside a room", LogLevel::Warning));
    EXPECT_FALSE(net.JoinRandomRoom());
    EXPECT_FALSE(net.InRoom());
    EXPECT_FALSE(net.IsHost());
    EXPECT_EQ(net.RoomPlayerCount(), 0);
    EXPECT_EQ(net.GetRoomProperty("roomIndex"), std::nullopt);
}

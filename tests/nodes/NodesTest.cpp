// Three strikecell-server processes meeting in one redis-server, games connecting to them
// over ENet on loopback: the room service as it is deployed on several machines.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "NetTestKit.h"
#include "NodesKit.h"
#include "platform/core/Log.h"
#include "server/RedisRoomDirectory.h"

using namespace sc;
using namespace nettest;
using namespace nodetest;

namespace {

using Lines = std::vector<std::string>;

std::string ClientConfig(int port) {
    return R"({"net": {"applications": {"first": "app-it"},
              "regions": {"eu": {"host": "127.0.0.1", "port": )" +
           std::to_string(port) + R"(}}, "embeddedServer": {"enabled": false}}})";
}

/// One strikecell-server process of one worker, named "nodes-test:PORT" in the directory.
struct NodeProcess {
    Child child;
    int port = 0;
    std::filesystem::path config;

    std::string id() const { return "nodes-test:" + std::to_string(port); }
    bool Start(const std::string& directoryUrl, double drainSeconds) {
        port = FreePort(SOCK_DGRAM);
        config = std::filesystem::temp_directory_path() /
                 ("sc-nodes-" + std::to_string(getpid()) + "-" + std::to_string(port) + ".json");
        std::ofstream(config) << R"({"net": {"applications": {"first": "app-it"}, "server": {"directory": ")"
                              << directoryUrl << R"(", "nodeName": "nodes-test"}}})";
        return child.Start({SC_SERVER_PATH, "--port", std::to_string(port), "--workers", "1", "--config",
                            config.string(), "--drain", std::to_string(drainSeconds), "--advertise", "127.0.0.1"}) &&
               child.WaitFor("listening on", 10.0);
    }
    ~NodeProcess() {
        std::error_code ec;
        std::filesystem::remove(config, ec);
    }
};

/// Sum of one counter over a server's status lines.
uint64_t StatusSum(const std::string& output, const std::string& key) {
    uint64_t sum = 0;
    for (size_t at = output.find(" " + key + "="); at != std::string::npos; at = output.find(" " + key + "=", at + 1))
        sum += std::stoull(output.substr(at + key.size() + 2));
    return sum;
}

class NodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (RedisProcess::Binary().empty()) GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it)";
        ASSERT_TRUE(redis.Start()) << redis.output();
        log.StartCapture();
    }
    /// Three nodes, each of them draining for `drainSeconds` on SIGTERM.
    void StartNodes(double drainSeconds = 0) {
        for (auto& n : nodes) ASSERT_TRUE(n.Start(redis.url(), drainSeconds)) << n.child.output();
        RedisEndpoint e;
        ASSERT_TRUE(RedisEndpoint::Parse(redis.url(), e));
        std::string error;
        directory = RedisRoomDirectory::Connect(e, {}, log, &error);
        ASSERT_TRUE(directory) << error;
        for (auto& n : nodes) EXPECT_TRUE(directory->Knows(n.id())) << n.id();
    }
    Device& Add(const std::string& name, int port) {
        auto d = std::make_unique<Device>();
        RuntimeSettings rs;
        rs.name = name;
        d->rt = std::make_unique<Runtime>(rs);
        d->rt->log().SetMinLevel(LogLevel::Error);
        d->rt->log().StartCapture();
        EXPECT_TRUE(d->rt->config().LoadText(ClientConfig(port), d->rt->log()));
        d->journal = &d->rt->AddService<Journal>();
        d->net = &d->rt->AddService<NetClient>(*d->rt);
        d->net->SetNickName(name);
        RegisterContent(*d->rt);
        d->rt->LoadScene(1);
        devices.push_back(std::move(d));
        return *devices.back();
    }
    /// A game with `code` entering through `node`, stepped until it is in a room.
    Device& Join(const std::string& name, NodeProcess& node, const std::string& code) {
        Device& d = Add(name, node.port);
        ConnectionSettings cs = DefaultConnectionSettings(d.rt->config());
        cs.applicationId = "app-it";
        EXPECT_TRUE(d.net->ConnectWithVersion(cs, std::string(kVersion) + " " + code));
        EXPECT_TRUE(StepUntil([&] { return InRoom(d); })) << name << " never got into a room";
        return d;
    }
    bool StepUntil(const std::function<bool()>& done, double seconds = 10) {
        const auto start = Clock::now();
        while (!done()) {
            if (Since(start) > seconds) return false;
            for (auto& d : devices) d->rt->Frame(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static bool InRoom(Device& d) {
        return d.net->InRoom() && std::count(d.journal->lines.begin(), d.journal->lines.end(), "joined") == 1;
    }
    static bool Saw(Device& d, const std::string& line) {
        return std::find(d.journal->lines.begin(), d.journal->lines.end(), line) != d.journal->lines.end();
    }

    RedisProcess redis;
    NodeProcess nodes[3];
    std::unique_ptr<RedisRoomDirectory> directory;
    Log log;
    std::vector<std::unique_ptr<Device>> devices;
};

TEST_F(NodesTest, EightPeersOfOneCodeMeetInTwoFullRoomsWhicheverNodeTheyEnterBy) {
    StartNodes();
    std::vector<Device*> same;
    for (int i = 0; i < 8; ++i) same.push_back(&Join("P" + std::to_string(i), nodes[i % 3], "12345"));
    ASSERT_TRUE(StepUntil([&] {
        return std::all_of(same.begin(), same.end(), [](Device* d) { return d->net->RoomPlayerCount() == 4; });
    }));
    EXPECT_EQ(std::count_if(same.begin(), same.end(), [](Device* d) { return d->net->IsHost(); }), 2);
    std::map<std::string, int> byHost;  // a room's members agree on its first actor's name
    for (Device* d : same) ++byHost[d->net->NickNameOf(1)];
    EXPECT_EQ(byHost, (std::map<std::string, int>{{"P0", 4}, {"P4", 4}}));
    for (Device* d : same) EXPECT_FALSE(Saw(*d, "disconnected DisconnectByServer")) << "a redirect is not a drop";

    // Another code, entering where the first room is, is alone.
    Device& other = Join("Q", nodes[0], "54321");
    EXPECT_EQ(other.net->RoomPlayerCount(), 1);
    EXPECT_TRUE(other.net->IsHost());

    // Calls within a room reach every member, on whichever node the room lives.
    Device& host = *same[4];
    GameObject* body = host.net->NetSpawn("Body", {0, 0, 0}, Quat::identity());
    const uint32_t id = body->GetComponent<NetView>()->viewId();
    std::vector<Device*> mates;
    for (Device* d : same)
        if (d != &host && d->net->NickNameOf(1) == "P4") mates.push_back(d);
    ASSERT_TRUE(StepUntil([&] { return std::all_of(mates.begin(), mates.end(), [&](Device* d) { return d->View(id); }); }));
    for (Device* d : mates) d->Take();
    host.net->SendRpc(*body->GetComponent<NetView>(), "Note", RpcTarget::ToOthers, {std::string("hi")});
    ASSERT_TRUE(StepUntil([&] {
        return std::all_of(mates.begin(), mates.end(), [](Device* d) { return !d->journal->lines.empty(); });
    }));
    for (Device* d : mates) EXPECT_EQ(d->Take(), (Lines{"Note hi from " + std::to_string(host.net->LocalActor())}));

    uint64_t redirected = 0, refused = 0, noRoom = 0, full = 0;
    for (auto& n : nodes) {
        EXPECT_EQ(n.child.Stop(SIGTERM), 0) << n.child.output();
        redirected += StatusSum(n.child.output(), "redirected");
        refused += StatusSum(n.child.output(), "tickets_refused");
        noRoom += StatusSum(n.child.output(), "refused.no_open_room");
        full += StatusSum(n.child.output(), "refused.room_full");
    }
    EXPECT_GE(redirected, 4u) << "two rooms of four over three nodes need redirects";
    EXPECT_EQ(refused, 0u);
    // Each code's first game found no room and made one; no one was turned from a full room.
    EXPECT_EQ(noRoom, 3u) << "the first of each of the two rooms of 12345 and the one of 54321";
    EXPECT_EQ(full, 0u);
}

TEST_F(NodesTest, AKilledNodeLeavesTheDirectoryWithinThreeSecondsAndGetsNoLaterJoin) {
    StartNodes();
    // Through an empty directory a new room goes to the node entered by: the third.
    Join("L", nodes[2], "777");
    ASSERT_EQ(directory->RoomsOf(nodes[2].id()), 1);

    ASSERT_EQ(nodes[2].child.Stop(SIGKILL), -1);
    const auto killedAt = Clock::now();
    while (directory->Knows(nodes[2].id()) && Since(killedAt) < 5) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(directory->Knows(nodes[2].id()));
    // The node renews every second with a three-second lifetime: gone at most 3 s after
    // its last renewal, which came before its death.
    EXPECT_LE(Since(killedAt), 3.0 + 0.25);

    // The dead node's open room is no longer offered: a game with its code gets a room of
    // its own on a live node; nor do new rooms go there.
    Device& after = Join("A", nodes[0], "777");
    EXPECT_EQ(after.net->RoomPlayerCount(), 1);
    for (int i = 0; i < 4; ++i) {
        Device& d = Join("N" + std::to_string(i), nodes[i % 2], "9" + std::to_string(i));
        EXPECT_FALSE(Saw(d, "connect failed ConnectFailed"));
    }
    EXPECT_EQ(directory->RoomsOf(nodes[0].id()) + directory->RoomsOf(nodes[1].id()), 5);
}

TEST_F(NodesTest, AfterTheStoreRestartsEmptyANewGameStillMeetsTheRoomInPlay) {
    StartNodes();
    Device& a = Join("A", nodes[1], "31337");
    ASSERT_EQ(directory->RoomsOf(nodes[1].id()), 1);

    const int port = redis.port();
    ASSERT_EQ(redis.Stop(), -1);
    Child restarted;  // the same address, nothing kept
    ASSERT_TRUE(restarted.Start({RedisProcess::Binary(), "--port", std::to_string(port), "--bind", "127.0.0.1",
                                 "--save", "", "--appendonly", "no", "--dir",
                                 std::filesystem::temp_directory_path().string()}) &&
                restarted.WaitFor("Ready to accept connections", 10.0))
        << restarted.output();
    // At their next renewal (every second) the nodes are back, the room with its seats.
    const auto restartedAt = Clock::now();
    EXPECT_TRUE(StepUntil(
        [&] {
            return std::all_of(std::begin(nodes), std::end(nodes), [&](NodeProcess& n) { return directory->Knows(n.id()); }) &&
                   directory->RoomsOf(nodes[1].id()) == 1;
        },
        5.0));
    EXPECT_LE(Since(restartedAt), 3.0);

    // A game with the same code entering through another node meets A's room.
    Device& b = Join("B", nodes[2], "31337");
    EXPECT_TRUE(StepUntil([&] { return a.net->RoomPlayerCount() == 2 && b.net->RoomPlayerCount() == 2; }));
    EXPECT_TRUE(a.net->IsHost());
    EXPECT_FALSE(b.net->IsHost());
    EXPECT_NE(nodes[1].child.output().find("offered again"), std::string::npos) << nodes[1].child.output();
}

TEST_F(NodesTest, ADrainingNodeTakesNoNewRoomLetsItsRoomsPlayOnAndStopsWhenTheyEnd) {
    StartNodes(30);
    Device& a = Join("A", nodes[2], "555");
    Device& b = Join("B", nodes[1], "555");  // sent to the third node, where the room is
    ASSERT_TRUE(StepUntil([&] { return a.net->RoomPlayerCount() == 2; }));

    nodes[2].child.Signal(SIGTERM);
    const auto termAt = Clock::now();
    while (directory->Knows(nodes[2].id()) && Since(termAt) < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(directory->Knows(nodes[2].id()));
    EXPECT_LE(Since(termAt), 0.5) << "a draining node leaves the directory at once";

    // Its room plays on.
    GameObject* body = a.net->NetSpawn("Body", {0, 0, 0}, Quat::identity());
    const uint32_t id = body->GetComponent<NetView>()->viewId();
    EXPECT_TRUE(StepUntil([&] { return b.View(id) != nullptr; }));
    // It takes no new room, even for games that knock at its own door, and sends no one
    // into its room: they play elsewhere.
    Device& c = Join("C", nodes[2], "556");
    Device& d = Join("D", nodes[0], "555");
    EXPECT_EQ(c.net->RoomPlayerCount(), 1);
    EXPECT_EQ(d.net->RoomPlayerCount(), 1);
    EXPECT_EQ(a.net->RoomPlayerCount(), 2);
    EXPECT_EQ(nodes[2].child.WaitAtMost(0.1), -2) << "still serving its room";

    // Once its last room ends it stops, well before the deadline.
    a.net->Disconnect();
    b.net->Disconnect();
    EXPECT_EQ(nodes[2].child.WaitAtMost(5), 0) << nodes[2].child.output();
    EXPECT_NE(nodes[2].child.output().find("draining=1"), std::string::npos);
    StepUntil([] { return false; }, 0.3);
    EXPECT_TRUE(c.net->InRoom()) << "C's room was never on the drained node";
    EXPECT_FALSE(Saw(c, "disconnected DisconnectByServer"));

    // A room that does not end is closed at the deadline, and the node still exits 0.
    NodeProcess brief;
    ASSERT_TRUE(brief.Start(redis.url(), 1)) << brief.child.output();
    Device& e = Join("E", brief, "557");  // the emptiest node, so its room is there
    ASSERT_EQ(directory->RoomsOf(brief.id()), 1);
    brief.child.Signal(SIGTERM);
    const auto briefAt = Clock::now();
    EXPECT_EQ(brief.child.WaitAtMost(5), 0) << brief.child.output();
    EXPECT_GE(Since(briefAt), 0.9) << "the room was given its second";
    EXPECT_TRUE(StepUntil([&] { return Saw(e, "disconnected DisconnectByServer"); }));
}

}  // namespace

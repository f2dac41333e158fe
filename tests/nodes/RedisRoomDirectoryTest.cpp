// The shared room directory on a real redis-server: the rules of the in-process directory,
// held by separate connections as separate processes would hold them.
#include <gtest/gtest.h>

#include <hiredis.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "NodesKit.h"
#include "platform/core/Log.h"
#include "server/RedisRoomDirectory.h"
#include "server/Renewer.h"

using namespace sc;
using namespace nodetest;

namespace {

RoomNode Node(const std::string& id, int capacity = 8) { return RoomNode{id, "10.0.0." + id, 27000, capacity}; }

// An operator's own connection to the store, beside the directory's.
class Admin {
public:
    explicit Admin(int port) : c_(redisConnect("127.0.0.1", port)) {}
    ~Admin() {
        if (c_) redisFree(c_);
    }
    std::string operator()(const char* command) {
        auto* r = static_cast<redisReply*>(redisCommand(c_, command));
        std::string text = r && r->str ? std::string(r->str, r->len) : "";
        if (r) freeReplyObject(r);
        return text;
    }
    /// The calls since CONFIG RESETSTAT of the command `name`, subcommands included
    /// ("script" counts "script|load" and "script|flush").
    long Calls(const std::string& name) {
        std::istringstream stats((*this)("INFO commandstats"));
        long calls = 0;
        for (std::string line; std::getline(stats, line);) {
            if (line.rfind("cmdstat_", 0) != 0) continue;
            const std::string command = line.substr(8, line.find(':') - 8);
            if (command != name && command.substr(0, command.find('|')) != name) continue;
            calls += std::atol(line.c_str() + line.find("calls=") + 6);
        }
        return calls;
    }

private:
    redisContext* c_;
};

class RedisDirectoryTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        if (RedisProcess::Binary().empty()) return;
        redis = new RedisProcess;
        if (!redis->Start()) {
            ADD_FAILURE() << "redis-server did not start: " << redis->output();
            delete redis;
            redis = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete redis;
        redis = nullptr;
    }
    void SetUp() override {
        if (RedisProcess::Binary().empty()) GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it)";
        ASSERT_NE(redis, nullptr);
        log.SetMinLevel(LogLevel::Debug);
        log.StartCapture();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        prefix = std::string("t:") + info->name() + ":";
    }
    /// Another process's view of the same directory.
    std::unique_ptr<RedisRoomDirectory> Open(RoomDirectorySettings s = {3.0, 10.0}) {
        RedisEndpoint e;
        EXPECT_TRUE(RedisEndpoint::Parse(redis->url(), e));
        std::string error;
        auto d = RedisRoomDirectory::Connect(e, s, log, &error, prefix);
        EXPECT_TRUE(d) << error;
        return d;
    }
    // A seat in an open room of the partition, or a new room: what a join does.
    static SeatTicket Seat(RoomDirectory& d, const std::string& partition, const std::string& via) {
        auto t = d.ReserveSeat(partition, 0);
        if (!t) t = d.ReserveRoom(partition, 4, via, 0);
        EXPECT_TRUE(t.has_value());
        return t.value_or(SeatTicket{});
    }
    static SeatTicket Occupy(RoomDirectory& d, const std::string& partition, const std::string& via) {
        SeatTicket t = Seat(d, partition, via);
        EXPECT_TRUE(d.Claim(t.token, t.node.id, 0).has_value());
        return t;
    }

    static inline RedisProcess* redis = nullptr;
    Log log;
    std::string prefix;
};

TEST_F(RedisDirectoryTest, PeersOfOnePartitionMeetWhicheverProcessAsksAndOtherPartitionsStayApart) {
    auto first = Open(), second = Open();
    for (const char* n : {"a", "b", "c"}) first->Renew(Node(n), 0);
    RedisRoomDirectory* via[] = {first.get(), second.get()};
    const char* nodes[] = {"a", "b", "c"};
    std::map<uint32_t, int> seats;
    for (int i = 0; i < 8; ++i) {
        SeatTicket t = Occupy(*via[i % 2], "app|eu|1.1 12345", nodes[i % 3]);
        ++seats[t.room];
        EXPECT_EQ(t.node.host, "10.0.0." + t.node.id) << "the ticket names where its node is reached";
        EXPECT_EQ(t.node.port, 27000);
        EXPECT_EQ(t.maxPeers, 4);
        EXPECT_EQ(t.partition, "app|eu|1.1 12345");
    }
    ASSERT_EQ(seats.size(), 2u);
    for (auto& [room, n] : seats) EXPECT_EQ(n, 4) << room;
    const uint32_t other = Occupy(*second, "app|eu|1.1 54321", "a").room;
    const uint32_t region = Occupy(*first, "app|us|1.1 12345", "a").room;
    EXPECT_FALSE(seats.count(other));
    EXPECT_FALSE(seats.count(region));
    EXPECT_NE(other, region);

    // A departure frees a seat in that room, found from the other process; a closed room
    // offers none.
    const uint32_t full = seats.begin()->first;
    first->Left(full);
    auto again = second->ReserveSeat("app|eu|1.1 12345", 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->room, full);
    second->SetOpen(other, false);
    EXPECT_FALSE(first->ReserveSeat("app|eu|1.1 54321", 0));
    EXPECT_TRUE(log.captured().empty()) << log.captured().front().text;
}

TEST_F(RedisDirectoryTest, NewRoomsGoToTheLeastLoadedNodeWithRoomToSpare) {
    auto d = Open();
    d->Renew(Node("a"), 0);
    d->Renew(Node("b"), 0);
    d->Renew(Node("c", 2), 0);
    std::map<std::string, int> perNode;
    for (int i = 0; i < 12; ++i) {
        SeatTicket t = *d->ReserveRoom("quick", 4, "a", 0);
        ++perNode[t.node.id];
        EXPECT_TRUE(d->Claim(t.token, t.node.id, 0));
    }
    EXPECT_EQ(perNode, (std::map<std::string, int>{{"a", 5}, {"b", 5}, {"c", 2}})) << "c holds at most 2";
    EXPECT_EQ(d->ReserveRoom("quick", 4, "b", 0)->node.id, "b") << "the node entered through wins a tie";
    EXPECT_EQ(d->RoomsOf("c"), 2);
}

// Many processes asking at once: no room ever hands out more seats than it has.
TEST_F(RedisDirectoryTest, ConcurrentReservationsNeverOverfillARoom) {
    auto setup = Open();
    for (const char* n : {"a", "b", "c"}) setup->Renew(Node(n, 1000), 0);
    std::mutex mutex;
    std::map<uint32_t, int> seats;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, d = Open()] {
            for (int k = 0; k < 12; ++k) {
                SeatTicket t = Seat(*d, "busy", "a");
                std::lock_guard lock(mutex);
                ++seats[t.room];
            }
        });
    for (auto& t : threads) t.join();
    int total = 0;
    for (auto& [room, n] : seats) {
        EXPECT_LE(n, 4) << "room " << room;
        total += n;
    }
    EXPECT_EQ(total, 96);
    EXPECT_LE(seats.size(), 96u / 4 + 8) << "seekers fill open rooms before making new ones";
}

TEST_F(RedisDirectoryTest, TicketsThatCannotBeClaimedGiveNoSeat) {
    auto d = Open({3.0, 0.3});
    for (const char* n : {"a", "b"}) d->Renew(Node(n), 0);
    struct Case {
        const char* name;
        std::function<bool(RedisRoomDirectory&, const SeatTicket&)> claim;
    };
    const Case cases[] = {
        {"unknown token", [](auto& d, auto& t) { return d.Claim(t.token + 1, t.node.id, 0).has_value(); }},
        {"another node", [](auto& d, auto& t) { return d.Claim(t.token, t.node.id == "b" ? "a" : "b", 0).has_value(); }},
        {"used", [](auto& d, auto& t) { return d.Claim(t.token, t.node.id, 0) && d.Claim(t.token, t.node.id, 0); }},
        {"expired",
         [](auto& d, auto& t) {
             std::this_thread::sleep_for(std::chrono::milliseconds(400));
             return d.Claim(t.token, t.node.id, 0).has_value();
         }},
        {"room closed meanwhile",
         [](auto& d, auto& t) {
             d.SetOpen(t.room, false);
             return d.Claim(t.token, t.node.id, 0).has_value();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string partition = std::string("p-") + c.name;
        SeatTicket host = Occupy(*d, partition, "a");
        auto t = d->ReserveSeat(partition, 0);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->room, host.room);
        EXPECT_FALSE(c.claim(*d, *t));
    }
    // An expired ticket's seat is free again.
    SeatTicket host = Occupy(*d, "q", "a");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(d->ReserveSeat("q", 0));
    EXPECT_FALSE(d->ReserveSeat("q", 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    auto again = d->ReserveSeat("q", 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->room, host.room);

    // A new room whose first ticket is never shown does not hold its node's capacity: it
    // is gone at the node's next renewal after the ticket expired.
    const SeatTicket abandoned = *d->ReserveRoom("r", 4, "b", 0);
    const int held = d->RoomsOf(abandoned.node.id);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    d->Renew(Node(abandoned.node.id), 0);
    EXPECT_EQ(d->RoomsOf(abandoned.node.id), held - 1);
}

TEST_F(RedisDirectoryTest, ANodeThatStopsRenewingIsForgottenWithinItsLifetime) {
    auto d = Open({0.5, 10.0});
    for (const char* n : {"a", "b", "c"}) d->Renew(Node(n), 0);
    SeatTicket onB = Occupy(*d, "p", "b");
    ASSERT_EQ(onB.node.id, "b");
    const auto diedAt = Clock::now();
    while (d->Knows("b") && Since(diedAt) < 2.0) {
        d->Renew(Node("a"), 0);
        d->Renew(Node("c"), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(d->Knows("b"));
    EXPECT_LE(Since(diedAt), 0.5 + 0.1);
    EXPECT_FALSE(d->ReserveSeat("p", 0)) << "no seat is sent to a forgotten node's room";
    for (int i = 0; i < 6; ++i) EXPECT_NE(d->ReserveRoom("p", 4, "b", 0)->node.id, "b");
    // Back under the same name (a restart), it holds none of its old rooms.
    d->Renew(Node("b"), 0);
    EXPECT_EQ(d->RoomsOf("b"), 0);
    EXPECT_FALSE(d->Claim(onB.token, "b", 0));
    // A node that stops on purpose is forgotten at once.
    d->Forget("a");
    EXPECT_FALSE(d->Knows("a"));
    EXPECT_EQ(d->RoomsOf("a"), 0);
}

// A player taking back a held seat is sent to the node that holds the room, whichever
// process asks; a room of a node that has gone holds no seat to take back.
TEST_F(RedisDirectoryTest, TheNodeOfARoomIsFoundFromAnyProcessUntilTheNodeGoes) {
    auto d = Open(), other = Open();
    d->Renew(Node("a"), 0);
    d->Renew(Node("b"), 0);
    const SeatTicket onB = Occupy(*d, "p", "b");
    ASSERT_EQ(onB.node.id, "b");
    const std::optional<RoomNode> found = other->NodeOf(onB.room, 0);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, "b");
    EXPECT_EQ(found->host, "10.0.0.b");
    EXPECT_EQ(found->port, 27000);
    EXPECT_FALSE(other->NodeOf(onB.room + 1000, 0)) << "an unknown room";
    d->Forget("b");
    EXPECT_FALSE(other->NodeOf(onB.room, 0)) << "its node is gone";
}

TEST_F(RedisDirectoryTest, AStoreThatDoesNotAnswerIsSaidOnceAndGivesNoSeat) {
    RedisEndpoint nowhere;
    ASSERT_TRUE(RedisEndpoint::Parse("redis://127.0.0.1:" + std::to_string(FreePort(SOCK_STREAM)), nowhere));
    std::string error;
    EXPECT_FALSE(RedisRoomDirectory::Connect(nowhere, {}, log, &error));
    EXPECT_NE(error.find("cannot be reached"), std::string::npos) << error;
    EXPECT_NE(error.find(nowhere.ToString()), std::string::npos) << error;
    EXPECT_TRUE(log.captured().empty()) << "the caller says it";

    // A store lost after the start: seats fail, the outage is one line.
    RedisProcess own;
    ASSERT_TRUE(own.Start());
    RedisEndpoint e;
    ASSERT_TRUE(RedisEndpoint::Parse(own.url(), e));
    auto d = RedisRoomDirectory::Connect(e, {}, log, &error);
    ASSERT_TRUE(d) << error;
    d->Renew(Node("a"), 0);
    ASSERT_TRUE(d->ReserveRoom("p", 4, "a", 0));
    own.Stop();
    EXPECT_FALSE(d->ReserveSeat("p", 0));
    EXPECT_FALSE(d->ReserveRoom("p", 4, "a", 0));
    d->Renew(Node("a"), 0);
    int lines = 0;
    for (auto& l : log.captured()) lines += l.text.find("does not answer") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

// The scripts go to the store once per connection and are called by hash; a store that lost
// them (SCRIPT FLUSH, as an operator or a failover may) is given them again, and the call
// that met the loss still answers.
TEST_F(RedisDirectoryTest, ScriptsAreCalledByHashAndAFlushedScriptCacheIsRecovered) {
    Admin admin(redis->port());
    admin("CONFIG RESETSTAT");
    auto d = Open();
    d->Renew(Node("a"), 0);
    SeatTicket first = Occupy(*d, "p", "a");
    d->Left(first.room);
    first = Occupy(*d, "p", "a");
    const long loads = admin.Calls("script");
    EXPECT_EQ(loads, static_cast<long>(RedisRoomDirectory::kScriptCount)) << "each script loaded once";
    EXPECT_EQ(admin.Calls("eval"), 0) << "no whole script sent with a call";
    EXPECT_GE(admin.Calls("evalsha"), 5);

    EXPECT_EQ(admin("SCRIPT FLUSH"), "OK");
    SeatTicket second = Occupy(*d, "p", "a");
    EXPECT_EQ(second.room, first.room) << "the directory kept its rooms through the flush";
    d->SetOpen(first.room, false);
    EXPECT_FALSE(d->ReserveSeat("p", 0)) << "closed";
    EXPECT_FALSE(log.Contains("refused", LogLevel::Warning)) << "a lost script is no refusal";
    EXPECT_TRUE(log.Contains("loading it again", LogLevel::Info));
    EXPECT_EQ(admin.Calls("script") - loads, 3 + 1) << "the flush and the scripts used since, once each";
}

// The renewals of a process run on the renewer's thread and connection: nodes live on with
// no call from their workers, a retired node is forgotten within the lifetime, and a store
// that restarts empty gets every held room back with its free seats.
TEST_F(RedisDirectoryTest, ARenewerKeepsNodesAliveAndGivesARestartedStoreTheirRoomsBack) {
    const int port = FreePort(SOCK_STREAM);
    auto startStore = [&](Child& c) {
        return c.Start({RedisProcess::Binary(), "--port", std::to_string(port), "--bind", "127.0.0.1", "--save", "",
                        "--appendonly", "no", "--dir", std::filesystem::temp_directory_path().string()}) &&
               c.WaitFor("Ready to accept connections", 10.0);
    };
    auto store = std::make_unique<Child>();
    ASSERT_TRUE(startStore(*store)) << store->output();
    RedisEndpoint e;
    ASSERT_TRUE(RedisEndpoint::Parse("redis://127.0.0.1:" + std::to_string(port), e));
    const RoomDirectorySettings fast{0.6, 10.0};
    std::string error;
    auto worker = RedisRoomDirectory::Connect(e, fast, log, &error, prefix);
    Log renewalLog;  // the renewer's thread has its own
    renewalLog.StartCapture();
    auto renewals = RedisRoomDirectory::Connect(e, fast, renewalLog, &error, prefix);
    ASSERT_TRUE(worker && renewals) << error;

    worker->Renew(Node("a"), 0);
    worker->Renew(Node("b"), 0);
    SeatTicket first = Occupy(*worker, "p", "a");
    ASSERT_EQ(first.node.id, "a");
    Occupy(*worker, "p", "a");
    SeatTicket closed = worker->ReserveRoom("q", 4, "b", 0).value();
    ASSERT_TRUE(worker->Claim(closed.token, "b", 0));
    worker->SetOpen(closed.room, false);
    HeldRooms onA, onB;
    onA.Set({first.room, "p", 4, 2, true});
    onB.Set({closed.room, "q", 4, 1, false});

    DirectoryRenewer renewer(*renewals, 0.15);
    renewer.Add(Node("a"), onA);
    renewer.Add(Node("b"), onB);
    renewer.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(worker->Knows("a") && worker->Knows("b")) << "renewed without a call from the worker";
    EXPECT_EQ(worker->RoomsOf("a"), 1);

    // The store restarts with nothing: within a renewal both nodes are back with their rooms.
    store.reset();
    store = std::make_unique<Child>();
    ASSERT_TRUE(startStore(*store)) << store->output();
    const auto restartedAt = Clock::now();
    while (!(worker->Knows("a") && worker->Knows("b")) && Since(restartedAt) < 3.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(worker->Knows("a") && worker->Knows("b"));
    EXPECT_EQ(worker->RoomsOf("a"), 1);
    EXPECT_EQ(worker->RoomsOf("b"), 1);
    // The open room offers its two free seats and no more; the closed one none.
    for (int i = 0; i < 2; ++i) {
        auto seat = worker->ReserveSeat("p", 0);
        ASSERT_TRUE(seat) << i;
        EXPECT_EQ(seat->room, first.room);
        EXPECT_EQ(seat->node.id, "a");
        EXPECT_TRUE(worker->Claim(seat->token, "a", 0));
    }
    EXPECT_FALSE(worker->ReserveSeat("p", 0)) << "full";
    EXPECT_FALSE(worker->ReserveSeat("q", 0)) << "closed";
    // New rooms take ids above the rooms taken back, so no two nodes share a room id.
    auto fresh = worker->ReserveRoom("r", 4, "a", 0);
    ASSERT_TRUE(fresh);
    EXPECT_GT(fresh->room, std::max(first.room, closed.room));

    // A node that retires is renewed no more and forgotten within its lifetime.
    onB.Retire();
    const auto retiredAt = Clock::now();
    while (worker->Knows("b") && Since(retiredAt) < 3.0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(worker->Knows("b"));
    EXPECT_LE(Since(retiredAt), fast.nodeTtl + 0.25);
    EXPECT_TRUE(worker->Knows("a"));
    renewer.Stop();
    EXPECT_TRUE(renewalLog.Contains("offered again", LogLevel::Info));
}

TEST(RedisEndpoint, ParsesOnlyRedisUrls) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"redis://10.0.0.5:6380", true, "10.0.0.5", 6380},
        {"redis://directory", true, "directory", 6379},
        {"redis://directory:6381/", true, "directory", 6381},
        {"local", false, "", 0},
        {"redis://", false, "", 0},
        {"redis://host:0", false, "", 0},
        {"redis://host:70000", false, "", 0},
        {"redis://host:12x", false, "", 0},
        {"redis://user@host:1", false, "", 0},
        {"http://host:6379", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        RedisEndpoint e;
        ASSERT_EQ(RedisEndpoint::Parse(c.url, e), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(e.host, c.host);
        EXPECT_EQ(e.port, c.port);
    }
}

}  // namespace

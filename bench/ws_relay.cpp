// The relay through strikecell-server's WebSocket door against its ENet door, in one run:
// one worker pinned to a core of its own, rooms of four peers, each peer sending 20 state
// updates and two remote calls a second to the others, as a game in play does. Reports
// relayed messages per second of server CPU (one worker: per core), relay latency from
// sender to receiver (p50, p99) and the load average beside them.
//
// Arguments {rooms, door}: door 0 is ENet (the game's own transport), 1 the WebSocket door
// (platform/net/WsTransport.h). The server binary is found beside this one
// (../server/strikecell-server) or at $SC_SERVER. SC_BENCH_SECONDS sets the measured window
// (default 5).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <queue>
#include <thread>

#include "platform/core/Log.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/Protocol.h"
#include "platform/net/WsTransport.h"

// Measures how much relay traffic one server process carries per second of its CPU time.
// BM_DoorRelay starts the server as a child process, deals simulated peers out to Driver threads
// and waits for them to join their rooms. Each Driver runs a timer heap beside epoll: Act does
// whatever a peer has due, Poll feeds incoming events to Handle, and both move the peer's
// deadlines. Senders put their clock into each Sync and Rpc, and receivers in the same process
// subtract it. Drivers hand their totals to Shared only when stopped, so results are read after
// the threads are joined.
extern char** environ;

namespace {

using namespace sc;
using namespace sc::proto;
using Clock = std::chrono::steady_clock;

constexpr int kPort = 27971;
constexpr int kWsPort = 27981;
constexpr int kPeersPerRoom = 4;
// Seconds between sends. At 20 Syncs and 2 Rpcs a second per peer, a room of four sends 88
// messages; if each reaches the other three, that is 264 deliveries a second, or 66,000 for 250
// rooms.
constexpr double kSyncInterval = 1.0 / 20;
constexpr double kRpcInterval = 1.0 / 2;
constexpr const char* kApp = "bench-app";

double Seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }
uint64_t Micros() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count());
}

// User plus system time of the whole process, all its threads included. Gives 0 when the file
// cannot be read or parsed, for instance after the process has gone.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process name sits in parentheses and may itself hold spaces or a closing parenthesis, so
    // splitting starts after the last one. The first piece is then field 3 of the line, which puts
    // field 14 at index 11.
    auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> f;
    for (size_t pos = close + 2; pos < stat.size();) {
        size_t sp = stat.find(' ', pos);
        f.push_back(stat.substr(pos, sp - pos));
        if (sp == std::string::npos) break;
        pos = sp + 1;
    }
    if (f.size() < 13) return 0;  // utime and stime: fields 14 and 15 of the line
    return double(std::stoull(f[11]) + std::stoull(f[12])) / double(sysconf(_SC_CLK_TCK));
}

double Load1() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

// One worker with both doors, pinned to core 0.
class Server {
public:
    bool Start() {
        config_ = std::filesystem::temp_directory_path() / ("sc-ws-relay-" + std::to_string(getpid()) + ".json");
        std::ofstream(config_) << R"({"net": {"applications": {"first": ")" << kApp
                               << R"("}, "server": {"maxConnections": 4000, "peersPerAddress": 4095, "maxRooms": 1000}}})";
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t a;
        posix_spawn_file_actions_init(&a);
        posix_spawn_file_actions_adddup2(&a, fds[1], 1);
        posix_spawn_file_actions_addclose(&a, fds[0]);
        const std::string path = std::getenv("SC_SERVER") ? std::getenv("SC_SERVER")
                                 : (std::filesystem::read_symlink("/proc/self/exe").parent_path() / ".." / "server" /
                                    "strikecell-server").string();
        const std::string p = std::to_string(kPort), w = std::to_string(kWsPort), c = config_.string();
        // taskset sets the affinity and then replaces itself with the server by exec, so pid_ is
        // the server's own: CpuSeconds and the destructor's signal reach the right process.
        const char* argv[] = {"taskset", "-c", "0", path.c_str(), "--port", p.c_str(), "--ws-port", w.c_str(),
                              "--config", c.c_str(), "--bind", "127.0.0.1", "--workers", "1", nullptr};
        const int rc = posix_spawnp(&pid_, "taskset", &a, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&a);
        // While this copy of the write end is open, read cannot report end of file when the child
        // exits, and a failed start would wait out the poll timeout.
        close(fds[1]);
        out_ = fds[0];
        if (rc != 0) return false;
        std::string got;
        while (got.find("listening") == std::string::npos) {
            pollfd pf{out_, POLLIN, 0};
            char buf[256];
            if (poll(&pf, 1, 10000) <= 0) return false;
            const ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) return false;
            got.append(buf, size_t(n));
        }
        return true;
    }
    pid_t pid() const { return pid_; }
    ~Server() {
        // kill with -1 would signal every process this user may signal, so an unset pid must not
        // get through. The wait holds until the server has exited, because the next run uses the
        // same ports.
        if (pid_ > 0) {
            kill(pid_, SIGINT);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        std::error_code ec;
        std::filesystem::remove(config_, ec);
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::filesystem::path config_;
};

// One simulated player. It goes from idle to connecting, connected and ready, and a disconnect
// takes it back to the start. Times are seconds on the steady clock, and 1e300 stands for never.
struct LoadPeer {
    std::unique_ptr<ClientTransport> net;
    int room = 0, index = 0, port = 0, actor = 0;
    bool connecting = false, connected = false, ready = false;
    int watched = -1;
    uint32_t viewId = 0, seq = 0;
    double connectAt = 0, nextSync = 0, nextRpc = 0, retryAt = 1e300, pollAt = 1e300;
    // The next moment Act has something to do for this peer. Until a connection is under way only
    // connectAt counts; the send times join in once the peer is ready.
    double Due() const {
        if (!connecting) return connectAt;
        return std::min({retryAt, pollAt, ready ? std::min(nextSync, nextRpc) : 1e300});
    }
};

struct Shared {
    std::atomic<bool> stop{false}, measuring{false};
    std::atomic<int> ready{0};
    std::atomic<uint64_t> received{0};
    std::mutex mutex;
    std::vector<uint32_t> latencies;  // microseconds, during the window
};

void SendMsg(LoadPeer& c, const Message& m) {
    std::vector<uint8_t> bytes;
    if (!Encode(m, bytes)) return;
    c.net->Send(TypeOf(m) == MsgType::Sync ? NetChannel::Sync : NetChannel::Reliable, bytes);
}

void Join(LoadPeer& c) {
    if (c.index == 0) SendMsg(c, proto::CreateRoom{kPeersPerRoom});
    else SendMsg(c, JoinRandom{});
}

// One generator thread: drives its peers until told to stop, woken by epoll when a packet
// arrives or a peer's next send is due.
class Driver {
public:
    Driver(std::vector<LoadPeer>& peers, Shared& shared) : peers_(peers), shared_(shared), epoll_(epoll_create1(0)) {
        for (size_t i = 0; i < peers_.size(); ++i) due_.push({peers_[i].Due(), i});
    }
    ~Driver() { close(epoll_); }

    void Run() {
        std::vector<epoll_event> ready(256);
        while (!shared_.stop.load(std::memory_order_relaxed)) {
            measuring_ = shared_.measuring.load(std::memory_order_relaxed);
            double now = Seconds();
            // When a peer's time changes, a new entry is pushed and the old one is discarded here
            // once it surfaces. The exact comparison of doubles works because an entry holds a
            // copy of what Due returned. A peer that is behind comes up again until it has caught
            // up with now, which stays fixed during the loop.
            while (!due_.empty() && due_.top().first <= now) {
                auto [at, i] = due_.top();
                due_.pop();
                if (at != peers_[i].Due()) continue;  // stale: the peer's time moved
                Act(peers_[i], i, now);
                due_.push({peers_[i].Due(), i});
            }
            // The 10 ms cap bounds how long a quiet thread takes to notice stop or measuring. A
            // peer due in 3 ms gives a timeout of 3,000,000 ns; one already late gives 0.
            const double wait = due_.empty() ? 0.01 : std::clamp(due_.top().first - now, 0.0, 0.01);
            timespec timeout{0, static_cast<long>(wait * 1e9)};
            // Takes a timeout in nanoseconds, where epoll_wait takes whole milliseconds. On an
            // error n is -1 and the loop below does nothing.
            const int n = epoll_pwait2(epoll_, ready.data(), static_cast<int>(ready.size()), &timeout, nullptr);
            now = Seconds();
            for (int k = 0; k < n; ++k) {
                const size_t i = ready[static_cast<size_t>(k)].data.u64;
                const double before = peers_[i].Due();
                Poll(peers_[i], i, now);
                if (peers_[i].Due() != before) due_.push({peers_[i].Due(), i});
            }
        }
        std::lock_guard<std::mutex> lock(shared_.mutex);
        shared_.latencies.insert(shared_.latencies.end(), samples_.begin(), samples_.end());
        shared_.received += received_;
    }

private:
    void Watch(LoadPeer& c, size_t i) {
        const int fd = c.net->WaitHandle();
        if (fd < 0 || fd == c.watched) return;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = i;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
        c.watched = fd;
    }

    void Poll(LoadPeer& c, size_t i, double now) {
        events_.clear();
        c.net->Poll(now, events_);
        for (auto& e : events_) Handle(c, e, now);
        c.net->Flush();
        Watch(c, i);
        // The timed poll backs up epoll: after 10 ms while joining, after 250 ms once ready. If an
        // event just ended the connection, pollAt is left alone because connectAt now governs.
        if (c.connecting) c.pollAt = now + (c.ready ? 0.25 : 0.01);
    }

    void Act(LoadPeer& c, size_t i, double now) {
        if (!c.connecting) {
            c.connecting = c.net->Connect("127.0.0.1", c.port);
            if (!c.connecting) c.connectAt = now + 0.5;
            Watch(c, i);
            c.net->Flush();
            c.pollAt = now + 0.01;
            return;
        }
        if (now >= c.pollAt) Poll(c, i, now);
        if (!c.connecting) return;
        if (!c.ready && now >= c.retryAt) {
            c.retryAt = 1e300;
            if (c.connected) Join(c);
        }
        if (c.ready && now >= c.nextSync) {
            // Advancing from the planned time rather than from now keeps the average rate at 20 a
            // second even when a wake-up is late.
            c.nextSync += kSyncInterval;
            proto::Sync s;
            // The sequence keeps its low 16 bits, so 65535 is followed by 0. The 28-byte payload
            // starts with the send time; the rest stays zero.
            SyncEntry e{c.viewId, (++c.seq) & 0xFFFF, std::vector<uint8_t>(28)};
            const uint64_t t = Micros();
            std::memcpy(e.payload.data(), &t, 8);
            s.entries.push_back(std::move(e));
            SendMsg(c, s);
        }
        if (c.ready && now >= c.nextRpc) {
            c.nextRpc += kRpcInterval;
            proto::Rpc r;
            r.viewId = c.viewId;
            r.method = "WeaponSwitchRPC";
            const uint64_t t = Micros();
            // The stamp travels as two ints, high half first, and Handle joins them again:
            // 4294967298 is sent as 1 and 2.
            r.args = {int(uint32_t(t >> 32)), int(uint32_t(t))};
            SendMsg(c, r);
        }
        c.net->Flush();
    }

    // Taken after the receiver has decoded the message, so the latency includes any time it waited
    // for its Driver thread. Values above about 71 minutes are capped to fit 32 bits.
    void Sample(uint64_t sent) {
        ++received_;
        samples_.push_back(static_cast<uint32_t>(std::min<uint64_t>(Micros() - sent, UINT32_MAX)));
    }

    void Handle(LoadPeer& c, TransportEvent& e, double now) {
        if (e.kind == TransportEvent::Kind::Connected) {
            c.connected = true;
            SendMsg(c, Hello{netlimits::kProtocolVersion, kApp, "eu", "load." + std::to_string(c.room), "p"});
            if (c.index == 0) Join(c);
            else c.retryAt = now + 0.05;  // the creator goes first
            return;
        }
        if (e.kind == TransportEvent::Kind::Disconnected) {
            if (c.ready) shared_.ready.fetch_sub(1);
            c.connecting = c.connected = c.ready = false;
            c.retryAt = 1e300;
            c.connectAt = now + 0.5;
            return;
        }
        Message m;
        if (!Decode(e.data, m)) return;
        if (auto* s = std::get_if<proto::Sync>(&m)) {
            // One message counts as one delivery, timed by its first entry. measuring_ is
            // refreshed once per pass of Run, so the edges of the window are slightly blurred.
            if (measuring_ && !s->entries.empty() && s->entries[0].payload.size() >= 8) {
                uint64_t sent = 0;
                std::memcpy(&sent, s->entries[0].payload.data(), 8);
                Sample(sent);
            }
        } else if (auto* r = std::get_if<proto::Rpc>(&m)) {
            if (measuring_ && r->args.size() == 2)
                Sample((uint64_t(uint32_t(std::get<int>(r->args[0]))) << 32) | uint32_t(std::get<int>(r->args[1])));
        } else if (auto* j = std::get_if<Joined>(&m)) {
            c.actor = j->actor;
            c.viewId = (uint32_t(c.actor) << netlimits::kActorViewShift) + 1;
            Spawn s;
            s.viewId = c.viewId;
            s.path = "Body";
            SendMsg(c, s);
            c.ready = true;
            c.retryAt = 1e300;
            // Spreads the room's sends over the interval: first Syncs fall due 12.5, 25, 37.5 and
            // 50 ms after joining for indexes 0 to 3, and first Rpcs follow in steps of 125 ms.
            c.nextSync = now + kSyncInterval * (c.index + 1) / kPeersPerRoom;
            c.nextRpc = now + kRpcInterval * (c.index + 1) / kPeersPerRoom;
            shared_.ready.fetch_add(1);
        } else if (std::holds_alternative<JoinFailed>(m)) {
            c.retryAt = now + 0.05;  // the room's creator is not in yet
        }
    }

    std::vector<LoadPeer>& peers_;
    Shared& shared_;
    int epoll_;
    bool measuring_ = false;
    using Entry = std::pair<double, size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> due_;
    std::vector<uint32_t> samples_;
    std::vector<TransportEvent> events_;
    uint64_t received_ = 0;
};

void BM_DoorRelay(benchmark::State& state) {
    const int rooms = static_cast<int>(state.range(0));
    const bool ws = state.range(1) != 0;
    const double window = std::getenv("SC_BENCH_SECONDS") ? std::atof(std::getenv("SC_BENCH_SECONDS")) : 5.0;
    for (auto _ : state) {
        Server server;
        if (!server.Start()) {
            state.SkipWithError("cannot start strikecell-server");
            return;
        }
        sc::Log log;
        const int threads = std::clamp(rooms / 25, 1, 10);
        std::vector<std::vector<LoadPeer>> groups(static_cast<size_t>(threads));
        const double start = Seconds();
        for (int r = 0; r < rooms; ++r)
            for (int i = 0; i < kPeersPerRoom; ++i) {
                LoadPeer c;
                c.net = ws ? std::unique_ptr<ClientTransport>(CreateWsTransport(log)) : CreateEnetTransport(log);
                c.room = r;
                c.index = i;
                c.port = ws ? kWsPort : kPort;
                // Starts are spaced half a millisecond apart, so 1000 peers connect over about
                // half a second instead of all at once.
                c.connectAt = start + 0.0005 * (r * kPeersPerRoom + i);
                groups[static_cast<size_t>(r % threads)].push_back(std::move(c));
            }
        Shared shared;
        std::vector<std::unique_ptr<Driver>> drivers;
        std::vector<std::thread> workers;
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        for (auto& g : groups) {
            // Each Driver keeps a reference to its group, so groups must stay as they are until
            // the threads are joined. The pointer keeps a running Driver in place when the vector
            // reallocates.
            drivers.push_back(std::make_unique<Driver>(g, shared));
            workers.emplace_back(&Driver::Run, drivers.back().get());
            cpu_set_t set;  // every core but the server's
            CPU_ZERO(&set);
            for (int c = 1; c < cores; ++c) CPU_SET(c, &set);
            pthread_setaffinity_np(workers.back().native_handle(), sizeof set, &set);
        }
        // After 60 seconds the run goes on with however many peers are in; peers_ready shows the
        // shortfall.
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (shared.ready.load() < rooms * kPeersPerRoom && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const int ready = shared.ready.load();
        std::this_thread::sleep_for(std::chrono::seconds(2));  // warm up

        const double cpu0 = CpuSeconds(server.pid());
        const auto t0 = Clock::now();
        shared.measuring = true;
        std::this_thread::sleep_for(std::chrono::duration<double>(window));
        shared.measuring = false;
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        const double used = CpuSeconds(server.pid()) - cpu0;
        // Stop first, then join: samples reach Shared only as each Run returns, and reading
        // latencies before that would be a data race.
        shared.stop = true;
        for (auto& w : workers) w.join();
        drivers.clear();
        groups.clear();

        auto& lat = shared.latencies;
        std::sort(lat.begin(), lat.end());
        // Rounds down to an actual sample: with 1001 sorted latencies, p50 reads index 500. No
        // samples give 0.
        auto pct = [&](double p) { return lat.empty() ? 0.0 : double(lat[size_t(p * double(lat.size() - 1))]); };
        state.counters["peers_ready"] = ready;
        state.counters["relayed_per_s"] = double(shared.received) / elapsed;
        // 300,000 deliveries against 2.5 s of server CPU give 120,000. CPU time moves in whole
        // clock ticks, so a tiny load can read as 0, hence the guard.
        state.counters["relayed_per_cpu_s"] = used > 0 ? double(shared.received) / used : 0;
        state.counters["server_cpu_pct"] = 100.0 * used / elapsed;
        state.counters["p50_us"] = pct(0.50);
        state.counters["p99_us"] = pct(0.99);
        state.counters["load1"] = Load1();
    }
}

}  // namespace

// {rooms, door}: the ENet door, then the WebSocket door, at 250 rooms on one worker.
BENCHMARK(BM_DoorRelay)
    ->ArgNames({"rooms", "ws"})
    ->Args({250, 0})
    ->Args({250, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();

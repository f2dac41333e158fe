// Load on strikecell-server over loopback: rooms of four peers, each peer sending 20 state
// updates a second and two remote calls a second to the others, as a game in play does.
// Reports relayed messages per second (and per second of server CPU), relay latency from
// sender to receiver (p50, p99) and server memory per room.
//
// Arguments {rooms, workers, nodes}: `nodes` server processes (1 by default) of `workers`
// workers each; with more than one they share a redis-server started here as their room
// directory. Every node's workers are pinned to cores of their own and the generator's
// threads to the others. Each room's creator enters through front door (room % every
// worker of every node) and its three mates through the same one, so that the directory
// places the room and the mates follow their redirects as a client does.
//
// Peers are the game's own ENet transport (platform/net/EnetTransport.h), one each; a few
// generator threads wait on their sockets with epoll until a packet arrives or a peer's
// next send is due. The server binary is found beside this one
// (../server/strikecell-server) or at $SC_SERVER. SC_BENCH_SECONDS sets the measured
// window (default 5). One worker holds at most 1023 rooms of four.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/Protocol.h"

extern char** environ;

namespace {

using namespace sc;
using namespace sc::proto;
using Clock = std::chrono::steady_clock;

constexpr int kPort = 27931;
constexpr int kPeersPerRoom = 4;
constexpr double kSyncInterval = 1.0 / 20;
constexpr double kRpcInterval = 1.0 / 2;
constexpr const char* kApp = "bench-app";

double Seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }
uint64_t Micros() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count());
}

std::string ServerPath() {
    if (const char* env = std::getenv("SC_SERVER")) return env;
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / ".." / "server" / "strikecell-server").string();
}

long RssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> f;
    size_t pos = close + 2;
    while (pos < stat.size()) {
        size_t sp = stat.find(' ', pos);
        f.push_back(stat.substr(pos, sp - pos));
        if (sp == std::string::npos) break;
        pos = sp + 1;
    }
    // Fields after the name: state is f[0]; utime and stime are fields 14 and 15 of the line.
    if (f.size() < 13) return 0;
    return double(std::stoull(f[11]) + std::stoull(f[12])) / double(sysconf(_SC_CLK_TCK));
}

class Server {
public:
    /// One node: `workers` workers on ports port.., pinned to cores firstCore..; a shared
    /// directory when `directory` is a redis:// address.
    bool Start(int port, int workers, int firstCore, const std::string& directory = "") {
        config_ = std::filesystem::temp_directory_path() /
                  ("sc-net-load-" + std::to_string(getpid()) + "-" + std::to_string(port) + ".json");
        std::ofstream(config_) << R"({"net": {"applications": {"first": ")" << kApp
                               << R"("}, "server": {"maxConnections": )" << 4000 * workers
                               << R"(, "peersPerAddress": 4095, "maxRooms": )" << 1000 * workers
                               << (directory.empty() ? "" : R"(, "directory": ")" + directory + "\"") << "}}}";
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t a;
        posix_spawn_file_actions_init(&a);
        posix_spawn_file_actions_adddup2(&a, fds[1], 1);
        posix_spawn_file_actions_addclose(&a, fds[0]);
        const std::string path = ServerPath(), p = std::to_string(port), c = config_.string(),
                          w = std::to_string(workers),
                          cores = std::to_string(firstCore) + "-" + std::to_string(firstCore + workers - 1);
        // Pinned through taskset: the workers' cores are theirs alone.
        const char* argv[] = {"taskset", "-c", cores.c_str(), path.c_str(), "--port", p.c_str(), "--config", c.c_str(),
                              "--bind", "127.0.0.1", "--advertise", "127.0.0.1", "--workers", w.c_str(), nullptr};
        const int rc = posix_spawnp(&pid_, "taskset", &a, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&a);
        close(fds[1]);
        out_ = fds[0];
        if (rc != 0) return false;
        std::string got;
        while (got.find("listening") == std::string::npos) {
            pollfd pf{out_, POLLIN, 0};
            if (poll(&pf, 1, 10000) <= 0) return false;
            char buf[256];
            ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) return false;
            got.append(buf, size_t(n));
        }
        return true;
    }
    pid_t pid() const { return pid_; }
    ~Server() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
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

/// redis-server on a free loopback port, for nodes that share a directory.
class Directory {
public:
    bool Start() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        close(fd);
        port_ = ntohs(addr.sin_port);
        const std::string p = std::to_string(port_);
        const char* argv[] = {"redis-server", "--port", p.c_str(), "--bind", "127.0.0.1", "--save", "", "--appendonly",
                              "no", "--loglevel", "warning", nullptr};
        if (posix_spawnp(&pid_, "redis-server", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
        for (int i = 0; i < 100; ++i) {  // up once it accepts a connection
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            int s = socket(AF_INET, SOCK_STREAM, 0);
            addr.sin_port = htons(static_cast<uint16_t>(port_));
            const bool up = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            close(s);
            if (up) return true;
        }
        return false;
    }
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
    ~Directory() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

struct LoadPeer {
    std::unique_ptr<ClientTransport> net;
    int room = 0;
    int index = 0;  // 0 creates the room, the others join it
    int front = 0;  // the port it enters by
    int actor = 0;
    int port = 0;        // where it connects next
    uint64_t token = 0;  // a seat to claim there
    bool connecting = false, connected = false;
    bool ready = false;  // in the room with its object spawned
    int watched = -1;    // the descriptor registered with epoll
    uint32_t viewId = 0;
    uint32_t seq = 0;
    double connectAt = 0;  // staggered: a storm of handshakes is not what is measured
    double nextSync = 0, nextRpc = 0, retryAt = 1e300;
    // ENet resends lost handshakes and reliable packets only while its host is serviced: a
    // peer that hears nothing (a lost connect) is polled on a timer too.
    double pollAt = 1e300;
    double Due() const {
        if (!connecting) return connectAt;
        return std::min({retryAt, pollAt, ready ? std::min(nextSync, nextRpc) : 1e300});
    }
};

struct Shared {
    std::atomic<bool> stop{false};
    std::atomic<bool> measuring{false};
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

// One generator thread: drives its peers until told to stop.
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
            // Sends and connections that are due; a peer's entry is stale once its time moved.
            while (!due_.empty() && due_.top().first <= now) {
                auto [at, i] = due_.top();
                due_.pop();
                LoadPeer& c = peers_[i];
                if (at != c.Due()) continue;
                Act(c, now);
                due_.push({c.Due(), i});
            }
            const double wait = due_.empty() ? 0.01 : std::clamp(due_.top().first - now, 0.0, 0.01);
            timespec timeout{0, static_cast<long>(wait * 1e9)};
            const int n = epoll_pwait2(epoll_, ready.data(), static_cast<int>(ready.size()), &timeout, nullptr);
            now = Seconds();
            for (int k = 0; k < n; ++k) {
                const size_t i = ready[static_cast<size_t>(k)].data.u64;
                LoadPeer& c = peers_[i];
                const double before = c.Due();
                Poll(c, now);
                if (c.Due() != before) due_.push({c.Due(), i});
            }
        }
        std::lock_guard<std::mutex> lock(shared_.mutex);
        shared_.latencies.insert(shared_.latencies.end(), samples_.begin(), samples_.end());
        shared_.received += received_;
    }

private:
    void Poll(LoadPeer& c, double now) {
        events_.clear();
        c.net->Poll(now, events_);
        for (auto& e : events_) Handle(c, e, now);
        c.net->Flush();
        if (c.connecting) c.pollAt = now + (c.ready ? 0.25 : 0.05);
    }

    void Watch(LoadPeer& c, size_t i) {
        const int fd = c.net->WaitHandle();
        if (fd < 0 || fd == c.watched) return;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = i;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
        c.watched = fd;
    }

    void Act(LoadPeer& c, double now) {
        if (!c.connecting) {
            c.connecting = c.net->Connect("127.0.0.1", c.port);
            if (!c.connecting) c.connectAt = now + 0.5;
            Watch(c, static_cast<size_t>(&c - peers_.data()));
            c.net->Flush();
            c.pollAt = now + 0.05;
            return;
        }
        if (now >= c.pollAt) Poll(c, now);
        if (!c.connecting) return;
        if (!c.ready && now >= c.retryAt) {
            c.retryAt = 1e300;
            if (c.connected) Join(c);
        }
        if (c.ready && now >= c.nextSync) {
            c.nextSync += kSyncInterval;
            proto::Sync s;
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
            r.args = {int(uint32_t(t >> 32)), int(uint32_t(t))};
            SendMsg(c, r);
        }
        c.net->Flush();
    }

    void Sample(uint64_t sent) {
        ++received_;
        samples_.push_back(static_cast<uint32_t>(std::min<uint64_t>(Micros() - sent, UINT32_MAX)));
    }

    void Handle(LoadPeer& c, TransportEvent& e, double now) {
        if (e.kind == TransportEvent::Kind::Connected) {
            c.connected = true;
            SendMsg(c, Hello{netlimits::kProtocolVersion, kApp, "eu", "load." + std::to_string(c.room), "p"});
            // The creator goes first; the others give it a moment, then join its room.
            if (c.token) SendMsg(c, ClaimSeat{std::exchange(c.token, 0)});
            else if (c.index == 0) Join(c);
            else c.retryAt = now + 0.05;
            return;
        }
        if (e.kind == TransportEvent::Kind::Disconnected) {
            if (c.ready) shared_.ready.fetch_sub(1);
            c.port = c.front;
            c.connecting = c.connected = c.ready = false;
            c.retryAt = 1e300;
            c.connectAt = now + 0.5;  // try again shortly
            return;
        }
        Message m;
        if (!Decode(e.data, m)) return;
        if (auto* s = std::get_if<proto::Sync>(&m)) {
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
            c.nextSync = now + kSyncInterval * (c.index + 1) / kPeersPerRoom;
            c.nextRpc = now + kRpcInterval * (c.index + 1) / kPeersPerRoom;
            shared_.ready.fetch_add(1);
        } else if (auto* redirect = std::get_if<Redirect>(&m)) {
            // The transport keeps its host (and socket) across connections, as the game's does.
            c.net->Disconnect();
            c.port = static_cast<int>(redirect->port);
            c.token = redirect->token;
            c.connecting = c.connected = false;
            c.connectAt = now;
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

void Pin(std::thread& t, int firstCore) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    if (firstCore >= cores) return;  // nothing left to pin to: shared
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = firstCore; c < cores; ++c) CPU_SET(c, &set);
    pthread_setaffinity_np(t.native_handle(), sizeof set, &set);
}

void BM_RelayLoad(benchmark::State& state) {
    const int rooms = static_cast<int>(state.range(0));
    const int serverWorkers = static_cast<int>(state.range(1));
    const int nodes = static_cast<int>(std::max<int64_t>(1, state.range(2)));
    const int doors = serverWorkers * nodes;
    const double window = std::getenv("SC_BENCH_SECONDS") ? std::atof(std::getenv("SC_BENCH_SECONDS")) : 5.0;
    for (auto _ : state) {
        Directory directory;
        if (nodes > 1 && !directory.Start()) {
            state.SkipWithError("cannot start redis-server (scripts/setup installs it)");
            return;
        }
        std::vector<std::unique_ptr<Server>> servers;
        std::vector<int> fronts;  // every worker's port, on every node
        for (int k = 0; k < nodes; ++k) {
            const int port = kPort + 16 * k;
            servers.push_back(std::make_unique<Server>());
            if (!servers.back()->Start(port, serverWorkers, k * serverWorkers, nodes > 1 ? directory.url() : "")) {
                state.SkipWithError(("cannot start " + ServerPath()).c_str());
                return;
            }
            for (int w = 0; w < serverWorkers; ++w) fronts.push_back(port + w);
        }
        auto rss = [&] {
            long sum = 0;
            for (auto& sv : servers) sum += RssKb(sv->pid());
            return sum;
        };
        auto cpu = [&] {
            double sum = 0;
            for (auto& sv : servers) sum += CpuSeconds(sv->pid());
            return sum;
        };
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long rssBefore = rss();

        sc::Log log;
        const int threads = std::clamp(rooms / 25, 1, 12);
        std::vector<std::vector<LoadPeer>> groups(static_cast<size_t>(threads));
        const double start = Seconds();
        for (int r = 0; r < rooms; ++r)
            for (int i = 0; i < kPeersPerRoom; ++i) {
                LoadPeer c;
                c.net = CreateEnetTransport(log);
                c.room = r;
                c.index = i;
                c.front = c.port = fronts[static_cast<size_t>(r % doors)];
                c.connectAt = start + 0.0005 * (r * kPeersPerRoom + i);
                groups[static_cast<size_t>(r % threads)].push_back(std::move(c));
            }
        Shared shared;
        std::vector<std::unique_ptr<Driver>> drivers;
        std::vector<std::thread> workers;
        for (auto& g : groups) {
            drivers.push_back(std::make_unique<Driver>(g, shared));
            workers.emplace_back(&Driver::Run, drivers.back().get());
            Pin(workers.back(), doors);
        }

        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (shared.ready.load() < rooms * kPeersPerRoom && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const int ready = shared.ready.load();
        std::this_thread::sleep_for(std::chrono::seconds(2));  // warm up
        const long rssInRooms = rss();

        const double cpu0 = cpu();
        const auto t0 = Clock::now();
        shared.measuring = true;
        std::this_thread::sleep_for(std::chrono::duration<double>(window));
        shared.measuring = false;
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        const double used = cpu() - cpu0;

        shared.stop = true;
        for (auto& w : workers) w.join();
        drivers.clear();
        groups.clear();

        auto& lat = shared.latencies;
        std::sort(lat.begin(), lat.end());
        auto pct = [&](double p) { return lat.empty() ? 0.0 : double(lat[size_t(p * double(lat.size() - 1))]); };
        state.counters["peers_ready"] = ready;
        state.counters["rooms_per_core"] = double(ready) / kPeersPerRoom / doors;
        state.counters["relayed_per_s"] = double(shared.received) / elapsed;
        state.counters["relayed_per_cpu_s"] = used > 0 ? double(shared.received) / used : 0;
        state.counters["server_cpu_pct"] = 100.0 * used / elapsed;
        state.counters["p50_us"] = pct(0.50);
        state.counters["p99_us"] = pct(0.99);
        state.counters["rss_kb_per_room"] = rooms > 0 ? double(rssInRooms - rssBefore) / rooms : 0;
    }
}

}  // namespace

// {rooms, workers, nodes}: one worker up to its knee, then the same load per worker on 2,
// 4, 8; then nodes of one process each meeting in a shared directory.
BENCHMARK(BM_RelayLoad)
    ->Args({25, 1, 1})->Args({100, 1, 1})->Args({250, 1, 1})->Args({500, 1, 1})
    ->Args({500, 2, 1})->Args({1000, 4, 1})->Args({2000, 8, 1})
    ->Args({250, 2, 1})->Args({500, 4, 1})->Args({1000, 8, 1})
    ->Args({500, 1, 2})->Args({1000, 1, 4})
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

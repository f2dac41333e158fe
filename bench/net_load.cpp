// Load on strikecell-server over loopback: rooms of four peers, each peer sending 20 state
// updates a second and two remote calls a second to the others, as a game in play does.
// Reports relayed messages per second (and per second of server CPU), relay latency from
// sender to receiver (p50, p99) and server memory per room.
//
// Arguments {rooms, workers, nodes, bare}: `nodes` server processes (1 by default) of
// `workers` workers each; with more than one they share a redis-server started here as
// their room directory. With `bare` the server is this program's own bare ENet relay
// (--bare-relay PORT: forward only) on one core, the floor the room service is held to. Every node's workers are pinned to cores of their own and the generator's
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

#include <enet/enet.h>

#include <map>
#include <unordered_map>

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
    bool Start(int port, int workers, int firstCore, const std::string& directory = "", bool bare = false) {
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
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const char* serverArgv[] = {"taskset", "-c", cores.c_str(), path.c_str(), "--port", p.c_str(), "--config",
                                    c.c_str(), "--bind", "127.0.0.1", "--advertise", "127.0.0.1", "--workers",
                                    w.c_str(), nullptr};
        const char* bareArgv[] = {"taskset", "-c", cores.c_str(), self.c_str(), "--bare-relay", p.c_str(), nullptr};
        const char** argv = bare ? bareArgv : serverArgv;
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

// The floor under the room service: an ENet host sized as one worker's that answers just
// enough of the protocol to seat the generator's peers (Hello, a room per partition) and
// then forwards every sync and call as received to the room's other peers, with no
// checks, no stamping and no bookkeeping. Runs as its own process (--bare-relay PORT).
int RunBareRelay(int port) {
    enet_initialize();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(port);
    ENetHost* host = enet_host_create(&address, 4000 + 16, kNetChannelCount, 0, 0);
    if (!host) return 1;
    host->checksum = enet_crc32;
    host->duplicatePeers = 4095;
    struct Room {
        std::vector<ENetPeer*> peers;
    };
    std::unordered_map<ENetPeer*, std::string> partitionOf;
    std::unordered_map<ENetPeer*, Room*> roomOf;
    std::map<std::string, std::vector<std::unique_ptr<Room>>> rooms;
    uint32_t nextRoom = 1;
    auto reply = [](ENetPeer* to, const Message& m) {
        std::vector<uint8_t> bytes;
        if (!Encode(m, bytes)) return;
        enet_peer_send(to, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    };
    std::printf("listening on 127.0.0.1:%d (bare relay)\n", port);
    std::fflush(stdout);
    ENetEvent ev;
    for (;;) {
        int got = enet_host_service(host, &ev, 2);
        while (got > 0) {
            if (ev.type == ENET_EVENT_TYPE_RECEIVE && ev.packet->dataLength > 0) {
                const auto type = static_cast<MsgType>(ev.packet->data[0]);
                if (type == MsgType::Sync || type == MsgType::Rpc) {
                    if (Room* r = roomOf[ev.peer]) {
                        // One packet shared by every receiver, as the room service could at best.
                        ENetPacket* out = enet_packet_create(ev.packet->data, ev.packet->dataLength,
                                                             type == MsgType::Sync ? 0 : ENET_PACKET_FLAG_RELIABLE);
                        for (ENetPeer* to : r->peers)
                            if (to != ev.peer) enet_peer_send(to, ev.channelID, out);
                        if (out->referenceCount == 0) enet_packet_destroy(out);
                    }
                } else {
                    Message m;
                    if (Decode(std::span<const uint8_t>(ev.packet->data, ev.packet->dataLength), m)) {
                        if (auto* h = std::get_if<Hello>(&m)) {
                            partitionOf[ev.peer] = h->version;
                            reply(ev.peer, Welcome{});
                        } else if (type == MsgType::CreateRoom || type == MsgType::JoinRandom) {
                            auto& list = rooms[partitionOf[ev.peer]];
                            Room* r = nullptr;
                            if (type == MsgType::JoinRandom)
                                for (auto& c : list)
                                    if (c->peers.size() < size_t(kPeersPerRoom)) r = c.get();
                            if (!r && type == MsgType::CreateRoom) r = list.emplace_back(std::make_unique<Room>()).get();
                            if (!r) {
                                reply(ev.peer, JoinFailed{JoinFailure::NoOpenRoom});
                            } else {
                                r->peers.push_back(ev.peer);
                                roomOf[ev.peer] = r;
                                reply(ev.peer, Joined{nextRoom++, int(r->peers.size()), 1, kPeersPerRoom, true});
                            }
                        }
                    }
                }
                enet_packet_destroy(ev.packet);
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                if (Room* r = roomOf[ev.peer]) std::erase(r->peers, ev.peer);
                roomOf.erase(ev.peer);
                partitionOf.erase(ev.peer);
            }
            got = enet_host_check_events(host, &ev);
        }
        enet_host_flush(host);
    }
}

// The machine is shared: the one-minute load average beside each figure says how much.
double Load1() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

void BM_RelayLoad(benchmark::State& state) {
    const int rooms = static_cast<int>(state.range(0));
    const int serverWorkers = static_cast<int>(state.range(1));
    const int nodes = static_cast<int>(std::max<int64_t>(1, state.range(2)));
    const bool bare = state.range(3) != 0;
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
            if (!servers.back()->Start(port, serverWorkers, k * serverWorkers, nodes > 1 ? directory.url() : "", bare)) {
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
        state.counters["load1"] = Load1();
    }
}

}  // namespace

// {rooms, workers, nodes, bare}: the bare relay on one core and 1, 2, 4 and 8 workers of
// one process, each at 250, 375 and 500 rooms per core, in one run; then nodes of one
// worker each meeting in a shared directory. SC_BENCH_ROOMS_PER_CORE="a,b,..." replaces
// the steps of the sweep.
void Sweep(benchmark::internal::Benchmark* b) {
    std::vector<int> steps = {250, 375, 500};
    if (const char* env = std::getenv("SC_BENCH_ROOMS_PER_CORE")) {
        steps.clear();
        for (const char* at = env; *at;) {
            char* end = nullptr;
            const long n = std::strtol(at, &end, 10);
            if (end == at) break;
            if (n > 0) steps.push_back(static_cast<int>(n));
            at = *end == ',' ? end + 1 : end;
        }
    }
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    for (int step : steps) b->Args({step, 1, 1, 1});
    for (int workers : {1, 2, 4, 8}) {
        if (workers >= cores) break;  // the generator needs cores of its own
        for (int step : steps) b->Args({int64_t(step) * workers, workers, 1, 0});
    }
    b->Args({500, 1, 2, 0})->Args({1000, 1, 4, 0});
}

BENCHMARK(BM_RelayLoad)->Apply(Sweep)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--bare-relay") return RunBareRelay(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Load on one strikecell-server process over loopback: rooms of four peers, each peer
// sending 20 state updates a second and two remote calls a second to the others, as a
// game in play does. Reports relayed messages per second (and per second of server CPU),
// relay latency from sender to receiver (p50, p99) and server memory per room.
//
// The second argument is the server's worker count. Its workers are pinned to the first
// cores and the generator's threads to the others; each room's creator enters through the
// port of worker (room % workers) and its three mates through the same port, so that the
// directory places the room and the mates follow their redirects as a client does.
//
// The server binary is found beside this one (../server/strikecell-server) or at $SC_SERVER.
// SC_BENCH_SECONDS sets the measured window (default 5). Peers are ENet hosts of their own,
// served by a few generator threads; one ENet host serves at most 4095 peers, so one
// worker holds at most 1023 such rooms.
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
    bool Start(int port, int workers) {
        config_ = std::filesystem::temp_directory_path() / ("sc-net-load-" + std::to_string(getpid()) + ".json");
        std::ofstream(config_) << R"({"net": {"applications": {"first": ")" << kApp
                               << R"("}, "server": {"maxConnections": )" << 4000 * workers
                               << R"(, "peersPerAddress": 4095, "maxRooms": )" << 1000 * workers << "}}}";
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t a;
        posix_spawn_file_actions_init(&a);
        posix_spawn_file_actions_adddup2(&a, fds[1], 1);
        posix_spawn_file_actions_addclose(&a, fds[0]);
        const std::string path = ServerPath(), p = std::to_string(port), c = config_.string(),
                          w = std::to_string(workers), cores = "0-" + std::to_string(workers - 1);
        // Pinned through taskset: the workers' cores are theirs alone.
        const char* argv[] = {"taskset", "-c", cores.c_str(), path.c_str(), "--port", p.c_str(), "--config", c.c_str(),
                              "--bind", "127.0.0.1", "--workers", w.c_str(), nullptr};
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

struct LoadPeer {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    int room = 0;
    int index = 0;  // 0 creates the room, the others join it
    int front = 0;  // the worker whose port it enters by
    int actor = 0;
    int port = kPort;    // where it connects next
    uint64_t token = 0;  // a seat to claim there
    bool ready = false;  // in the room with its object spawned
    uint32_t viewId = 0;
    uint32_t seq = 0;
    double connectAt = 0;  // staggered: a storm of handshakes is not what is measured
    double nextSync = 0, nextRpc = 0, retryAt = 0;
};

struct Shared {
    std::atomic<bool> stop{false};
    std::atomic<bool> measuring{false};
    std::atomic<int> ready{0};
    std::atomic<uint64_t> received{0};
    std::mutex mutex;
    std::vector<uint32_t> latencies;  // microseconds, during the window
};

void SendMsg(ENetPeer* peer, const Message& m) {
    std::vector<uint8_t> bytes;
    if (!Encode(m, bytes)) return;
    const bool sync = TypeOf(m) == MsgType::Sync;
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), sync ? 0 : ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, sync ? 1 : 0, p) < 0) enet_packet_destroy(p);
}

void Join(LoadPeer& c) {
    if (c.index == 0) SendMsg(c.peer, proto::CreateRoom{kPeersPerRoom});
    else SendMsg(c.peer, JoinRandom{});
}

// One generator thread: drives its peers until told to stop.
void Drive(std::vector<LoadPeer>& peers, Shared& shared) {
    std::vector<uint32_t> samples;
    uint64_t received = 0;
    while (!shared.stop.load(std::memory_order_relaxed)) {
        const double now = Seconds();
        const bool measuring = shared.measuring.load(std::memory_order_relaxed);
        for (LoadPeer& c : peers) {
            if (!c.peer) {
                if (now < c.connectAt) continue;
                ENetAddress address{};
                enet_address_set_host_ip(&address, "127.0.0.1");
                address.port = static_cast<enet_uint16>(c.port);
                c.peer = enet_host_connect(c.host, &address, kNetChannelCount, netlimits::kProtocolMagic);
                if (!c.peer) continue;
            }
            ENetEvent ev;
            while (enet_host_service(c.host, &ev, 0) > 0) {
                if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                    SendMsg(c.peer, Hello{netlimits::kProtocolVersion, kApp, "eu", "load." + std::to_string(c.room), "p"});
                    // The creator goes first; the others give it a moment, then join its room.
                    if (c.token) SendMsg(c.peer, ClaimSeat{std::exchange(c.token, 0)});
                    else if (c.index == 0) Join(c);
                    else c.retryAt = now + 0.05;
                } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    Message m;
                    if (Decode(std::span<const uint8_t>(ev.packet->data, ev.packet->dataLength), m)) {
                        if (auto* s = std::get_if<proto::Sync>(&m)) {
                            if (measuring) {
                                ++received;
                                uint64_t sent = 0;
                                if (s->entries[0].payload.size() >= 8) std::memcpy(&sent, s->entries[0].payload.data(), 8);
                                samples.push_back(static_cast<uint32_t>(std::min<uint64_t>(Micros() - sent, UINT32_MAX)));
                            }
                        } else if (auto* r = std::get_if<proto::Rpc>(&m)) {
                            if (measuring && r->args.size() == 2) {
                                ++received;
                                const uint64_t sent = (uint64_t(uint32_t(std::get<int>(r->args[0]))) << 32) |
                                                      uint32_t(std::get<int>(r->args[1]));
                                samples.push_back(static_cast<uint32_t>(std::min<uint64_t>(Micros() - sent, UINT32_MAX)));
                            }
                        } else if (auto* j = std::get_if<Joined>(&m)) {
                            c.actor = j->actor;
                            c.viewId = (uint32_t(c.actor) << netlimits::kActorViewShift) + 1;
                            Spawn s;
                            s.viewId = c.viewId;
                            s.path = "Body";
                            SendMsg(c.peer, s);
                            c.ready = true;
                            c.retryAt = 1e300;
                            c.nextSync = now + kSyncInterval * (c.index + 1) / kPeersPerRoom;
                            c.nextRpc = now + kRpcInterval * (c.index + 1) / kPeersPerRoom;
                            shared.ready.fetch_add(1);
                        } else if (auto* redirect = std::get_if<Redirect>(&m)) {
                            enet_peer_disconnect_now(c.peer, 0);
                            c.peer = nullptr;
                            c.port = static_cast<int>(redirect->port);
                            c.token = redirect->token;
                            c.connectAt = now;
                            enet_packet_destroy(ev.packet);
                            break;
                        } else if (std::holds_alternative<JoinFailed>(m)) {
                            c.retryAt = now + 0.05;  // the room's creator is not in yet
                        }
                    }
                    enet_packet_destroy(ev.packet);
                } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                    if (c.ready) shared.ready.fetch_sub(1);
                    c.port = kPort + c.front;
                    c.peer = nullptr;  // try again shortly
                    c.ready = false;
                    c.connectAt = now + 0.5;
                    break;
                }
            }
            if (!c.peer) continue;
            if (!c.ready && now >= c.retryAt && c.index != 0 && c.peer->state == ENET_PEER_STATE_CONNECTED) {
                Join(c);
                c.retryAt = 1e300;
            }
            if (c.ready && now >= c.nextSync) {
                c.nextSync += kSyncInterval;
                proto::Sync s;
                SyncEntry e{c.viewId, (++c.seq) & 0xFFFF, std::vector<uint8_t>(28)};
                const uint64_t t = Micros();
                std::memcpy(e.payload.data(), &t, 8);
                s.entries.push_back(std::move(e));
                SendMsg(c.peer, s);
            }
            if (c.ready && now >= c.nextRpc) {
                c.nextRpc += kRpcInterval;
                proto::Rpc r;
                r.viewId = c.viewId;
                r.method = "WeaponSwitchRPC";
                const uint64_t t = Micros();
                r.args = {int(uint32_t(t >> 32)), int(uint32_t(t))};
                SendMsg(c.peer, r);
            }
            enet_host_flush(c.host);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.latencies.insert(shared.latencies.end(), samples.begin(), samples.end());
    shared.received += received;
}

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
    const double window = std::getenv("SC_BENCH_SECONDS") ? std::atof(std::getenv("SC_BENCH_SECONDS")) : 5.0;
    for (auto _ : state) {
        enet_initialize();
        Server server;
        if (!server.Start(kPort, serverWorkers)) {
            state.SkipWithError(("cannot start " + ServerPath()).c_str());
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long rssBefore = RssKb(server.pid());

        const int threads = std::clamp(rooms / 25, 1, 12);
        std::vector<std::vector<LoadPeer>> groups(static_cast<size_t>(threads));
        const double start = Seconds();
        for (int r = 0; r < rooms; ++r)
            for (int i = 0; i < kPeersPerRoom; ++i) {
                LoadPeer c;
                c.room = r;
                c.index = i;
                c.front = r % serverWorkers;
                c.port = kPort + c.front;
                c.host = enet_host_create(nullptr, 1, kNetChannelCount, 0, 0);
                c.host->checksum = enet_crc32;
                c.connectAt = start + 0.0005 * (r * kPeersPerRoom + i);
                c.retryAt = 1e300;
                groups[static_cast<size_t>(r % threads)].push_back(c);
            }
        Shared shared;
        std::vector<std::thread> workers;
        for (auto& g : groups) {
            workers.emplace_back(Drive, std::ref(g), std::ref(shared));
            Pin(workers.back(), serverWorkers);
        }

        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (shared.ready.load() < rooms * kPeersPerRoom && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const int ready = shared.ready.load();
        std::this_thread::sleep_for(std::chrono::seconds(2));  // warm up
        const long rssInRooms = RssKb(server.pid());

        const double cpu0 = CpuSeconds(server.pid());
        const auto t0 = Clock::now();
        shared.measuring = true;
        std::this_thread::sleep_for(std::chrono::duration<double>(window));
        shared.measuring = false;
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = CpuSeconds(server.pid()) - cpu0;

        shared.stop = true;
        for (auto& w : workers) w.join();
        for (auto& g : groups)
            for (auto& c : g) enet_host_destroy(c.host);

        auto& lat = shared.latencies;
        std::sort(lat.begin(), lat.end());
        auto pct = [&](double p) { return lat.empty() ? 0.0 : double(lat[size_t(p * double(lat.size() - 1))]); };
        state.counters["peers_ready"] = ready;
        state.counters["rooms_per_core"] = double(ready) / kPeersPerRoom / serverWorkers;
        state.counters["relayed_per_s"] = double(shared.received) / elapsed;
        state.counters["relayed_per_cpu_s"] = cpu > 0 ? double(shared.received) / cpu : 0;
        state.counters["server_cpu_pct"] = 100.0 * cpu / elapsed;
        state.counters["p50_us"] = pct(0.50);
        state.counters["p99_us"] = pct(0.99);
        state.counters["rss_kb_per_room"] = rooms > 0 ? double(rssInRooms - rssBefore) / rooms : 0;
    }
}

}  // namespace

// {rooms, workers}: one worker up to its knee, then the same load per worker on 2, 4, 8.
BENCHMARK(BM_RelayLoad)
    ->Args({25, 1})->Args({100, 1})->Args({250, 1})->Args({500, 1})
    ->Args({500, 2})->Args({1000, 4})->Args({2000, 8})
    ->Args({250, 2})->Args({500, 4})->Args({1000, 8})
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// strikecell-server [--port P] [--workers N] [--config FILE] [--bind ADDR] [--advertise HOST]
//                   [--ws-port P] [--web-root DIR] [--stats SECONDS] [--drain SECONDS]
//                   [--help] [--version]  (server/Options.h)
//
// Serves rooms over ENet until SIGINT or SIGTERM with N workers (default: one per core),
// worker i on its own thread and port P + i. Each worker owns whole rooms and nothing of
// a room is shared between threads; the workers meet only in the process's room
// directory, which tells every node where a partition's open rooms are. Any port is a
// front door: a client whose room lives on another worker is redirected there. With
// net.server.directory "redis://host:port" the directory is shared by every process that
// names it, and a client is redirected to whichever node holds its room.
//
// With --ws-port W (or net.server.webSocket.port) every worker also has a WebSocket door
// on TCP port W + i into the same rooms (platform/net/WsServer.h): wss:// when
// net.server.webSocket names a certificate and its key, browsers let in only from the
// origins listed there, and with --web-root the web page's files served on those ports.
//
// SIGTERM drains (server/Drain.h): no new rooms, the node leaves the directory at once,
// its rooms play on for at most --drain seconds (net.server.drainSeconds; default 0).
//
// Accepted application ids and limits come from the configuration (net.applications,
// net.server.*); without --config it reads config/net.json when present.
// net.server.maxConnections and maxRooms are the process's totals, split over the workers.
// Prints "listening on ADDR:PORT" once every worker is ready, a status line per worker
// every --stats seconds, and a last one per worker when it stops.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/net/EnetServer.h"
#include "platform/net/RoomDirectory.h"
#include "platform/net/WsServer.h"
#include "server/Directory.h"
#include "server/Drain.h"
#include "server/Options.h"
#include "server/Renewer.h"

namespace {

// " refused.room_full=N ..." for every cause, zeros too, so that each line has every key.
std::string RefusalCounts(const sc::RoomServer::Stats& s) {
    std::string out;
    for (size_t i = 0; i < sc::kRefusalCount; ++i)
        out += std::string(" refused.") + sc::ToString(static_cast<sc::Refusal>(i)) + '=' +
               std::to_string(s.refusals[i]);
    return out;
}

// " ws.conns=N ws.frames.text=N ..." for the WebSocket door, zeros without one.
std::string DoorCounts(const sc::WsServer* door) {
    const sc::WsServer::Stats s = door ? door->stats() : sc::WsServer::Stats{};
    std::string out = " ws.port=" + std::to_string(door ? door->port() : 0) +
                      " ws.conns=" + std::to_string(door ? door->connections() : 0);
    for (size_t i = 1; i < sc::wsframe::kFrameErrorCount; ++i)
        out += std::string(" ws.frames.") + sc::wsframe::ToString(static_cast<sc::wsframe::FrameError>(i)) + '=' +
               std::to_string(s.frames[i]);
    out += " ws.bad_origin=" + std::to_string(s.badOrigin) + " ws.address_limited=" + std::to_string(s.addressLimited) +
           " ws.replaced=" + std::to_string(s.replaced) + " ws.files=" + std::to_string(s.filesServed) +
           " ws.files_refused=" + std::to_string(s.filesRefused);
    return out;
}

void PrintStatus(sc::EnetServer& server, const sc::WsServer* door, int worker) {
    const auto& s = server.room().stats();
    std::printf("status peers=%zu rooms=%zu received=%llu relayed=%llu malformed=%llu rate_limited=%llu "
                "rejected=%llu fixed_scene_destroys=%llu sender_refused=%llu stale=%llu refused=%llu dropped=%llu "
                "redirected=%llu tickets_refused=%llu buffer_share_full=%llu object_share_full=%llu joins_limited=%llu "
                "oversized=%llu wrong_magic=%llu backlog_dropped=%llu draining=%d worker=%d port=%d%s%s\n",
                server.room().peerCount(), server.room().roomCount(), (unsigned long long)s.received,
                (unsigned long long)s.relayed, (unsigned long long)s.malformed, (unsigned long long)s.rateLimited,
                (unsigned long long)s.rejected, (unsigned long long)s.fixedSceneDestroys,
                (unsigned long long)s.senderRefused, (unsigned long long)s.staleViews, (unsigned long long)s.refused,
                (unsigned long long)s.dropped, (unsigned long long)s.redirected, (unsigned long long)s.ticketsRefused,
                (unsigned long long)s.bufferShareFull, (unsigned long long)s.objectShareFull,
                (unsigned long long)s.joinsLimited, (unsigned long long)s.oversized, (unsigned long long)s.wrongMagic,
                (unsigned long long)s.backlogDropped, server.room().draining() ? 1 : 0, worker, server.port(),
                RefusalCounts(s).c_str(), DoorCounts(door).c_str());
    std::fflush(stdout);
}

struct Worker {
    int index = 0;
    sc::Log log;
    std::unique_ptr<sc::RoomDirectory> directory;  // its own connection to a shared store
    sc::HeldRooms held;                            // read by the renewer
    std::unique_ptr<sc::EnetServer> server;
    std::unique_ptr<sc::WsServer> door;  // after the server: gone before it
    std::atomic<long> roomsWhileDraining{-1};  // -1 until this worker has begun its drain
};

// One worker's thread: its host, its rooms, its status lines; nothing else is touched.
void Run(Worker& w, const std::atomic<bool>& stop, const std::atomic<bool>& drain, double statsEvery) {
    auto lastStatus = std::chrono::steady_clock::now();
    while (!stop.load(std::memory_order_relaxed)) {
        if (w.door) {
            w.door->Service(2);  // wakes for either door's traffic
            w.server->Service(0);
        } else {
            w.server->Service(2);
        }
        w.server->Flush();
        if (drain.load(std::memory_order_relaxed)) {
            w.server->room().Drain();
            w.roomsWhileDraining = static_cast<long>(w.server->room().roomCount());
        }
        if (statsEvery > 0) {
            const auto now = std::chrono::steady_clock::now();
            if (std::chrono::duration<double>(now - lastStatus).count() >= statsEvery) {
                lastStatus = now;
                PrintStatus(*w.server, w.door.get(), w.index);
            }
        }
    }
}

// What the options and the configuration make of this process: its ports, and the
// settings each worker starts from (before its own port and node) with its share of the
// process's connections and rooms.
struct Plan {
    int port = 0;
    int workers = 1;
    double drainSeconds = 0;
    sc::EnetServerSettings base;
    int wsPort = 0;  // 0: no WebSocket door
    sc::WsServerSettings door;
    int connections = 0;
    int rooms = 0;
};

// 0, or the exit status when the configuration cannot serve (the reason printed).
int MakePlan(const sc::ServerOptions& o, sc::Config& config, sc::Log& log, Plan& plan) {
    std::string configPath = o.config;
    plan.workers = o.workers > 0 ? o.workers
                                 : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u,
                                                               static_cast<unsigned>(sc::kMaxWorkers)));
    if (configPath.empty() && std::filesystem::exists("config/net.json")) configPath = "config/net.json";
    if (!configPath.empty() && !config.LoadFile(configPath, log)) return 2;
    plan.port = o.port > 0 ? o.port : config.GetInt("net.server.port", 0, {1, 65535}, log);
    plan.drainSeconds =
        o.drainSeconds >= 0 ? o.drainSeconds : config.GetDouble("net.server.drainSeconds", 0, {0, sc::kMaxOptionSeconds}, log);
    if (plan.port <= 0) {
        std::fprintf(stderr, "strikecell-server: no port: give --port P or net.server.port (see --help)\n");
        return 2;
    }
    if (plan.port + plan.workers - 1 > 65535) {
        std::fprintf(stderr, "strikecell-server: ports %d..%d do not all exist\n", plan.port, plan.port + plan.workers - 1);
        return 2;
    }
    sc::WsDoorConfig ws;
    if (!sc::ReadWsDoorConfig(config, log, ws)) return 2;
    plan.wsPort = o.wsPort >= 0 ? o.wsPort : ws.port;
    if (plan.wsPort > 0 && plan.wsPort + plan.workers - 1 > 65535) {
        std::fprintf(stderr, "strikecell-server: WebSocket ports %d..%d do not all exist\n", plan.wsPort,
                     plan.wsPort + plan.workers - 1);
        return 2;
    }
    if (plan.wsPort == 0 && !o.webRoot.empty())
        log.Warning("--web-root is given but there is no WebSocket door (--ws-port) to serve it on");
    plan.door.bindAddress = o.bind;
    plan.door.certificateFile = ws.certificate;
    plan.door.privateKeyFile = ws.privateKey;
    plan.door.origins = ws.origins;
    plan.door.webRoot = o.webRoot;
    // Every node keeps its doors this far apart, so a redirect can name the other door.
    plan.door.redirectPortOffset = plan.wsPort - plan.port;
    sc::EnetServerSettings& base = plan.base;
    base.bindAddress = o.bind;
    base.advertiseHost = o.advertise;
    base.peersPerAddress = config.GetInt("net.server.peersPerAddress", base.peersPerAddress, {1, 4095}, log);
    base.room = sc::RoomServerSettings::FromConfig(config, &log);
    if (base.room.applicationIds.empty())
        log.Warning("no application ids configured (net.applications): every connection will be refused");
    // The totals are split: each host holds its share and walks only its own slots.
    const int totalConnections = config.GetInt("net.server.maxConnections", base.maxConnections, {1, 1'000'000}, log);
    plan.connections = std::clamp((totalConnections + plan.workers - 1) / plan.workers, 8, 4095 - 16);
    plan.rooms = std::max(1, (base.room.maxRooms + plan.workers - 1) / plan.workers);
    plan.door.maxConnections = plan.connections;
    plan.door.peersPerAddress = base.peersPerAddress;
    return 0;
}

// Every worker's host, each on its port with its own connection to a shared store; false
// (logged) when one cannot start.
bool StartWorkers(const Plan& plan, const sc::Config& config, const sc::DirectoryChoice& directory,
                  sc::DirectoryRenewer& renewer, std::vector<std::unique_ptr<Worker>>& pool) {
    for (int i = 0; i < plan.workers; ++i) {
        auto w = std::make_unique<Worker>();
        w->index = i;
        w->log.SetPrefix(plan.workers == 1 ? "strikecell-server: " : "strikecell-server[" + std::to_string(i) + "]: ");
        if (directory.shared) {
            w->directory = sc::OpenDirectory(config, w->log, /*announce=*/false).directory;
            if (!w->directory) return false;
        }
        sc::EnetServerSettings s = plan.base;
        s.port = plan.port + i;
        s.maxConnections = s.room.maxPeers = plan.connections;
        s.room.maxRooms = plan.rooms;
        s.directory = w->directory ? w->directory.get() : directory.directory.get();
        s.heldRooms = &w->held;
        s.nodeId = directory.shared ? sc::SharedNodeId(config, s.port) : "worker-" + std::to_string(i);
        w->server = sc::EnetServer::Start(s, w->log);
        if (!w->server) return false;
        if (plan.wsPort > 0) {
            sc::WsServerSettings d = plan.door;
            d.port = plan.wsPort + i;
            w->door = sc::WsServer::Start(d, *w->server, w->log);
            if (!w->door) return false;
        }
        renewer.Add(w->server->room().node(), w->held);
        pool.push_back(std::move(w));
    }
    return true;
}

// The workers' threads until a stop signal, draining first on SIGTERM; then each worker's
// last status line.
void Serve(std::vector<std::unique_ptr<Worker>>& pool, const sigset_t& stopSignals, double drainSeconds,
           double statsEvery, sc::Log& log) {
    std::atomic<bool> stop{false}, drain{false};
    std::vector<std::thread> threads;
    for (auto& w : pool) threads.emplace_back(Run, std::ref(*w), std::cref(stop), std::cref(drain), statsEvery);
    sc::DrainHooks hooks;
    hooks.begin = [&] { drain = true; };
    hooks.roomsLeft = [&] {
        long left = 0;
        for (auto& w : pool) {
            const long n = w->roomsWhileDraining.load();
            if (n < 0) return -1L;
            left += n;
        }
        return left;
    };
    sc::WaitForStop(stopSignals, drainSeconds, hooks, log);
    stop = true;
    for (auto& t : threads) t.join();
}

}  // namespace

int main(int argc, char** argv) {
    const sc::ParsedServerOptions parsed = sc::ParseServerOptions(argc, argv);
    if (!parsed.run) {
        std::fprintf(parsed.exitCode == 0 ? stdout : stderr, "%s%s", parsed.text.c_str(),
                     parsed.exitCode == 0 ? "" : "\n");
        return parsed.exitCode;
    }
    sc::Log log;
    log.SetPrefix("strikecell-server: ");
    sc::Config config;
    Plan plan;
    if (int status = MakePlan(parsed.options, config, log, plan); status != 0) return status;

    // Stop signals are taken by the main thread alone: blocked before any worker starts, so
    // every thread inherits the mask; no handler, no global flag.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sc::DirectoryChoice directory = sc::OpenDirectory(config, log);
    if (!directory.directory) return 1;
    if (directory.shared && parsed.options.advertise.empty())
        log.Warning("the room directory is shared but --advertise is not set: a client redirected to another "
                    "machine would be sent to the address it already uses");
    // Renewals run on a thread of their own with a connection of their own, and each
    // worker asks the store for seats on its own connection: no worker waits on another's
    // round trip or on a renewal.
    sc::Log renewalLog;  // Log is not shared between threads
    renewalLog.SetPrefix("strikecell-server[renewals]: ");
    sc::DirectoryChoice renewals;
    if (directory.shared) {
        renewals = sc::OpenDirectory(config, renewalLog, /*announce=*/false);
        if (!renewals.directory) return 1;
    }
    sc::DirectoryRenewer renewer(renewals.directory ? *renewals.directory : *directory.directory);
    std::vector<std::unique_ptr<Worker>> pool;
    if (!StartWorkers(plan, config, directory, renewer, pool)) return 1;
    renewer.Start();
    if (plan.wsPort > 0)
        std::printf("websocket door on %s:%d..%d (%s%s)\n", plan.base.bindAddress.c_str(), plan.wsPort,
                    plan.wsPort + plan.workers - 1, pool.front()->door->tls() ? "wss" : "ws",
                    plan.door.webRoot.empty() ? "" : ", serving the web page");
    const int last = plan.port + plan.workers - 1;
    std::printf("listening on %s:%d (%d worker%s, ports %d..%d)\n", plan.base.bindAddress.c_str(), plan.port,
                plan.workers, plan.workers == 1 ? "" : "s", plan.port, last);
    std::fflush(stdout);

    Serve(pool, stopSignals, plan.drainSeconds, parsed.options.statsEvery, log);
    renewer.Stop();
    for (auto& w : pool) PrintStatus(*w->server, w->door.get(), w->index);
    pool.clear();  // tells every peer the service is going away
    return 0;
}

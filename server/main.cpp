// strikecell-server --port P [--config FILE] [--bind ADDR] [--stats SECONDS]
//
// Serves rooms over ENet on one thread until SIGINT or SIGTERM. Accepted application ids
// and limits come from the configuration (net.applications, net.server.*); without
// --config it reads config/net.json when present. Prints "listening on ADDR:PORT" once it
// is ready, a status line every --stats seconds, and a last one when it stops.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/net/EnetServer.h"

namespace {

void Usage() {
    std::fprintf(stderr, "usage: strikecell-server --port P [--config FILE] [--bind ADDR] [--stats SECONDS]\n");
}

void PrintStatus(sc::EnetServer& server) {
    const auto& s = server.room().stats();
    std::printf("status peers=%zu rooms=%zu received=%llu relayed=%llu malformed=%llu rate_limited=%llu "
                "rejected=%llu fixed_scene_destroys=%llu sender_refused=%llu stale=%llu refused=%llu dropped=%llu\n",
                server.room().peerCount(), server.room().roomCount(), (unsigned long long)s.received,
                (unsigned long long)s.relayed, (unsigned long long)s.malformed, (unsigned long long)s.rateLimited,
                (unsigned long long)s.rejected, (unsigned long long)s.fixedSceneDestroys,
                (unsigned long long)s.senderRefused, (unsigned long long)s.staleViews, (unsigned long long)s.refused,
                (unsigned long long)s.dropped);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::string configPath, bind = "0.0.0.0";
    int port = 0;
    double statsEvery = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        char* end = nullptr;
        if (a == "--port" && hasValue) {
            const long p = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || p <= 0 || p > 65535) {
                std::fprintf(stderr, "strikecell-server: --port wants 1..65535, not '%s'\n", argv[i]);
                return 2;
            }
            port = static_cast<int>(p);
        } else if (a == "--config" && hasValue) {
            configPath = argv[++i];
        } else if (a == "--bind" && hasValue) {
            bind = argv[++i];
        } else if (a == "--stats" && hasValue) {
            statsEvery = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(statsEvery >= 0)) {
                std::fprintf(stderr, "strikecell-server: --stats wants seconds, not '%s'\n", argv[i]);
                return 2;
            }
        } else {
            Usage();
            return 2;
        }
    }

    sc::Log log;
    log.SetPrefix("strikecell-server: ");
    sc::Config config;
    if (configPath.empty() && std::filesystem::exists("config/net.json")) configPath = "config/net.json";
    if (!configPath.empty() && !config.LoadFile(configPath, log)) return 2;
    if (port == 0) port = config.GetInt("net.server.port", 0);
    if (port <= 0 || port > 65535) {
        Usage();
        return 2;
    }

    sc::EnetServerSettings settings;
    settings.bindAddress = bind;
    settings.port = port;
    settings.maxConnections = config.GetInt("net.server.maxConnections", settings.maxConnections);
    settings.peersPerAddress = config.GetInt("net.server.peersPerAddress", settings.peersPerAddress);
    settings.room = sc::RoomServerSettings::FromConfig(config, &log);
    if (settings.room.applicationIds.empty())
        log.Warning("no application ids configured (net.applications): every connection will be refused");

    // Stop signals are taken synchronously between service calls: no handler, no global flag.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigprocmask(SIG_BLOCK, &stop, nullptr);

    auto server = sc::EnetServer::Start(settings, log);
    if (!server) return 1;
    std::printf("listening on %s:%d\n", bind.c_str(), port);
    std::fflush(stdout);

    const timespec noWait{0, 0};
    auto lastStatus = std::chrono::steady_clock::now(), lastSignalCheck = lastStatus;
    for (;;) {
        server->Service(2);
        server->Flush();
        const auto now = std::chrono::steady_clock::now();
        // A system call per loop would cost as much as a relayed message under load.
        if (now - lastSignalCheck >= std::chrono::milliseconds(20)) {
            lastSignalCheck = now;
            if (sigtimedwait(&stop, nullptr, &noWait) > 0) break;
        }
        if (statsEvery > 0) {
            if (std::chrono::duration<double>(now - lastStatus).count() >= statsEvery) {
                lastStatus = now;
                PrintStatus(*server);
            }
        }
    }
    PrintStatus(*server);
    server.reset();  // tells every peer the service is going away
    return 0;
}

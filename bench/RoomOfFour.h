#pragma once
// Four devices of the game in one room on the in-process hub, gathered on one shipped map
// with the configuration's service limits: the base of the frame benchmarks of a room.
#include <memory>
#include <string>
#include <vector>

#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/core/Config.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetHub.h"
#include "platform/scene/Scene.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"

namespace bench {

struct RoomOfFour {
    static constexpr float kFrame = 1.0f / 60;

    /// The host first, then three guests, all on `map` in the room of `code`; `error` says
    /// why when they did not gather.
    RoomOfFour(int map, const std::string& code, uint64_t seed) : map(map) {
        sc::Log quiet;
        sc::Config config;
        config.LoadFile(std::string(SC_DATA_DIR) + "/../config/net.json", quiet);
        hub = std::make_unique<sc::NetHub>(sc::NetHubSettings{.server = sc::RoomServerSettings::FromConfig(config)});
        for (int i = 0; i < 4; ++i) {
            sc::RuntimeSettings s;
            s.seed = seed + uint64_t(i);
            s.name = "peer" + std::to_string(i + 1);
            auto& rt = *peers.emplace_back(std::make_unique<sc::Runtime>(s));
            rt.log().SetMinLevel(sc::LogLevel::Error);
            rt.config() = config;
            game::content::InstallServices(rt, hub.get());
            game::content::RegisterGame(rt);
            game::Set(rt.prefs(), game::keys::Offline, 0);
            game::Set(rt.prefs(), game::keys::Code, code);
            game::Set(rt.prefs(), game::keys::Server, 2);
            game::Set(rt.prefs(), game::keys::CurrentLevelIndex, map);
            rt.LoadScene(1);
            Frames(i == 0 ? 30 : 10);  // the host's room first
        }
        for (int i = 0; i < 600 && !Ready(); ++i) Frames(1);
        if (!Ready()) error = "the room of four did not gather on map " + std::to_string(map) + ": " + Why();
    }
    game::Manager* ManagerOf(size_t i) const { return peers[i]->scene().FindObjectOfType<game::Manager>(); }
    game::Player* Me(size_t i) const {
        game::Manager* m = ManagerOf(i);
        return m ? dynamic_cast<game::Player*>(m->player.component()) : nullptr;
    }
    bool Ready() const {
        for (size_t i = 0; i < peers.size(); ++i) {
            game::Manager* m = ManagerOf(i);
            if (!m || !Me(i) || m->levelindex != map || m->waitingForRoomIndex) return false;
        }
        return peers[0]->scene().FindObjectsOfType<game::PlayerGFX>().size() >= 4;
    }
    std::string Why() const {
        std::string why;
        for (size_t i = 0; i < peers.size(); ++i) {
            game::Manager* m = ManagerOf(i);
            auto* net = peers[i]->GetService<sc::NetClient>();
            why += "peer" + std::to_string(i + 1) + (m ? " map " + std::to_string(m->levelindex) : " no manager") +
                   (Me(i) ? "" : " no player") + (m && m->waitingForRoomIndex ? " waiting" : "") +
                   (net && net->InRoom() ? " in room" : " not in room") + "; ";
        }
        return why + std::to_string(peers[0]->scene().FindObjectsOfType<game::PlayerGFX>().size()) +
               " bodies on the host";
    }
    void Frames(int n) {
        for (int k = 0; k < n; ++k)
            for (auto& p : peers) p->Frame(kFrame);
    }
    /// One frame of every peer, each player kept alive; what peer `timed` took by `clock`.
    double TimedFrame(size_t timed, double (*clock)()) {
        double took = 0;
        for (size_t i = 0; i < peers.size(); ++i) {
            if (game::Player* p = Me(i)) p->SetHealth(100000);
            if (i != timed) {
                peers[i]->Frame(kFrame);
                continue;
            }
            const double t0 = clock();
            peers[i]->Frame(kFrame);
            took = clock() - t0;
        }
        return took;
    }

    int map;
    std::unique_ptr<sc::NetHub> hub;
    std::vector<std::unique_ptr<sc::Runtime>> peers;  // the host first; they go before the hub
    std::string error;
};

}  // namespace bench

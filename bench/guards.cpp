// Guards on a shipped map (the Refinery, map 3), offline, the mission begun and the player
// standing among them: one behaviour step (sight test every step, so perception is in it)
// of twenty guards, and the host's whole frame of the mission with all of its guards.
// Then a room of four on the in-process hub with 1, 10, 30 and 60 guards, all four players
// in the pump hall among them: the host's frame (it walks every guard and sends their
// state) and a client's frame (it follows them), each timed alone while the other peers
// run their frames untimed.
#include <benchmark/benchmark.h>

#include "bench/RoomOfFour.h"
#include "bench/Tails.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/Content.h"
#include "enemies/EnemyAI.h"
#include "enemies/EnemyHealth.h"
#include "frontend/StoredKeys.h"
#include "mission/LevelHolder.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/core/Config.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetHub.h"
#include "platform/scene/Scene.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"

namespace {

using namespace game;

constexpr float kFrame = 1.0f / 60;

struct Mission {
    Mission() {
        rt.log().SetMinLevel(sc::LogLevel::Error);
        content::InstallServices(rt, &hub);
        content::RegisterGame(rt);
        Set(rt.prefs(), keys::Offline, 1);
        Set(rt.prefs(), keys::CurrentLevelIndex, 3);
        rt.LoadScene(1);
        for (int i = 0; i < 120; ++i) rt.Frame(kFrame);
        manager = rt.scene().FindObjectOfType<Manager>();
        player = dynamic_cast<Player*>(manager->player.component());
        manager->gameStart = true;
        // In the pump hall, among the guards; it does not go down, so the mission goes on.
        player->PlaceBody(manager->levels[3]->transform().TransformPoint({-4, 1, 2}), sc::Quat::identity());
        for (int i = 0; i < 60; ++i) Frame();
        for (EnemyAI* g : rt.scene().FindObjectsOfType<EnemyAI>()) guards.push_back(g);
    }
    void Frame() {
        player->SetHealth(100000);
        rt.Frame(kFrame);
    }
    sc::NetHub hub{sc::NetHubSettings::Accepting({})};
    sc::Runtime rt;
    Manager* manager = nullptr;
    Player* player = nullptr;
    std::vector<EnemyAI*> guards;
};

void BM_TwentyGuardsStep(benchmark::State& state) {
    Mission m;
    if (m.guards.size() < 20) {
        state.SkipWithError("the map holds fewer than twenty guards");
        return;
    }
    m.guards.resize(20);
    for (EnemyAI* g : m.guards) g->detectUpdateRate = 0;  // the sight test in every step
    for (auto _ : state)
        for (EnemyAI* g : m.guards) g->Step(kFrame);
    state.SetItemsProcessed(state.iterations() * 20);
    state.counters["guards"] = 20;
}
BENCHMARK(BM_TwentyGuardsStep);

void BM_HostMissionFrame(benchmark::State& state) {
    Mission m;
    bench::TimeFrames(state, [&] { m.Frame(); });
    state.counters["guards"] = static_cast<double>(m.guards.size());
}
BENCHMARK(BM_HostMissionFrame);

constexpr int kMap = 3;

/// A room of four on map 3 with exactly `guards` guards, the mission begun.
struct Room : bench::RoomOfFour {
    explicit Room(int guards) : RoomOfFour(kMap, "24680", 7) {
        if (!error.empty()) return;
        sc::Runtime& host = *peers[0];
        Manager& hm = *ManagerOf(0);
        // As many guards as asked: the host removes some of the map's own, or places more
        // beside them, each turned a different way round its model.
        auto* net = host.GetService<sc::NetClient>();
        std::vector<EnemyHealth*> have = host.scene().FindObjectsOfType<EnemyHealth>();
        for (size_t k = size_t(guards); k < have.size(); ++k) net->NetDestroy(have[k]->gameObject());
        // The map's placements list its cameras and decoys too; only guards are copied.
        const auto& placed = hm.levels[kMap]->Guards;
        const sc::Transform& frame = hm.levels[kMap]->transform();
        for (int k = int(have.size()), n = 0; k < guards && n < 10 * guards; ++n) {
            const GuardPlacement& g = placed[size_t(n) % placed.size()];
            const float a = float(k) * 2.4f;
            const sc::Vec3 at = g.position + sc::Vec3(std::sin(a), 0, std::cos(a)) * 1.2f;
            sc::GameObject* o = net->NetSpawnRoomObject("Spawnables/" + g.type, frame.TransformPoint(at),
                                                        frame.rotation() * sc::Quat::Euler(0, g.facing, 0), 0);
            if (!o) break;
            if (o->GetComponent<EnemyHealth>())
                ++k;
            else
                net->NetDestroy(*o);
        }
        Frames(30);
        count = int(host.scene().FindObjectsOfType<EnemyHealth>().size());
        if (count != guards) {
            error = "placed " + std::to_string(count) + " guards";
            return;
        }
        for (size_t i = 0; i < peers.size(); ++i) {
            // Their own fire (and a stray round of a team-mate's) must not thin them out.
            for (EnemyHealth* g : peers[i]->scene().FindObjectsOfType<EnemyHealth>()) g->Health = 1e9f;
            Manager& m = *ManagerOf(i);
            m.gameStart = true;
            // In the pump hall, a little apart.
            Me(i)->PlaceBody(m.levels[kMap]->transform().TransformPoint({-4 + float(i), 1, 2}), sc::Quat::identity());
        }
        Frames(120);
        count = int(host.scene().FindObjectsOfType<EnemyHealth>().size());
        if (count != guards) error = "the host holds " + std::to_string(count) + " guards";
    }
    int count = 0;
};

void RoomFrame(benchmark::State& state, size_t timed) {
    Room room(static_cast<int>(state.range(0)));
    if (!room.error.empty()) {
        state.SkipWithError(room.error.c_str());
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const double t = room.TimedFrame(timed, bench::WallSeconds);
        state.SetIterationTime(t);
        times.push_back(t);
    }
    bench::ReportTails(state, std::move(times));
    state.counters["guards"] = room.count;
}
void BM_RoomOfFourHostFrame(benchmark::State& state) { RoomFrame(state, 0); }
void BM_RoomOfFourClientFrame(benchmark::State& state) { RoomFrame(state, 1); }
BENCHMARK(BM_RoomOfFourHostFrame)->Arg(1)->Arg(10)->Arg(30)->Arg(60)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomOfFourClientFrame)->Arg(1)->Arg(10)->Arg(30)->Arg(60)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

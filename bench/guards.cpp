// Guards on a shipped map (the Refinery, map 3), offline, the mission begun and the player
// standing among them: one behaviour step (sight test every step, so perception is in it)
// of twenty guards, and the host's whole frame of the mission with all of its guards.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "content/Content.h"
#include "enemies/EnemyAI.h"
#include "enemies/EnemyHealth.h"
#include "frontend/StoredKeys.h"
#include "mission/LevelHolder.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetHub.h"
#include "platform/scene/Scene.h"
#include "player/Player.h"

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
    for (auto _ : state) m.Frame();
    state.counters["guards"] = static_cast<double>(m.guards.size());
}
BENCHMARK(BM_HostMissionFrame);

}  // namespace

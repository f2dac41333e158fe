// Bots: the navigation mesh of each shipped map built from its static ground (what a
// device pays the first time a bot needs the map), and the frame of a device with a person
// and three bots hunting on the elimination map, beside the same frame without bots.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/Tails.h"
#include "bots/Bots.h"
#include "bots/NavMesh.h"
#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "mission/LevelHolder.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"

namespace {

using namespace game;

constexpr float kFrame = 1.0f / 60;

std::unique_ptr<sc::Runtime> Offline(int map) {
    auto rt = std::make_unique<sc::Runtime>();
    rt->log().SetMinLevel(sc::LogLevel::Error);
    content::InstallServices(*rt);
    content::RegisterGame(*rt);
    Set(rt->prefs(), keys::Offline, 1);
    Set(rt->prefs(), keys::CurrentLevelIndex, map);
    rt->LoadScene(1);
    for (int i = 0; i < 120; ++i) rt->Frame(kFrame);
    return rt;
}

void BM_NavMeshBuild(benchmark::State& state) {
    const int map = int(state.range(0));
    auto rt = Offline(0);
    Manager* m = rt->scene().FindObjectOfType<Manager>();
    const sc::GameObject& root = m->levels[size_t(map)]->gameObject();
    NavAgent agent;
    std::vector<double> times;
    int polys = 0;
    for (auto _ : state) {
        const double t0 = bench::WallSeconds();
        auto mesh = NavMesh::Build(NavMesh::Gather(rt->scene(), root, NavMesh::kAround), agent, rt->log(), root.name);
        times.push_back(bench::WallSeconds() - t0);
        polys = mesh ? mesh->PolygonCount() : 0;
    }
    bench::ReportTails(state, std::move(times));
    state.counters["polygons"] = polys;
    state.SetLabel(root.name);
}
BENCHMARK(BM_NavMeshBuild)->DenseRange(0, 8)->Unit(benchmark::kMillisecond)->Iterations(10);

// The device's frame, thread CPU time, with `bots` bots on the elimination map, the mission begun.
void BM_FrameWithBots(benchmark::State& state) {
    auto rt = Offline(3);
    for (int seat = 1; seat <= int(state.range(0)); ++seat) SpawnBot(rt->scene(), seat);
    rt->scene().FindObjectOfType<Manager>()->gameStart = true;
    for (int i = 0; i < 300; ++i) rt->Frame(kFrame);
    bench::TimeFrames(state, [&] { rt->Frame(kFrame); }, bench::ThreadSeconds);
}
BENCHMARK(BM_FrameWithBots)->Arg(0)->Arg(3)->Iterations(1200)->Unit(benchmark::kMicrosecond);

}  // namespace

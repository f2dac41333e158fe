// Drawing each of the nine maps as the game shows them, from the lobby camera and from
// inside the map: the CPU cost of the frame's draw list, and (with a display; run under
// xvfb-run for Mesa's software renderer) the whole frame drawn by the OpenGL client with
// its draw calls. Without a display the window half reports an error and is skipped.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "client/Client.h"
#include "client/gl/GlOutput.h"
#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "mission/LevelHolder.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/render/DrawList.h"
#include "platform/scene/Scene.h"
#include "platform/ui/CanvasDraw.h"
#include "player/Player.h"

namespace {

// Map `map` shown offline with the local player in the lobby, or standing in the map.
bool ShowMap(sc::Runtime& rt, int map, bool inside) {
    game::Set(rt.prefs(), game::keys::Offline, 1);
    game::Set(rt.prefs(), game::keys::CurrentLevelIndex, map);
    rt.LoadScene(1);
    rt.Run(30);
    auto* m = rt.scene().FindObjectOfType<game::Manager>();
    if (!m || !m->player || !m->levelholder) return false;
    if (inside) {
        const sc::Vec3 at = m->levelholder->transform().position() + sc::Vec3(0, 1.5f, 0);
        m->player->PlaceBody(at, sc::Quat::identity());
        rt.Run(5);
    }
    return true;
}

void BM_MapDrawList(benchmark::State& state) {
    sc::Runtime rt;
    rt.log().SetMinLevel(sc::LogLevel::Error);
    game::content::InstallServices(rt);
    game::content::RegisterGame(rt);
    if (!ShowMap(rt, int(state.range(0)), state.range(1) != 0)) {
        state.SkipWithError("the map did not come up");
        return;
    }
    auto& r = sc::Rendering::Of(rt);
    sc::InstallInterfaceDrawing(r);
    sc::DrawList list;
    for (auto _ : state) {
        r.Build(rt.scene(), list);
        benchmark::DoNotOptimize(list.items.data());
    }
    state.counters["items"] = double(list.items.size());
}

void BM_MapFrameDrawn(benchmark::State& state) {
    strikecell::WindowSettings ws;
    ws.width = 1280;
    ws.height = 720;
    ws.vsync = false;
    std::string why;
    auto window = strikecell::Window::Open(ws, &why);
    if (!window) {
        state.SkipWithError(("no display: " + why).c_str());
        return;
    }
    auto rt = std::make_unique<sc::Runtime>();
    rt->log().SetMinLevel(sc::LogLevel::Error);
    game::content::InstallServices(*rt);
    game::content::RegisterGame(*rt);
    auto client = strikecell::Client::Install(*rt, *window, ws, &why);
    if (!client || !ShowMap(*rt, int(state.range(0)), state.range(1) != 0)) {
        state.SkipWithError(client ? "the map did not come up" : why.c_str());
        return;
    }
    for (auto _ : state) rt->Frame(1.0f / 60.0f);
    const auto& stats = client->output().stats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["items"] = stats.items;
    state.counters["draw_ms"] = stats.drawMs;
    client.reset();
    rt.reset();
}

void Maps(benchmark::internal::Benchmark* b) {
    for (int inside = 0; inside < 2; ++inside)
        for (int map = 0; map < 9; ++map) b->Args({map, inside});
    b->ArgNames({"map", "inside"})->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_MapDrawList)->Apply(Maps);
BENCHMARK(BM_MapFrameDrawn)->Apply(Maps)->Iterations(30);

}  // namespace

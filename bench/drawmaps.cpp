// Drawing each of the nine maps as the game shows them, from the lobby camera and from
// inside the map, quiet or in a firefight: the CPU cost of the frame's draw list (p50 and
// p99 of the builds, in µs), and (with a display; run under xvfb-run for Mesa's software
// renderer) the whole frame drawn by the OpenGL client with its draw calls. Without a
// display the window half reports an error and is skipped.
//
// The firefight is what a fight leaves in the scene: guards' bullets in flight, the effect
// objects the shots and blasts instantiate, and, where the tree has them, every pooled look
// of shots and blasts with each pool full and the guards' heat shown through walls. The
// same file builds on a tree without the pools, so that its figures can stand beside them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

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
#if __has_include("scenery/EffectPool.h")
#include "frontend/ThermalVisionTargets.h"
#include "platform/scene/Registry.h"
#include "scenery/EffectPool.h"
#define SC_BENCH_POOLED_LOOKS 1
#endif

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

// Every pooled look showing, each pool full (replayed: a full pool reuses its slots).
void PooledLooks(sc::Scene& scene, sc::Vec3 at) {
#ifdef SC_BENCH_POOLED_LOOKS
    using K = game::EffectKind;
    game::EffectPool& fx = game::EffectPool::Of(scene);
    for (int k = 0; k < game::kEffectKinds; ++k) {
        const auto kind = static_cast<K>(k);
        for (int i = 0; i < game::EffectPool::Capacity(kind); ++i) {
            const sc::Vec3 p = at + sc::Vec3(float(i % 8) - 4, 1 + float(i % 3) * 0.5f, float(i / 8) + 2);
            if (kind == K::Tracer) fx.Tracer(p, p + sc::Vec3(0, 0, 40), 250);
            else fx.Play(kind, p, sc::Quat::identity(), kind == K::Fireball || kind == K::Smoke ? 1.6f : 1);
        }
    }
#else
    (void)scene, (void)at;
#endif
}

sc::Vec3 PlayerAt(sc::Runtime& rt) {
    auto* m = rt.scene().FindObjectOfType<game::Manager>();
    const sc::Component* p = m ? m->player.component() : nullptr;
    return p ? p->transform().position() : sc::Vec3::zero();
}

// The fight around the player's body: see the file's comment.
void Firefight(sc::Runtime& rt) {
    sc::Scene& scene = rt.scene();
    const sc::Vec3 at = PlayerAt(rt);
    for (int i = 0; i < 16; ++i) {
        const sc::Vec3 p = at + sc::Vec3(float(i % 4) * 2 - 3, 1.4f, float(i / 4) * 2 + 3);
        scene.Instantiate("Bullet", p, sc::Quat::Euler(0, float(i) * 40, 0));
        scene.Instantiate("MuzzleSmoke", p);
        scene.Instantiate("BulletImpact", p + sc::Vec3(0, 0, 4));
    }
    scene.Instantiate("Explosion", at + sc::Vec3(0, 0, 6));
    scene.Instantiate("FlashParticle", at + sc::Vec3(3, 0.5f, 6));
    PooledLooks(scene, at);
#ifdef SC_BENCH_POOLED_LOOKS
    const auto targets = sc::Registry<game::ThermalVisionTargets>::Of(scene).items();
    for (game::ThermalVisionTargets* t : targets) t->OpenNV();
#endif
    rt.Run(1);
    PooledLooks(scene, at);
}

void Percentiles(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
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
    if (state.range(2)) Firefight(rt);
    auto& r = sc::Rendering::Of(rt);
    sc::InstallInterfaceDrawing(r);
    sc::DrawList list;
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        r.Build(rt.scene(), list);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(list.items.data());
    }
    state.counters["items"] = double(list.items.size());
    Percentiles(state, us);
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
    const bool fight = state.range(2) != 0;
    if (fight) Firefight(*rt);
    int most = 0;
    for (auto _ : state) {
        if (fight) PooledLooks(rt->scene(), PlayerAt(*rt));  // every look stays showing
        rt->Frame(1.0f / 60.0f);
        most = std::max(most, client->output().stats().drawCalls);
    }
    state.counters["most_draw_calls"] = most;
    const auto& stats = client->output().stats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["items"] = stats.items;
    state.counters["draw_ms"] = stats.drawMs;
    client.reset();
    rt.reset();
}

void Maps(benchmark::internal::Benchmark* b) {
    for (int inside = 0; inside < 2; ++inside)
        for (int map = 0; map < 9; ++map) b->Args({map, inside, 0});
    // The heaviest map (the most items from inside), in a firefight.
    b->Args({7, 1, 1});
    b->ArgNames({"map", "inside", "fight"})->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_MapDrawList)->Apply(Maps);
BENCHMARK(BM_MapFrameDrawn)->Apply(Maps)->Iterations(30);

}  // namespace

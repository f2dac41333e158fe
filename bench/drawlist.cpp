// CPU cost of building a frame's draw list: the part of drawing that grows with the scene
// whatever renders it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "content/Content.h"
#include "platform/app/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/CanvasDraw.h"

namespace {

// Reads the list as the last build left it, so it has to be called after the timing loop.
void Report(benchmark::State& state, const sc::DrawList& l) {
    state.counters["items"] = double(l.items.size());
    // The rate is items times iterations over the time taken, and kInvert turns it into time per
    // item. The library works in seconds: 1000 items built in 50 µs give 50e-9, printed with an n
    // suffix.
    state.counters["ns_per_item"] = benchmark::Counter(double(l.items.size()),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

// A furnished room's worth of boxes, in rooms of 50 under a map root.
void BM_BuildDrawList_Boxes(benchmark::State& state) {
    sc::Runtime rt;
    rt.log().SetMinLevel(sc::LogLevel::Error);
    sc::Scene& s = rt.scene();
    auto& eye = s.CreateObject("Eye");
    eye.SetTag("MainCamera");
    eye.AddComponent<sc::Camera>();
    auto& map = s.CreateObject("Map");
    sc::Transform* room = nullptr;
    for (int i = 0; i < state.range(0); ++i) {
        // Box 0 opens the first room, so room is set before a box needs it; 1000 boxes make 20
        // rooms.
        if (i % 50 == 0) room = &s.CreateObject("Room", &map.transform()).transform();
        auto& o = s.CreateObject("Box", room);
        // Rows of 31 within the room's space: box 40 lies at x 9, z 1.
        o.transform().localPosition = {float(i % 31), 0, float(i / 31)};
        auto& m = o.AddComponent<sc::MeshRenderer>();
        // Boxes 0, 7, 14 and so on are spheres, so the list mixes two primitives, with five
        // colours between them.
        m.primitive = i % 7 ? sc::PrimitiveType::Cube : sc::PrimitiveType::Sphere;
        m.material().color = sc::Color(0.5f, 0.4f, float(i % 5) / 5);
    }
    auto& r = sc::Rendering::Of(rt);
    sc::InstallInterfaceDrawing(r);
    // Kept outside the loop, so the builds share one list object.
    sc::DrawList list;
    for (auto _ : state) {
        r.Build(s, list);
        benchmark::DoNotOptimize(list.items.data());
    }
    Report(state, list);
}
BENCHMARK(BM_BuildDrawList_Boxes)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The mission scene as the game builds it: the lobby, both vehicles and the nine maps.
void BM_BuildDrawList_MissionScene(benchmark::State& state) {
    sc::Runtime rt;
    rt.log().SetMinLevel(sc::LogLevel::Error);
    game::content::InstallServices(rt);
    game::content::RegisterGame(rt);
    rt.LoadScene(1);
    // Run before the timing starts, so that these first frames stay out of the measured builds.
    rt.Run(10);
    auto& r = sc::Rendering::Of(rt);
    sc::InstallInterfaceDrawing(r);
    sc::DrawList list;
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        r.Build(rt.scene(), list);
        // Each build is timed on its own, since percentiles cannot be had from the library's total
        // time.
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(list.items.data());
    }
    Report(state, list);
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["p50_us"] = us[us.size() / 2];
        // With 200 sorted builds this is index 198; the min keeps the index within the samples.
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
    // Interface items are held per canvas, apart from the list.items that Report counts; starting
    // at 0 gives the sum a base.
    state.counters["canvas_items"] = 0;
    for (const auto& c : list.canvases) state.counters["canvas_items"] += double(c.items.size());
}
BENCHMARK(BM_BuildDrawList_MissionScene)->Unit(benchmark::kMicrosecond);

}  // namespace

// Frame-loop cost per object and scheduled-call throughput of the scene runtime.
#include <benchmark/benchmark.h>

#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"

namespace {

struct Counter : sc::Component {
    int n = 0;
    void Update() override { ++n; }
};
struct Spinner : sc::Component {
    float angle = 0;
    void LateUpdate() override { angle += 1.0f; }
};

void BM_FrameLoop(benchmark::State& state) {
    sc::Runtime rt;
    const int objects = static_cast<int>(state.range(0));
    for (int i = 0; i < objects; ++i) {
        sc::GameObject& o = rt.scene().CreateObject("o");
        o.AddComponent<Counter>();
        o.AddComponent<Spinner>();
    }
    rt.Frame(1.0f / 60.0f);  // Start everything once
    for (auto _ : state) rt.Frame(1.0f / 60.0f);
    state.counters["ns_per_object"] = benchmark::Counter(
        static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);

class Target : public sc::Component {
    SC_COMPONENT(Target)
public:
    int hits = 0;
    void Hit() { ++hits; }
    static void Reflect(sc::TypeBuilder<Target>& t) { t.method("Hit", &Target::Hit); }
};

// Each iteration schedules `calls` calls due next frame and runs the frame that fires them.
void BM_ScheduledCalls(benchmark::State& state) {
    sc::Runtime rt;
    std::vector<Target*> targets;
    for (int i = 0; i < 100; ++i) targets.push_back(&rt.scene().CreateObject("t").AddComponent<Target>());
    const int calls = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < calls; ++i) targets[static_cast<size_t>(i % 100)]->ScheduleCall("Hit", 0.0f);
        rt.Frame(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(BM_ScheduledCalls)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Many pending calls that are not yet due: the per-frame cost of waiting calls.
void BM_PendingCallsScan(benchmark::State& state) {
    sc::Runtime rt;
    auto& t = rt.scene().CreateObject("t").AddComponent<Target>();
    for (int i = 0; i < state.range(0); ++i) t.ScheduleCall("Hit", 1e6f);
    for (auto _ : state) rt.Frame(1.0f / 60.0f);
}
BENCHMARK(BM_PendingCallsScan)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

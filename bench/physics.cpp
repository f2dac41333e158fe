// Physics queries and stepping against a level of 500 static boxes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/app/Runtime.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Scene.h"

namespace {

using namespace sc;

// 500 boxes of 1-4 m over a 100 m square floor with walls; optionally bodies and triggers.
struct Level {
    // Every random value comes from the runtime's own generator, so adding, removing or reordering
    // a draw here shifts each later one, including the rays and spheres that the query benchmarks
    // draw from the same generator afterwards.
    explicit Level(int bodies = 0, int triggers = 0) {
        Scene& s = runtime.scene();
        Random& r = runtime.random();
        GameObject& floor = s.CreateObject("floor");
        // The floor is 1 m thick, so a centre at -0.5 puts its top face at y = 0, the level that
        // boxes rest on.
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().size = {100, 1, 100};
        // 499 boxes plus the floor make the 500 static colliders.
        for (int i = 0; i < 499; ++i) {
            GameObject& o = s.CreateObject("box");
            const float x = r.Range(-48.0f, 48.0f), z = r.Range(-48.0f, 48.0f);
            const float w = r.Range(1.0f, 4.0f), h = r.Range(1.0f, 4.0f), d = r.Range(1.0f, 4.0f);
            // Half the height lifts the box onto the floor: h = 3 gives a centre at 1.5 and a span
            // from 0 to 3.
            o.transform().SetPosition({x, h / 2, z});
            o.transform().SetRotation(Quat::Euler(0, r.Range(0.0f, 90.0f), 0));
            o.AddComponent<BoxCollider>().size = {w, h, d};
        }
        std::vector<GameObject*> movers;
        for (int i = 0; i < bodies; ++i) {
            GameObject& o = s.CreateObject("body");
            const float x = r.Range(-45.0f, 45.0f), z = r.Range(-45.0f, 45.0f);
            // Boxes reach at most 4 m, so even a 1.8 m capsule centred at the lowest height, 5,
            // has its bottom at 4.1 and starts clear of them.
            o.transform().SetPosition({x, r.Range(5.0f, 10.0f), z});
            if (i % 2)
                o.AddComponent<SphereCollider>().radius = 0.4f;
            else
                o.AddComponent<CapsuleCollider>().height = 1.8f;
            o.AddComponent<Rigidbody>().SetVelocity({r.Range(-2.0f, 2.0f), 0, r.Range(-2.0f, 2.0f)});
            movers.push_back(&o);
        }
        for (int i = 0; i < triggers; ++i) {
            // Half ride on bodies (the player's and guards' sensors), half stand still.
            Transform* parent = (i % 2 && !movers.empty()) ? &movers[size_t(i) % movers.size()]->transform() : nullptr;
            // With no bodies the parent is null for odd indices too, so every sensor stands still.
            // With 200 bodies and 100 triggers, sensor 1 rides body 1, sensor 3 body 3 and so on,
            // none sharing a body.
            GameObject& o = s.CreateObject("sensor", parent);
            if (parent)
                o.transform().localPosition = {0, -0.9f, 0.3f};
            else
                o.transform().SetPosition({r.Range(-45.0f, 45.0f), 1, r.Range(-45.0f, 45.0f)});
            auto& b = o.AddComponent<BoxCollider>();
            b.size = parent ? Vec3{0.4f, 0.3f, 0.4f} : Vec3{3, 2, 3};
            b.isTrigger = true;
        }
        // Runs after everything is placed, because the query benchmarks go straight from
        // construction to their queries without a FixedStep in between.
        world().SyncTransforms();
    }
    PhysicsWorld& world() { return runtime.scene().system<PhysicsWorld>(); }
    Runtime runtime;
};

void BM_Raycast10k(benchmark::State& state) {
    Level level;
    Random& r = level.runtime.random();
    std::vector<std::pair<Vec3, Vec3>> rays;
    // The rays are built before the timed loop, so random draws and vector growth stay out of the
    // measurement.
    for (int i = 0; i < 10000; ++i) {
        Vec3 o{r.Range(-45.0f, 45.0f), r.Range(0.5f, 3.0f), r.Range(-45.0f, 45.0f)};
        Vec3 d{r.Range(-1.0f, 1.0f), r.Range(-0.2f, 0.2f), r.Range(-1.0f, 1.0f)};
        rays.emplace_back(o, d);
    }
    PhysicsWorld& w = level.world();
    int hits = 0;
    for (auto _ : state) {
        for (auto& [o, d] : rays) hits += w.Raycast(o, d, 20.0f);
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * 10000);
    // Hits add up over all iterations, hence the division by iterations times rays: 18000 hits in
    // 3 iterations give 60.
    state.counters["hit%"] = 100.0 * hits / (double(state.iterations()) * 10000);
}
BENCHMARK(BM_Raycast10k)->Unit(benchmark::kMillisecond);

void BM_OverlapSphere1k(benchmark::State& state) {
    Level level;
    Random& r = level.runtime.random();
    std::vector<std::pair<Vec3, float>> spheres;
    for (int i = 0; i < 1000; ++i)
        spheres.emplace_back(Vec3{r.Range(-45.0f, 45.0f), r.Range(0.5f, 3.0f), r.Range(-45.0f, 45.0f)},
                             r.Range(1.0f, 5.0f));
    PhysicsWorld& w = level.world();
    size_t found = 0;
    for (auto _ : state) {
        for (auto& [c, rad] : spheres) found += w.OverlapSphere(c, rad).size();
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * 1000);
    // The same averaging as for the rays: 5000 colliders found in 2 iterations give 2.5 per query.
    state.counters["found/query"] = double(found) / (double(state.iterations()) * 1000);
}
BENCHMARK(BM_OverlapSphere1k)->Unit(benchmark::kMillisecond);

void BM_Step200Bodies100Triggers(benchmark::State& state) {
    Level level(200, 100);
    PhysicsWorld& w = level.world();
    for (int i = 0; i < 50; ++i) w.FixedStep(0.02f);  // let the bodies land first
    // The world is not reset between iterations, so each timed step continues from the state the
    // previous one left.
    for (auto _ : state) w.FixedStep(0.02f);
}
BENCHMARK(BM_Step200Bodies100Triggers)->Unit(benchmark::kMicrosecond);

// The same step split by what it carries: (bodies, triggers).
void BM_StepVariant(benchmark::State& state) {
    Level level(int(state.range(0)), int(state.range(1)));
    PhysicsWorld& w = level.world();
    for (int i = 0; i < 50; ++i) w.FixedStep(0.02f);
    for (auto _ : state) w.FixedStep(0.02f);
}
// The first case is the baseline with static boxes only; the others add just bodies or just
// stationary triggers, so subtracting the baseline shows the cost of each.
BENCHMARK(BM_StepVariant)->Args({0, 0})->Args({200, 0})->Args({0, 100})->Unit(benchmark::kMicrosecond);

}  // namespace

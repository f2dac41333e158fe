// One grenade blast in a furnished room: 40 crates, four guards, two breakable walls and a
// mine around it. Timed: the explosion handler alone (effect spawn, shake, alert, player
// damage, the sphere queries and every reaction); the frame that settles it is not.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "common/Layers.h"
#include "content/Content.h"
#include "content/WeaponTemplates.h"
#include "gadgets/Grenade.h"
#include "platform/app/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Scene.h"
#include "weapons/Props.h"

namespace {

using namespace game;

struct Room {
    Room() {
        rt.log().SetMinLevel(sc::LogLevel::Error);
        content::RegisterEnemyTemplates(rt);
        content::RegisterWeaponTemplates(rt);
        content::RegisterGadgetTemplates(rt);
        rt.RegisterScene(0, "Bench", [](sc::Scene& s) { layers::Setup(s); });
        rt.LoadScene(0);
        sc::Scene& s = rt.scene();
        auto wall = [&](sc::Vec3 at, sc::Vec3 size) {
            sc::GameObject& o = s.CreateObject("Wall");
            o.layer = layers::Ground;
            o.SetTag("Wall");
            o.transform().SetPosition(at);
            o.AddComponent<sc::BoxCollider>().size = size;
        };
        wall({0, -0.5f, 0}, {12, 1, 12});
        wall({0, 1.5f, 6}, {12, 3, 0.3f});
        wall({0, 1.5f, -6}, {12, 3, 0.3f});
        wall({6, 1.5f, 0}, {0.3f, 3, 12});
        wall({-6, 1.5f, 0}, {0.3f, 3, 12});
        for (int i = 0; i < 40; ++i) {
            const float x = -4.5f + static_cast<float>(i % 10), z = -2 + static_cast<float>(i / 10) * 1.2f;
            sc::GameObject* crate = s.Instantiate("Spawnables/Crate", {x, 0, z});
            crates.push_back(crate->GetComponent<Props>());
        }
        for (float x : {-3.0f, -1.0f, 1.0f, 3.0f}) s.Instantiate("Spawnables/Enemy", {x, 0, 3.5f});
        s.Instantiate("Spawnables/BreakableWall", {1.5f, 0, -4});
        s.Instantiate("Spawnables/Window", {-1.5f, 0, -4});
        s.Instantiate("Spawnables/Mine", {0, 0.5f, 5.8f}, sc::Quat::Euler(0, 180, 0));
        for (int i = 0; i < 120; ++i) rt.Frame(1.0f / 60);  // fallen and settled
    }
    sc::Runtime rt;
    std::vector<Props*> crates;
};

void BM_GrenadeBlastInAFurnishedRoom(benchmark::State& state) {
    // A fresh room each time: the first blast kills the guards, breaks the walls and
    // switches the mine off, and those are part of the cost.
    for (auto _ : state) {
        state.PauseTiming();
        auto room = std::make_unique<Room>();
        sc::GameObject* g = room->rt.scene().Instantiate("Gadgets/Grenade", {0, 0.1f, 0});
        Grenade* grenade = g->GetComponent<Grenade>();
        state.ResumeTiming();
        grenade->ExplodeRPC();
        state.PauseTiming();
        room.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GrenadeBlastInAFurnishedRoom)->Unit(benchmark::kMicrosecond)->Iterations(30);

}  // namespace

// The gun and the props: the nine rays of a shotgun shot into a furnished room (without the
// local impact effects), and a hundred props knocked loose at once settling until frozen.
#include <benchmark/benchmark.h>

#include "common/Layers.h"
#include "content/Content.h"
#include "content/WeaponTemplates.h"
#include "platform/app/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "weapons/GunScript.h"
#include "weapons/Props.h"

namespace {

using namespace game;

// A 12 x 12 m room, its walls, and `props` crates on a grid in front of the player.
struct Room {
    explicit Room(int props) {
        rt.log().SetMinLevel(sc::LogLevel::Error);
        content::RegisterPlayerTemplate(rt);
        content::RegisterWeaponTemplates(rt);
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
        for (int i = 0; i < props; ++i) {
            const float x = -4.5f + static_cast<float>(i % 10), z = 0.5f + static_cast<float>(i / 10) * 0.5f;
            sc::GameObject* crate = s.Instantiate("Spawnables/Crate", {x, 0, z});
            crates.push_back(crate->GetComponent<Props>());
        }
        for (int i = 0; i < 150; ++i) rt.Frame(1.0f / 60);  // fallen and frozen
    }
    sc::Runtime rt;
    std::vector<Props*> crates;
};

void BM_ShotgunShotIntoAFurnishedRoom(benchmark::State& state) {
    Room room(40);
    sc::Scene& s = room.rt.scene();
    sc::GameObject& eye = s.CreateObject("Eye");
    eye.transform().SetPosition({0, 1.6f, -5});
    auto& cam = eye.AddComponent<sc::Camera>();
    sc::GameObject& o = s.CreateObject("Shotgun");
    auto& gun = o.AddComponent<GunScript>();
    gun.cam = &cam;
    gun.IsShotgun = true;
    gun.hipfire_error = 0.06f;
    gun.GunDamage = 0;       // the crates stay where they are
    gun.BulletImpact = "";   // rays and hit dispatch only: local impacts would pile up unframed
    room.rt.Frame(1.0f / 60);
    for (auto _ : state)
        for (int i = 0; i < 9; ++i) gun.Shoot();
    state.SetItemsProcessed(state.iterations() * 9);
}
BENCHMARK(BM_ShotgunShotIntoAFurnishedRoom);

void BM_HundredPropsSettle(benchmark::State& state) {
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Room room(100);
        for (Props* p : room.crates) {
            p->KnockBack();
            p->GetComponent<sc::Rigidbody>()->SetVelocity({0, 2, 0});
        }
        state.ResumeTiming();
        auto moving = [&] {
            for (Props* p : room.crates)
                if (!p->GetComponent<sc::Rigidbody>()->isKinematic) return true;
            return false;
        };
        int n = 0;
        while (moving() && n < 600) {
            room.rt.Frame(1.0f / 60);
            ++n;
        }
        frames += n;
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HundredPropsSettle)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

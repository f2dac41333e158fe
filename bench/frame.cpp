// A mission-like frame without game content: a furnished level of static boxes, some
// bodies and sensors, a touch-control rig among thousands of other components; and the
// physics step of a level that does not move at all.
#include <benchmark/benchmark.h>

#include "bench/Tails.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/TouchControls.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiBuild.h"

namespace {

using namespace sc;

// Scenery that only sits in the scene, as most props and markers do.
struct Prop : Component {
    int kind = 0;
};

// A kinematic platform moved by code a little every step.
struct Slider : Component {
    float t = 0;
    void FixedUpdate() override {
        t += 0.02f;
        transform().SetPosition({std::sin(t) * 5, 0.5f, 20});
    }
};

// `boxes` static boxes of 1-4 m under a few map roots (as maps are built), each with a
// prop beside it; a floor.
void BuildLevel(Runtime& rt, int boxes) {
    Scene& s = rt.scene();
    Random& r = rt.random();
    GameObject& floor = s.CreateObject("floor");
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {200, 1, 200};
    std::vector<Transform*> rooms;
    for (int i = 0; i < 8; ++i) {
        GameObject& room = s.CreateObject("room" + std::to_string(i));
        room.transform().SetPosition({r.Range(-60.0f, 60.0f), 0, r.Range(-60.0f, 60.0f)});
        rooms.push_back(&room.transform());
    }
    for (int i = 0; i < boxes; ++i) {
        GameObject& o = s.CreateObject("box", rooms[size_t(i) % rooms.size()]);
        const float w = r.Range(1.0f, 4.0f), h = r.Range(1.0f, 4.0f), d = r.Range(1.0f, 4.0f);
        o.transform().localPosition = {r.Range(-30.0f, 30.0f), h / 2, r.Range(-30.0f, 30.0f)};
        o.transform().localRotation = Quat::Euler(0, r.Range(0.0f, 90.0f), 0);
        o.AddComponent<BoxCollider>().size = {w, h, d};
        o.AddComponent<Prop>();
    }
}

struct Mission {
    explicit Mission(int boxes) {
        Scene& s = rt.scene();
        Random& r = rt.random();
        BuildLevel(rt, boxes);
        // Players and guards: capsules that fall and rest; each with a sensor riding on it.
        for (int i = 0; i < 12; ++i) {
            GameObject& o = s.CreateObject("body");
            o.transform().SetPosition({r.Range(-40.0f, 40.0f), r.Range(2.0f, 6.0f), r.Range(-40.0f, 40.0f)});
            o.AddComponent<CapsuleCollider>().height = 1.8f;
            auto& rb = o.AddComponent<Rigidbody>();
            rb.SetFreezeRotation(true);
            GameObject& sensor = s.CreateObject("sensor", &o.transform());
            sensor.transform().localPosition = {0, -0.9f, 0};
            auto& b = sensor.AddComponent<BoxCollider>();
            b.size = {0.4f, 0.3f, 0.4f};
            b.isTrigger = true;
        }
        for (int i = 0; i < 2; ++i) {
            GameObject& o = s.CreateObject("platform");
            o.AddComponent<BoxCollider>().size = {3, 0.5f, 3};
            o.AddComponent<Rigidbody>().isKinematic = true;
            o.AddComponent<Slider>().t = float(i);
        }
        // Zones of the map.
        for (int i = 0; i < 30; ++i) {
            GameObject& o = s.CreateObject("zone");
            o.transform().SetPosition({r.Range(-60.0f, 60.0f), 1, r.Range(-60.0f, 60.0f)});
            auto& b = o.AddComponent<BoxCollider>();
            b.size = {4, 2, 4};
            b.isTrigger = true;
        }
        // The touch rig: three dozen controls on an overlay canvas.
        TouchControlsSource::Of(Input::Of(rt), rt);
        GameObject& canvas = CreateCanvas(s, "Canvas", {1920, 1080}, 0.5f);
        RectTransform& root = CreateElement(s, "TouchControls", canvas.transform(), {0, 0}, {1920, 1080});
        root.gameObject().AddComponent<TouchControlsRoot>();
        for (int i = 0; i < 36; ++i) {
            RectTransform& m = CreateElement(s, "Initial", root.transform(), {float(i % 9) * 200 - 800, float(i / 9) * 200 - 300});
            m.gameObject().AddComponent<InitialPositionMarker>();
            RectTransform& c = CreateElement(s, "Control", m.transform(), {0, 0}, {150, 150});
            if (i % 3 == 0)
                c.gameObject().AddComponent<TouchStick>();
            else
                c.gameObject().AddComponent<TouchButton>().button = "Fire" + std::to_string(i);
        }
        rt.Run(100, 0.02f);  // everything started, the bodies landed
    }
    Runtime rt;
};

// One frame of the runtime (one physics step) of a mission-like scene of `boxes` boxes.
void BM_MissionFrame(benchmark::State& state) {
    Mission m(int(state.range(0)));
    bench::TimeFrames(state, [&] { m.rt.Frame(0.02f); });
    state.counters["components"] = double(m.rt.scene().componentCount());
}
BENCHMARK(BM_MissionFrame)->Arg(3000)->Unit(benchmark::kMicrosecond);

// The physics step of a level of static boxes only: nothing moves.
void BM_StaticSceneStep(benchmark::State& state) {
    Runtime rt;
    BuildLevel(rt, int(state.range(0)));
    PhysicsWorld& w = rt.scene().system<PhysicsWorld>();
    w.SyncTransforms();
    for (int i = 0; i < 5; ++i) w.FixedStep(0.02f);
    bench::TimeFrames(state, [&] { w.FixedStep(0.02f); });
}
BENCHMARK(BM_StaticSceneStep)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

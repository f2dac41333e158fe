/*
 * Checks that a simulation depends only on its own scene and seed. A Pile owns a whole Runtime,
 * fills its scene from that runtime's random generator and flattens the end state into floats,
 * which the tests compare bit for bit. Other tests step two worlds in turn, or load one scene
 * twice, to show that nothing leaks between them. Compared runs need the same frame time and
 * count.
 */
#include <cstring>
#include <memory>

#include "PhysicsFixture.h"

namespace sc::test {
namespace {

// A pile of bodies of every shape dropped onto a floor with a trigger, built from the
// device's random generator; returns every pose and velocity, and the notice count.
struct Pile {
    // Static, because it runs in the constructor's initializer list, before runtime exists.
    static RuntimeSettings Seeded(uint64_t seed) {
        RuntimeSettings s;
        s.seed = seed;
        return s;
    }
    // Without the floor only its collider is left out; the random draws stay the same, so the
    // bodies start in the same poses.
    explicit Pile(uint64_t seed, bool withFloor = true) : runtime(Seeded(seed)) {
        Scene& s = runtime.scene();
        GameObject& floor = s.CreateObject("floor");
        floor.transform().SetPosition({0, -0.5f, 0});
        if (withFloor) floor.AddComponent<BoxCollider>().size = {20, 1, 20};
        GameObject& zone = s.CreateObject("zone");
        zone.transform().SetPosition({0, 1, 0});
        zone.AddComponent<BoxCollider>().size = {4, 2, 4};
        zone.GetComponent<BoxCollider>()->isTrigger = true;
        recorder = &zone.AddComponent<Recorder>();
        Random& r = runtime.random();
        for (int i = 0; i < 40; ++i) {
            std::string name = "b";  // (not "b" + …: GCC 12 -O3 warns falsely about it)
            name += std::to_string(i);
            GameObject& o = s.CreateObject(name);
            const float x = r.Range(-3.0f, 3.0f);
            const float y = r.Range(1.0f, 10.0f);
            const float z = r.Range(-3.0f, 3.0f);
            o.transform().SetPosition({x, y, z});
            o.transform().SetRotation(Quat::Euler(r.Range(0.0f, 360.0f), r.Range(0.0f, 360.0f), 0));
            switch (i % 3) {
                case 0: o.AddComponent<BoxCollider>().size = {0.6f, 0.4f, 0.8f}; break;
                case 1: o.AddComponent<SphereCollider>().radius = 0.3f; break;
                case 2: o.AddComponent<CapsuleCollider>().height = 1.2f; break;
            }
            bodies.push_back(&o.AddComponent<Rigidbody>());
        }
    }
    std::vector<float> Run(int frames) {
        runtime.Run(frames, 0.02f);
        return State();
    }
    std::vector<float> State() const {
        std::vector<float> out;
        for (Rigidbody* b : bodies) {
            Vec3 p = b->position(), v = b->velocity();
            Quat q = b->rotation();
            // Ten floats per body in creation order, then the notice count: 40 * 10 + 1 = 401. The
            // count goes last so that back() finds it.
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z});
        }
        out.push_back(static_cast<float>(recorder->events.size()));
        return out;
    }
    Runtime runtime;
    std::vector<Rigidbody*> bodies;
    Recorder* recorder = nullptr;
};

// Compares bytes, not values: 0.0 and -0.0 differ here, though == calls them equal. The size check
// comes first so that memcmp stays inside both lists.
bool BitEqual(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(PhysicsDeterminism, TwoRunsOfOneSceneGiveBitIdenticalResults) {
    std::vector<float> first = Pile(7).Run(200);
    std::vector<float> second = Pile(7).Run(200);
    EXPECT_TRUE(BitEqual(first, second));
    EXPECT_GT(first.back(), 0) << "the trigger saw bodies";
    EXPECT_FALSE(BitEqual(first, Pile(8).Run(200))) << "a different seed is a different pile";
}

TEST(PhysicsDeterminism, TwoWorldsInOneProcessDoNotInteract) {
    // Run(150) here is matched against 150 single Frame calls below, so both ways of stepping must
    // give the same bits.
    std::vector<float> alone = Pile(7).Run(150);

    // Two devices stepped alternately, one of them without a floor: the same bodies at the
    // same coordinates, but each world sees only its own.
    auto a = std::make_unique<Pile>(7);
    auto b = std::make_unique<Pile>(7, false);
    for (int i = 0; i < 150; ++i) {
        a->runtime.Frame(0.02f);
        b->runtime.Frame(0.02f);
    }
    EXPECT_TRUE(BitEqual(a->State(), alone));
    for (Rigidbody* rb : b->bodies) EXPECT_LT(rb->position().y, -10) << "no floor in this world";
    for (Rigidbody* rb : a->bodies) EXPECT_GT(rb->position().y, -0.1f);
    EXPECT_NE(&a->runtime.scene().system<PhysicsWorld>(), &b->runtime.scene().system<PhysicsWorld>());
}

TEST(PhysicsDeterminism, SceneReloadStartsAFreshWorld) {
    Runtime rt;
    int built = 0;
    rt.RegisterScene(1, "Drop", [&](Scene& s) {
        ++built;
        GameObject& o = s.CreateObject("ball");
        o.transform().SetPosition({0, 10, 0});
        o.AddComponent<SphereCollider>();
        o.AddComponent<Rigidbody>();
    });
    rt.LoadScene(1);
    rt.Run(30, 0.02f);
    // The height is copied before the reload replaces the ball.
    const float y1 = rt.scene().Find("ball")->transform().position().y;
    rt.LoadScene(1);
    rt.Run(30, 0.02f);
    EXPECT_EQ(built, 2);
    EXPECT_EQ(rt.scene().system<PhysicsWorld>().bodyCount(), 1);
    // The ball is in free fall, so speed left over from the first load would change this height;
    // hence exact equality.
    EXPECT_EQ(rt.scene().Find("ball")->transform().position().y, y1);
}

}  // namespace
}  // namespace sc::test

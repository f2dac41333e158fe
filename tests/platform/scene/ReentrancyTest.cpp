// Handlers that change the scene while the runtime is walking it: what they touch stays
// valid, and every lifecycle promise still holds. Run under the sanitizers.
#include <gtest/gtest.h>

#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"

using namespace sc;

namespace {

// Ping is registered by name so that ScheduleCall can find it.
class Target : public Component {
    SC_COMPONENT(Target)
public:
    int pings = 0;
    void Ping() { ++pings; }
    static void Reflect(TypeBuilder<Target>& t) { t.method("Ping", &Target::Ping); }
};

struct ReentrancyFixture : ::testing::Test {
    Runtime rt;
    Scene& scene() { return rt.scene(); }
};

}  // namespace

TEST_F(ReentrancyFixture, ACallScheduledOnADyingComponentIsNeverRun) {
    struct Scheduler : Component {
        Target* target = nullptr;
        // The raw pointer is still usable here because the target is not freed until the OnDestroy
        // calls of the subtree are over.
        void OnDestroy() override { target->ScheduleCall("Ping", 0); }
    };
    GameObject& root = scene().CreateObject("root");
    Target& target = root.AddComponent<Target>();
    GameObject& child = scene().CreateObject("child", &root.transform());
    child.AddComponent<Scheduler>().target = &target;  // its OnDestroy runs after the target's
    scene().Destroy(root);
    rt.Run(3);
    // Zero pending calls shows that the late request was refused or dropped, not left waiting for
    // a freed component.
    EXPECT_EQ(scene().scheduler().pendingCalls(), 0u);
}

TEST_F(ReentrancyFixture, ARoutineStoppedByARoutineItStartedIsDestroyedOnlyOnceItSuspends) {
    struct Other : Component {
        Component* victim = nullptr;
        // StartRoutine runs a routine at once up to its first co_await, so the stop happens inside
        // the caller's StartRoutine call.
        Routine StopVictim() {
            victim->StopAllRoutines();
            co_await NextFrame{};
        }
    };
    struct Starter : Component {
        Other* other = nullptr;
        int after = 0;
        // The routine is stopped while it is still running, so its frame must last until the next
        // co_await. The first increment therefore happens and the second does not, leaving after
        // at 1.
        Routine Run() {
            other->StartRoutine(other->StopVictim());  // stops this very routine
            ++after;                                     // still on its own stack: must be safe
            co_await NextFrame{};
            ++after;  // never reached
        }
    };
    auto& starter = scene().CreateObject("a").AddComponent<Starter>();
    auto& other = scene().CreateObject("b").AddComponent<Other>();
    starter.other = &other;
    other.victim = &starter;
    starter.StartRoutine(starter.Run());
    rt.Run(3);
    EXPECT_EQ(starter.after, 1);
}

TEST_F(ReentrancyFixture, ActivationHandlersMayAddChildrenToTheObjectBeingActivated) {
    struct Grower : Component {
        void OnEnable() override {
            // The parent is the object being activated, so each new object joins the list of
            // children the runtime is walking.
            for (int i = 0; i < 8; ++i) scene().CreateObject("grown", transform().parent());
        }
    };
    GameObject& root = scene().CreateObject("root");
    root.SetActive(false);
    scene().CreateObject("c1", &root.transform()).AddComponent<Grower>();
    // c2 comes after the growing child, so the walk has to carry on correctly once the list has
    // changed.
    scene().CreateObject("c2", &root.transform()).AddComponent<Target>();
    root.SetActive(true);
    // Two original children plus the eight grown ones make 10.
    EXPECT_EQ(root.transform().childCount(), 10);
}

TEST_F(ReentrancyFixture, ChildrenMadeWhileAnObjectDiesDieWithIt) {
    struct Mourner : Component {
        // Runs during the parent's destruction, after the subtree was marked, so the new child was
        // not part of that marking and has to be picked up separately.
        void OnDisable() override { scene().CreateObject("orphan", &transform()); }
    };
    GameObject& parent = scene().CreateObject("parent");
    parent.AddComponent<Mourner>();
    scene().Destroy(parent);
    rt.Run(2);
    EXPECT_EQ(scene().Find("orphan"), nullptr);
    EXPECT_EQ(scene().objectCount(), 0u);
}

TEST_F(ReentrancyFixture, AnObjectMarkedForDestructionGoesEvenIfMovedOut) {
    GameObject& parent = scene().CreateObject("parent");
    GameObject& child = scene().CreateObject("child", &parent.transform());
    ObjectId id = child.id();
    scene().Destroy(parent);
    // Destroy has already marked the child along with its parent, so moving it to the top level
    // does not save it.
    child.transform().SetParent(nullptr);
    rt.Run(1);
    EXPECT_EQ(scene().Get(id), nullptr);
    EXPECT_EQ(scene().objectCount(), 0u);
}

TEST_F(ReentrancyFixture, ARoutineDoesNotResumeAfterItsObjectWasDestroyedThatFrame) {
    struct Doomed : Component {
        int* steps = nullptr;  // outlives the component
        Routine Tick() {
            for (;;) {
                ++*steps;
                co_await NextFrame{};
            }
        }
        void Update() override {
            // In the first frame Update sees 1 step and does nothing; in the second it sees 2 and
            // destroys the object just before the routine pass.
            if (*steps == 2) Destroy(gameObject());
        }
    };
    int steps = 0;
    auto& d = scene().CreateObject("d").AddComponent<Doomed>();
    d.steps = &steps;
    // Starting the routine takes the first step at once; the routine pass of the next frame takes
    // the second.
    d.StartRoutine(d.Tick());
    rt.Run(1);  // 2 steps after this frame's routine pass
    ASSERT_EQ(steps, 2);
    rt.Frame(1.0f / 60.0f);  // Update destroys; the routine pass must skip it
    EXPECT_EQ(steps, 2);
}

TEST_F(ReentrancyFixture, AnAwakeThatInstantiatesFinishesBeforeItsOwnOnEnable) {
    struct Spawner : Component {
        bool ready = false;
        bool enabledBeforeReady = false;
        void Awake() override {
            // Instantiate activates its own new object while the outer batch is still being worked
            // through. It must not go on to enable the waiting spawner, whose Awake has not
            // returned yet.
            scene().Instantiate("Thing");
            ready = true;
        }
        // The |= keeps a bad result once seen, so a later, correctly timed OnEnable could not hide
        // an early one.
        void OnEnable() override { enabledBeforeReady |= !ready; }
    };
    rt.templates().Register("Thing", [](Scene& s) -> GameObject& {
        GameObject& o = s.CreateObject("thing");
        o.AddComponent<Target>();
        return o;
    });
    Spawner* spawner;
    {
        // The batch leaves both spawner and mate waiting for activation, so the nested Instantiate
        // runs while other components are still queued.
        auto batch = scene().BeginBatch();
        spawner = &scene().CreateObject("spawner").AddComponent<Spawner>();
        scene().CreateObject("mate").AddComponent<Target>();
    }
    EXPECT_TRUE(spawner->ready);
    EXPECT_FALSE(spawner->enabledBeforeReady);
    EXPECT_NE(scene().Find("thing"), nullptr);
}

/*
 * Runs the scheduler through a small Clock component: named calls, delayed or repeating, and
 * coroutine routines. Calls are scheduled by method name and found through the table that
 * Clock::Reflect fills, then run as the Runtime steps frames of 1/60 s. Delays and waits count
 * game time, so timeScale stretches them. The tests read the outcome from counters and lists on
 * Clock, from the scheduler's own pending and running counts, and from captured log lines. A frame
 * has to be run before a due call can show its effect.
 */
#include <gtest/gtest.h>

#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"

using namespace sc;

namespace {

class Clock : public Component {
    SC_COMPONENT(Clock)
public:
    std::vector<std::string> calls;
    // Only Ring adds a time here while Hit adds to calls alone, so at[i] pairs with calls[i] only
    // as long as Hit has not run.
    std::vector<double> at;
    int ticks = 0;
    void Ring() { calls.push_back("Ring"); at.push_back(runtime().time().time()); }
    void Tick() { ++ticks; }
    // int(damage) cuts the fraction off, so a damage of 2.5 from "host" is stored as "host:2".
    void Hit(float damage, std::string who) { calls.push_back(who + ":" + std::to_string(int(damage))); }
    void StopEverything() { CancelAllScheduledCalls(); }
    static void Reflect(TypeBuilder<Clock>& t) {
        // Scheduling and CallMethod find methods by these strings, so a method left out of the
        // table can't be reached by name. Hit goes in through rpc, which is what sets its remote
        // flag; the ones added with method leave it false.
        t.method("Ring", &Clock::Ring).method("Tick", &Clock::Tick).rpc("Hit", &Clock::Hit)
         .method("StopEverything", &Clock::StopEverything)
         .field("ticks", &Clock::ticks);
    }

    int routineSteps = 0;
    // The step is counted before the wait, so starting the routine already gives 1. The loop has
    // no exit of its own: it ends only when the routine is stopped.
    Routine Blink(float every) {
        for (;;) {
            ++routineSteps;
            co_await WaitSeconds{every};
        }
    }
    // Stops itself while its own body is running. The code still runs on to the next co_await,
    // where it suspends and is not resumed, so the count ends at 2.
    Routine OnceThenStopSelf() {
        ++routineSteps;
        co_await NextFrame{};
        ++routineSteps;
        StopAllRoutines();
        co_await NextFrame{};
        ++routineSteps;  // never reached
    }
};

struct SchedFixture : ::testing::Test {
    Runtime rt;
    // Built from rt, so rt has to stay declared above it: members are initialised in the order of
    // their declaration.
    Clock& clock = rt.scene().CreateObject("clock").AddComponent<Clock>();
    void Frames(int n) { rt.Run(n, 1.0f / 60.0f); }
};

}  // namespace

TEST_F(SchedFixture, ScheduledCallsRunInScaledTime) {
    rt.time().timeScale = 0.3f;
    clock.ScheduleCall("Ring", 1.0f);  // 1 s of game time = 200 real frames at 0.3
    // 199 frames of 1/60 s at scale 0.3 make 0.995 s, just short of the delay.
    Frames(199);
    EXPECT_TRUE(clock.calls.empty());
    EXPECT_TRUE(clock.IsCallScheduled("Ring"));
    // Frame 200 brings the sum to 1 s on paper. The extra frame covers a sum of floats that lands
    // slightly below it.
    Frames(2);
    ASSERT_EQ(clock.calls.size(), 1u);
    EXPECT_GE(clock.at[0], 1.0);
    EXPECT_FALSE(clock.IsCallScheduled("Ring"));
}

TEST_F(SchedFixture, ACallScheduledDuringAFrameRunsInALaterFrameCountingFromThisOne) {
    struct Caller : Component {
        Clock* clock = nullptr;
        float delay = 0;
        // Holds the frame of the call and also serves as the "already done" flag, with 0 meaning
        // not yet. That needs a frame count above 0, which the 30 frames run beforehand ensure.
        uint64_t scheduledIn = 0;
        void Update() override {
            if (scheduledIn) return;
            scheduledIn = runtime().time().frameCount();
            clock->ScheduleCall("Ring", delay);
        }
    };
    for (float delay : {0.0f, 0.5f}) {
        Runtime rt2;
        auto& c = rt2.scene().CreateObject("clock").AddComponent<Clock>();
        rt2.Run(30);  // time has moved on before the call is made
        auto& caller = rt2.scene().CreateObject("caller").AddComponent<Caller>();
        caller.clock = &c;
        caller.delay = delay;
        rt2.Run(1);
        ASSERT_NE(caller.scheduledIn, 0u);
        EXPECT_TRUE(c.calls.empty()) << "never in the frame that scheduled it";
        // Turning a frame count into seconds this way holds only while frames last 1/60 s and
        // timeScale is 1.
        const double scheduledAt = static_cast<double>(caller.scheduledIn) / 60.0;  // that frame's time
        while (c.calls.empty() && rt2.time().frameCount() < 200) rt2.Frame(1.0f / 60.0f);
        ASSERT_EQ(c.calls.size(), 1u);
        EXPECT_GE(c.at[0], scheduledAt + delay - 1e-6);
        // For a delay of 0 the next frame is 1/60 s later and passes, while the one after it, at
        // 2/60 s, would fail.
        EXPECT_LT(c.at[0], scheduledAt + delay + 1.5 / 60.0) << "not a frame late either";
    }
}

TEST_F(SchedFixture, RepeatingCallsAndCancellationByNameOrAll) {
    clock.ScheduleCallRepeating("Tick", 0.0f, 0.1f);
    clock.ScheduleCall("Ring", 0.5f);
    Frames(60);  // 1 s: ticks at 0, 0.1, ..., 0.9 (and maybe 1.0)
    // Whether the tick due at 1.0 falls inside the 60 frames depends on float rounding, so both
    // counts are accepted.
    EXPECT_GE(clock.ticks, 10);
    EXPECT_LE(clock.ticks, 11);
    EXPECT_EQ(clock.calls.size(), 1u);

    clock.ScheduleCall("Ring", 0.2f);
    clock.CancelScheduledCall("Ring");
    int ticks = clock.ticks;
    // 30 frames are 0.5 s, well past the 0.2 s at which the cancelled call would have come due.
    Frames(30);
    EXPECT_EQ(clock.calls.size(), 1u);  // the cancelled Ring never ran
    EXPECT_GT(clock.ticks, ticks);      // the other name kept going

    // The cancelling is done by a scheduled call, so the list of pending calls changes while the
    // scheduler is working through it.
    clock.ScheduleCall("StopEverything", 0.0f);
    Frames(1);
    // Read again after that frame, because Tick may still have run in it before StopEverything
    // did.
    ticks = clock.ticks;
    Frames(30);
    EXPECT_EQ(clock.ticks, ticks);
    EXPECT_EQ(rt.scene().scheduler().pendingCalls(), 0u);
}

TEST_F(SchedFixture, CallsOfADestroyedComponentNeverRun) {
    clock.ScheduleCall("Ring", 0.1f);
    rt.scene().Destroy(clock.gameObject());
    Frames(1);
    // Ring would be due after about 6 frames, yet nothing is pending after one: the entry goes
    // with its component, not when its time comes. The scheduler is asked because clock belongs to
    // the destroyed object.
    EXPECT_EQ(rt.scene().scheduler().pendingCalls(), 0u);
}

TEST_F(SchedFixture, UnknownNamesAndWrongArgumentsAreLoggedAndSkipped) {
    rt.log().StartCapture();
    clock.ScheduleCall("NoSuchMethod", 0);
    Frames(1);
    EXPECT_TRUE(rt.log().Contains("NoSuchMethod", LogLevel::Warning));
    EXPECT_FALSE(clock.CallMethod("Hit", {1}));  // wants (float, string)
    EXPECT_TRUE(clock.CallMethod("Hit", {2.5f, std::string("host")}));
    EXPECT_EQ(clock.calls, (std::vector<std::string>{"host:2"}));
    const MethodInfo* hit = clock.type().FindMethod("Hit");
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->remote);
    EXPECT_FALSE(clock.type().FindMethod("Tick")->remote);
}

TEST_F(SchedFixture, NamesAreCheckedWhenScheduledNotWhenDue) {
    struct Case { const char* name; bool repeating; const char* line; };
    const Case cases[] = {
        {"Rnig", false, "ScheduleCall: Clock on 'clock' has no method 'Rnig' in its method table; not scheduled"},
        {"Hit", true, "ScheduleCallRepeating: Clock on 'clock' method 'Hit' takes arguments; not scheduled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt.log().StartCapture();
        if (c.repeating) clock.ScheduleCallRepeating(c.name, 1, 1);
        else clock.ScheduleCall(c.name, 5);
        // No frame is run in this test, so the warning can only come from the scheduling call
        // itself.
        EXPECT_TRUE(rt.log().Contains(c.line, LogLevel::Warning));
        EXPECT_FALSE(clock.IsCallScheduled(c.name));
    }
    EXPECT_EQ(rt.scene().scheduler().pendingCalls(), 0u);
}

TEST_F(SchedFixture, FieldsReadAndWriteAsText) {
    const FieldInfo* f = clock.type().FindField("ticks");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type, "int");
    EXPECT_TRUE(f->set(clock, "12"));
    EXPECT_EQ(clock.ticks, 12);
    EXPECT_FALSE(f->set(clock, "12abc"));
    // Larger than a 32-bit int can hold (2147483647), so it is refused and not wrapped or clamped.
    // The field still reads 12 afterwards.
    EXPECT_FALSE(f->set(clock, "99999999999"));
    EXPECT_EQ(f->get(clock), "12");
}

TEST_F(SchedFixture, RoutinesWaitInScaledTimeAndStopOnDeactivation) {
    rt.time().timeScale = 0.5f;
    clock.StartRoutine(clock.Blink(0.25f));
    EXPECT_EQ(clock.routineSteps, 1);  // runs at once up to its first wait
    Frames(60);                        // 0.5 s of game time: two more steps
    EXPECT_EQ(clock.routineSteps, 3);
    clock.gameObject().SetActive(false);
    // Checked without running a frame: the routine is already gone when SetActive returns.
    EXPECT_EQ(rt.scene().scheduler().runningRoutines(), 0u);
    clock.gameObject().SetActive(true);
    // 120 frames at half speed are 1 s of game time, enough for four more steps if the routine
    // were still alive.
    Frames(120);
    EXPECT_EQ(clock.routineSteps, 3);  // reactivation does not resume it
}

TEST_F(SchedFixture, ARoutineCanStopItselfAndStopAllIsClean) {
    clock.StartRoutine(clock.OnceThenStopSelf());
    Frames(5);
    EXPECT_EQ(clock.routineSteps, 2);
    EXPECT_EQ(rt.scene().scheduler().runningRoutines(), 0u);

    clock.StartRoutine(clock.Blink(0.1f));
    clock.StartRoutine(clock.Blink(0.1f));
    clock.StopAllRoutines();
    // Taken after the stop because both routines counted a step as they started, raising the count
    // from 2 to 4.
    int steps = clock.routineSteps;
    Frames(30);
    EXPECT_EQ(clock.routineSteps, steps);
}

TEST_F(SchedFixture, RoutinesOfInactiveObjectsDoNotStart) {
    clock.gameObject().SetActive(false);
    rt.log().StartCapture();
    clock.StartRoutine(clock.Blink(0.1f));
    // Calling Blink only makes the Routine. Its body counts a step as soon as it is started, so 0
    // shows that it was not.
    EXPECT_EQ(clock.routineSteps, 0);
    EXPECT_TRUE(rt.log().Contains("routine not started", LogLevel::Warning));
}

/*
 * Drives the animator state machine by hand, with no scene or frame loop, so each test decides
 * exactly how much time passes. The fixture loads the gun controller and captures the log; a test
 * then plays or fades a state or sets parameters, calls Advance, and reads the outcome by layer
 * index. Expected times are worked out from the state lengths in the controller, so changing a
 * length, default or order there shifts many assertions. Tests that need other timing build a
 * small controller and set it over the first.
 */
#include "platform/anim/AnimatorMachine.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Log.h"

namespace sc {
namespace {

using P = AnimatorParameterType;
using M = AnimatorConditionMode;

// A gun-like rig: a looping idle, a short non-looping shot that returns to idle, a reload
// that cross-fades back, a walk reached through a bool, and a HUD layer on top.
std::shared_ptr<AnimatorController> GunController() {
    auto c = std::make_shared<AnimatorController>("Gun");
    // Order and defaults matter: the parameter test reads these by index, and an Ammo of 3 keeps
    // the Equals 0 transition from leaving Idle until a test sets it to 0.
    c->AddParameter("Walk", P::Bool)
        .AddParameter("Sights", P::Float)
        .AddParameter("Ammo", P::Int, 3)
        .AddParameter("Flash", P::Trigger)
        .AddParameter("HudFlash", P::Trigger);
    auto& base = c->AddLayer("Base");
    // Idle has to come first, since a layer starts in the first state added to it.
    base.AddState({.name = "Idle", .length = 2.0f, .loop = true})
        .AddState({.name = "fire", .length = 0.5f, .next = "Idle"})
        .AddState({.name = "reload", .length = 1.0f, .next = "Idle", .nextFade = 0.25f})
        .AddState({.name = "Walk", .length = 1.0f, .loop = true})
        .AddState({.name = "Flashed", .length = 1.0f, .next = "Idle"})
        .AddState({.name = "Empty", .length = 1.0f, .loop = true})
        .AddState({.name = "Aim", .length = 1.0f, .loop = true});
    // The "*" source makes Flash leave whichever base state is playing, while the other
    // transitions apply only from the state they name.
    base.AddTransition({.from = "Idle", .to = "Walk", .conditions = {{"Walk", M::If}}})
        .AddTransition({.from = "Walk", .to = "Idle", .conditions = {{"Walk", M::IfNot}}})
        .AddTransition({.from = "*", .to = "Flashed", .conditions = {{"Flash", M::If}}})
        .AddTransition({.from = "Idle", .to = "Empty", .conditions = {{"Ammo", M::Equals, 0}}});
    // The HUD layer has an Idle of its own, so tests can tell a lookup by layer from a lookup by
    // name alone.
    auto& hud = c->AddLayer("Hud", 0.5f);
    hud.AddState({.name = "Clear", .length = 1.0f, .loop = true})
        .AddState({.name = "Hitmarker", .length = 0.2f, .next = "Clear"})
        .AddState({.name = "Idle", .length = 1.0f, .loop = true});
    hud.AddTransition({.from = "Clear", .to = "Hitmarker", .conditions = {{"HudFlash", M::If}}});
    return c;
}

// Fixture holding a machine with the gun controller loaded. The log is declared before the machine
// because the machine is built with its address, and members are constructed in declaration order
// and destroyed in reverse.
struct Machine : ::testing::Test {
    Log log;
    AnimatorMachine m{&log};
    void SetUp() override {
        // The sink discards what it is given; Warnings searches the captured copies, so capture
        // starts before the controller is set.
        log.SetSink([](LogLevel, std::string_view) {});
        log.StartCapture();
        m.SetController(GunController());
    }
    // Advances in frames of dt until the time is covered, rounding up to whole frames. The small
    // tolerance absorbs float error in the sum: Run(0.2f) is 12 frames of 1/60 s, and without it a
    // sum a hair under 0.2 would add a thirteenth.
    void Run(float seconds, float dt = 1.0f / 60.0f) {
        for (float t = 0; t < seconds - 1e-6f; t += dt) m.Advance(dt);
    }
    // Returns a count rather than a yes or no, so tests can require that a repeated mistake is
    // logged exactly once.
    int Warnings(const std::string& needle) const {
        int n = 0;
        for (auto& e : log.captured())
            if (e.level >= LogLevel::Warning && e.text.find(needle) != std::string::npos) ++n;
        return n;
    }
};

TEST_F(Machine, EveryLayerStartsInItsFirstStateWithItsDefaultWeight) {
    EXPECT_TRUE(m.IsInState(0, "Idle"));
    EXPECT_TRUE(m.IsInState(1, "Clear"));
    EXPECT_FLOAT_EQ(m.normalizedTime(0), 0.0f);
    // The base layer was added without a weight and reads 1; the HUD's 0.5 is the second argument
    // of its AddLayer call.
    EXPECT_FLOAT_EQ(m.GetLayerWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(m.GetLayerWeight(1), 0.5f);
    EXPECT_EQ(m.GetLayerIndex("Hud"), 1);
    EXPECT_EQ(m.GetLayerName(1), "Hud");
}

TEST_F(Machine, PlayStartsAtOnePercentOnLayerZeroByDefault) {
    m.Play("fire");
    EXPECT_TRUE(m.IsInState(0, "fire"));
    EXPECT_EQ(m.currentStateName(0), "fire");
    // Without a start time Play begins at 0.01 of the state, here 0.005 s into the 0.5 s shot.
    // Tests that need a start at exactly 0 pass it explicitly.
    EXPECT_NEAR(m.normalizedTime(0), 0.01f, 1e-6f);
    EXPECT_TRUE(m.IsInState(1, "Clear")) << "other layers are untouched";

    m.Play("Idle", 1, 0.5f);
    EXPECT_TRUE(m.IsInState(1, "Idle")) << "the same name on another layer is that layer's state";
    EXPECT_NEAR(m.normalizedTime(1), 0.5f, 1e-6f);
    EXPECT_TRUE(m.IsInState(0, "fire"));
}

TEST_F(Machine, NonLoopingStateHandsOverToItsNextStateWhenItsLengthHasPassed) {
    m.Play("fire");  // starts 0.005 s in; 0.495 s remain
    m.Advance(0.49f);
    EXPECT_TRUE(m.IsInState(0, "fire"));
    // 0.005 s plus 0.49 s is 0.495 s, and over the length of 0.5 s that makes 0.99.
    EXPECT_NEAR(m.normalizedTime(0), 0.99f, 1e-5f);
    m.Advance(0.01f);
    EXPECT_TRUE(m.IsInState(0, "Idle"));
    // The 0.005 s past the shot's end carry into the idle (length 2).
    EXPECT_NEAR(m.normalizedTime(0), 0.005f / 2.0f, 1e-5f);
}

TEST_F(Machine, LoopingAndEndlessStatesStay) {
    m.Advance(5.0f);
    EXPECT_TRUE(m.IsInState(0, "Idle"));
    // 5 s over a length of 2 s is 2.5, two full passes and half of a third, so the value is not
    // wrapped back into 0 to 1.
    EXPECT_NEAR(m.normalizedTime(0), 2.5f, 1e-5f) << "normalised time counts passes";

    // A non-looping state without a next state stays at its end, time still counting.
    auto c = std::make_shared<AnimatorController>("Door");
    c->AddLayer("Base").AddState({.name = "Open", .length = 1.0f});
    // Setting another controller starts the machine over in its first state at time 0; the 5 s
    // already run do not show up in the 3.0 below.
    m.SetController(c);
    m.Advance(3.0f);
    EXPECT_TRUE(m.IsInState(0, "Open"));
    EXPECT_NEAR(m.normalizedTime(0), 3.0f, 1e-5f);
}

TEST_F(Machine, HandOversChainWithinOneStepAndACycleOfTinyStatesEnds) {
    auto c = std::make_shared<AnimatorController>("Chain");
    auto& base = c->AddLayer("Base");
    base.AddState({.name = "A", .length = 0.1f, .next = "B"})
        .AddState({.name = "B", .length = 0.1f, .next = "C"})
        .AddState({.name = "C", .length = 1.0f, .loop = true})
        .AddState({.name = "X", .length = 0.001f, .next = "Y"})
        .AddState({.name = "Y", .length = 0.001f, .next = "X"});
    m.SetController(c);
    // A and B use up 0.1 s each, and the remaining 0.05 s run in C, all within one call.
    m.Advance(0.25f);
    EXPECT_TRUE(m.IsInState(0, "C"));
    EXPECT_NEAR(m.normalizedTime(0), 0.05f, 1e-4f);

    // X and Y last a millisecond each, so following 100 s to the end would take about 100,000
    // hand-overs in one step. Either state is accepted because the test fixes only that Advance
    // returns inside the cycle.
    m.Play("X", 0, 0);
    m.Advance(100.0f);  // must return; lands somewhere in the cycle
    EXPECT_TRUE(m.IsInState(0, "X") || m.IsInState(0, "Y"));
}

TEST_F(Machine, HandOverWithAFadeCrossFadesIntoTheNextState) {
    // Starting at 0 instead of the default 0.01 makes the 1 s step land on the end of reload, so
    // the fade has only just begun when it is checked.
    m.Play("reload", 0, 0);
    m.Advance(1.0f);
    EXPECT_TRUE(m.IsInState(0, "reload")) << "the source stays current during the fade";
    EXPECT_TRUE(m.IsInTransition(0));
    EXPECT_TRUE(m.GetNextAnimatorStateInfo(0).IsName("Idle"));
    m.Advance(0.25f);
    EXPECT_TRUE(m.IsInState(0, "Idle"));
    EXPECT_FALSE(m.IsInTransition(0));
}

TEST_F(Machine, CrossFadeTakesAFractionOfTheCurrentStateAndKeepsTheSourceCurrentMeanwhile) {
    // Idle is 2 s long: a 0.25 fade lasts 0.5 s.
    m.CrossFade("reload", 0.25f);
    EXPECT_TRUE(m.IsInState(0, "Idle"));
    EXPECT_TRUE(m.IsInTransition(0));
    AnimatorStateInfo next = m.GetNextAnimatorStateInfo(0);
    EXPECT_TRUE(next.IsName("reload"));
    EXPECT_FLOAT_EQ(next.normalizedTime, 0.0f);

    m.Advance(0.4f);
    EXPECT_TRUE(m.IsInState(0, "Idle"));
    // reload is 1 s long, so 0.4 s of fading is also 0.4 of its length.
    EXPECT_NEAR(m.GetNextAnimatorStateInfo(0).normalizedTime, 0.4f, 1e-5f) << "the target runs during the fade";
    m.Advance(0.1f);
    EXPECT_TRUE(m.IsInState(0, "reload"));
    EXPECT_FALSE(m.IsInTransition(0));
    // With no fade running there is no next state, and the query reports that through an info that
    // is not valid.
    EXPECT_FALSE(m.GetNextAnimatorStateInfo(0).valid());
    // The target keeps the time it gathered during the fade: 0.4 s plus 0.1 s of a 1 s state.
    EXPECT_NEAR(m.normalizedTime(0), 0.5f, 1e-5f);
}

TEST_F(Machine, CrossFadeInFixedTimeUsesSecondsForDurationAndOffset) {
    // The arguments after the name are 0.3 s of fade, layer 0 and a 0.2 s offset. Read as a
    // fraction of the 2 s Idle, the fade would take 0.6 s and still be running after the 0.31 s
    // advanced below.
    m.CrossFadeInFixedTime("Aim", 0.3f, 0, 0.2f);
    EXPECT_NEAR(m.GetNextAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-6f);
    m.Advance(0.29f);
    EXPECT_TRUE(m.IsInState(0, "Idle"));
    m.Advance(0.02f);
    EXPECT_TRUE(m.IsInState(0, "Aim"));
    // The 0.2 s offset plus 0.29 s and 0.02 s of running gives 0.51 of the 1 s state.
    EXPECT_NEAR(m.normalizedTime(0), 0.51f, 1e-5f);
}

TEST_F(Machine, CrossFadeWhileFading) {
    m.CrossFadeInFixedTime("Aim", 1.0f);
    m.Advance(0.3f);
    // Heading for the same target: the running fade is left alone.
    m.CrossFadeInFixedTime("Aim", 1.0f);
    // 0.3 s and 0.75 s add up to 1.05 s, just past the first fade. Had the second request
    // restarted it, the fade would last until 1.3 s and Aim would not be current yet.
    m.Advance(0.75f);
    EXPECT_TRUE(m.IsInState(0, "Aim"));

    // Heading elsewhere: the fade is cut short and its target becomes the source.
    m.CrossFadeInFixedTime("Empty", 1.0f);
    m.Advance(0.5f);
    m.CrossFadeInFixedTime("Idle", 1.0f);
    // Empty was only half faded in, yet it becomes current as soon as the new fade starts.
    EXPECT_TRUE(m.IsInState(0, "Empty"));
    EXPECT_TRUE(m.GetNextAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(Machine, CrossFadeWithoutDurationOrSourceActsAsPlay) {
    m.CrossFade("fire", 0.0f, 0, 0.5f);
    EXPECT_TRUE(m.IsInState(0, "fire"));
    EXPECT_FALSE(m.IsInTransition(0));
    EXPECT_NEAR(m.normalizedTime(0), 0.5f, 1e-6f);

    // No time is advanced between these two calls, so the fade is still under way when Play
    // arrives.
    m.CrossFade("reload", 0.1f);
    m.Play("Idle");
    EXPECT_FALSE(m.IsInTransition(0)) << "Play cancels a fade";
}

TEST_F(Machine, StateEnteredListenerHearsEachEntryOnce) {
    std::vector<std::string> entered;
    // This listener receives entries from both layers, and both have an Idle, so each record puts
    // the layer number before the name. It is registered after SetUp, so the starting states are
    // not in the list.
    m.OnStateEnter("", [&](const AnimatorStateInfo& s) { entered.push_back(std::to_string(s.layer) + s.name); });
    int fireId = 0, fires = 0;
    fireId = m.OnStateEnter("fire", [&](const AnimatorStateInfo&) { ++fires; }, 0);

    m.Play("fire");
    Run(0.2f);  // frames inside the state: no further entries
    m.Play("fire");  // re-playing the current state is an entry
    EXPECT_EQ(fires, 2);
    // The replayed shot has 0.495 s left, so 0.6 s carries it into Idle.
    Run(0.6f);  // hands over to Idle
    Run(4.0f);  // Idle loops twice: no entries
    // 0.1 of the 2 s Idle is a 0.2 s fade. The 0.5 s run covers it and leaves reload half way,
    // short of the hand-over that would add another entry.
    m.CrossFade("reload", 0.1f);  // entered when the fade begins
    Run(0.5f);  // the fade ends: no second entry
    m.Play("Idle", 1);

    std::vector<std::string> want = {"0fire", "0fire", "0Idle", "0reload", "1Idle"};
    EXPECT_EQ(entered, want);

    m.RemoveStateListener(fireId);
    m.Play("fire");
    EXPECT_EQ(fires, 2);
}

TEST_F(Machine, ListenersMayPlayStatesAndRemoveThemselves) {
    int id = 0;
    int calls = 0;
    // The callback captures id by reference because its value is known only once OnStateEnter has
    // returned. It is read later, when Play invokes the callback.
    id = m.OnStateEnter("fire", [&](const AnimatorStateInfo&) {
        ++calls;
        m.RemoveStateListener(id);
        m.Play("Walk");
    });
    m.Play("fire");
    EXPECT_TRUE(m.IsInState(0, "Walk"));
    m.Play("fire");
    EXPECT_EQ(calls, 1);

    // Two listeners that play each other's state end instead of recursing for ever.
    m.OnStateEnter("Aim", [&](const AnimatorStateInfo&) { m.Play("Empty"); });
    m.OnStateEnter("Empty", [&](const AnimatorStateInfo&) { m.Play("Aim"); });
    m.Play("Aim");
    EXPECT_EQ(Warnings("nested too deeply"), 1);
}

TEST_F(Machine, BoolAndIntConditionsDriveTransitions) {
    m.SetBool("Walk", true);
    m.Advance(0.01f);
    EXPECT_TRUE(m.IsInState(0, "Walk"));
    m.SetBool("Walk", false);
    m.Advance(0.01f);
    EXPECT_TRUE(m.IsInState(0, "Idle"));

    // 1 differs from both the default 3 and the target 0, which shows that Equals wants the exact
    // value and not just a change.
    m.SetInteger("Ammo", 1);
    m.Advance(0.01f);
    EXPECT_TRUE(m.IsInState(0, "Idle"));
    m.SetInteger("Ammo", 0);
    m.Advance(0.01f);
    EXPECT_TRUE(m.IsInState(0, "Empty"));
}

TEST_F(Machine, TriggerIsConsumedByTheTransitionItFires) {
    m.SetTrigger("Flash");
    EXPECT_TRUE(m.GetBool("Flash"));
    m.Advance(0.01f);
    EXPECT_TRUE(m.IsInState(0, "Flashed"));
    EXPECT_FALSE(m.GetBool("Flash"));
    m.Advance(0.01f);
    // The step that fired the transition left Flashed at 0, so 0.01 is the second step alone, over
    // a length of 1 s.
    EXPECT_NEAR(m.normalizedTime(0), 0.01f, 1e-5f) << "an any-state transition does not re-enter its target";
}

TEST_F(Machine, PlayClearsTheTriggersOfItsOwnLayerOnly) {
    m.SetTrigger("Flash");     // tested on layer 0
    m.SetTrigger("HudFlash");  // tested on layer 1
    m.Play("Idle", 1);
    EXPECT_TRUE(m.GetBool("Flash"));
    EXPECT_FALSE(m.GetBool("HudFlash"));
    m.Play("fire", 0);
    EXPECT_FALSE(m.GetBool("Flash"));
    // Were Flash still pending, the any-state transition would pull the layer into Flashed on this
    // step.
    m.Advance(0.01f);
    EXPECT_TRUE(m.IsInState(0, "fire"));
}

TEST_F(Machine, ExitTimeOnALoopingStateFiresOnceEachPassAtTheCrossing) {
    auto c = std::make_shared<AnimatorController>("Loop");
    c->AddParameter("Go", P::Bool);
    auto& base = c->AddLayer("Base");
    base.AddState({.name = "Spin", .length = 1.0f, .loop = true}).AddState({.name = "Stop", .length = 1.0f, .loop = true});
    // On a loop an exit time of 0.5 comes round at 0.5, 1.5, 2.5 and so on. Go counts only as such
    // a point is crossed, so setting it at 0.7 has no effect until 1.5.
    base.AddTransition({.from = "Spin", .to = "Stop", .hasExitTime = true, .exitTime = 0.5f,
                        .conditions = {{"Go", M::If}}});
    m.SetController(c);
    m.Advance(0.7f);   // past the exit point while Go is false
    m.SetBool("Go", true);
    m.Advance(0.2f);   // 0.9: not a crossing
    EXPECT_TRUE(m.IsInState(0, "Spin"));
    m.Advance(0.5f);   // 1.4: still before the next crossing at 1.5
    EXPECT_TRUE(m.IsInState(0, "Spin"));
    m.Advance(0.2f);   // 1.6
    EXPECT_TRUE(m.IsInState(0, "Stop"));
}

TEST_F(Machine, DampedFloatConvergesAtTheCriticallyDampedRate) {
    // Critically damped from rest: x(t) = 1 - (1 + w t) e^(-w t), w = 2 / dampTime.
    const float damp = 0.2f, dt = 1.0f / 60.0f;
    // For a damp time of 0.2 s, w is 10. Frame 12 is t = 0.2, giving 1 - 3e^-2, about 0.594; frame
    // 30 gives about 0.960 and frame 60 about 0.9995.
    auto expected = [&](float t) { float w = 2.0f / damp; return 1.0f - (1.0f + w * t) * std::exp(-w * t); };
    float prev = 0;
    for (int frame = 1; frame <= 60; ++frame) {
        // Each call moves the value one dt toward the target, so damping needs a call every frame;
        // Advance plays no part here.
        m.SetFloat("Sights", 1.0f, damp, dt);
        float v = m.GetFloat("Sights");
        EXPECT_GE(v, prev) << "monotonic, frame " << frame;
        EXPECT_LE(v, 1.0f) << "no overshoot, frame " << frame;
        if (frame == 12 || frame == 30 || frame == 60) {
            EXPECT_NEAR(v, expected(frame * dt), 0.01f) << "frame " << frame;
        }
        prev = v;
    }
    // A direct set stops the motion: damping toward the same value again stays put.
    m.SetFloat("Sights", 0.3f);
    m.SetFloat("Sights", 0.3f, damp, dt);
    EXPECT_FLOAT_EQ(m.GetFloat("Sights"), 0.3f);
}

TEST_F(Machine, ParametersAreIterableWithNameTypeAndValue) {
    m.SetBool("Walk", true);
    m.SetFloat("Sights", 0.5f);
    m.SetTrigger("Flash");
    const auto& ps = m.parameters();
    ASSERT_EQ(ps.size(), 5u);
    EXPECT_EQ(ps[0].name, "Walk");
    EXPECT_EQ(ps[0].type, P::Bool);
    EXPECT_TRUE(ps[0].boolValue);
    EXPECT_EQ(ps[1].type, P::Float);
    EXPECT_FLOAT_EQ(ps[1].floatValue, 0.5f);
    EXPECT_EQ(ps[2].type, P::Int);
    EXPECT_EQ(ps[2].intValue, 3) << "from the declared default";
    EXPECT_EQ(ps[3].type, P::Trigger);
    // A trigger keeps its pending flag in boolValue, the same field a bool uses.
    EXPECT_TRUE(ps[3].boolValue);
    EXPECT_EQ(m.FindParameter("Ammo"), 2);
}

TEST_F(Machine, LayerWeightsAreClamped) {
    m.SetLayerWeight(1, 0.0f);
    EXPECT_FLOAT_EQ(m.GetLayerWeight(1), 0.0f);
    // 3 is cut to 1, while the 0 set before lies within the range and is kept as given.
    m.SetLayerWeight(1, 3.0f);
    EXPECT_FLOAT_EQ(m.GetLayerWeight(1), 1.0f);
}

TEST_F(Machine, UnknownNamesAreLoggedOnceAndChangeNothing) {
    struct Case { const char* what; std::function<void()> call; const char* needle; };
    std::vector<Case> cases = {
        {"state", [&] { m.Play("Nope"); }, "\"Nope\""},
        {"state by fade", [&] { m.CrossFade("Gone", 0.1f); }, "\"Gone\""},
        {"layer", [&] { m.Play("Idle", 7); }, "layer 7"},
        {"weight layer", [&] { m.SetLayerWeight(-1, 1.0f); }, "layer -1"},
        {"parameter", [&] { m.SetFloat("Speed", 1.0f); }, "\"Speed\""},
        {"parameter read", [&] { (void)m.GetBool("Crouch"); }, "\"Crouch\""},
        {"wrong kind", [&] { m.SetFloat("Walk", 1.0f); }, "\"Walk\" is of type bool"},
        {"wrong kind int", [&] { m.SetBool("Ammo", true); }, "\"Ammo\" is of type int"},
    };
    // Each mistake is made twice, so a count of 1 shows both that it was reported and that the
    // repeat was not. The needles differ, so one case cannot satisfy another.
    for (auto& c : cases) {
        c.call();
        c.call();
        EXPECT_EQ(Warnings(c.needle), 1) << c.what;
    }
    EXPECT_TRUE(m.IsInState(0, "Idle"));
    EXPECT_FALSE(m.IsInTransition(0));
    EXPECT_FALSE(m.GetBool("Walk"));
    EXPECT_EQ(m.GetInteger("Ammo"), 3);
    EXPECT_FALSE(m.IsInState(7, "Idle"));
}

TEST_F(Machine, WithoutAControllerEverythingIsQuietlyEmpty) {
    // Built without a log or a controller, so every call here has to manage with neither.
    AnimatorMachine bare;
    bare.Play("Idle");
    bare.Advance(1.0f);
    bare.SetBool("Walk", true);
    EXPECT_EQ(bare.layerCount(), 0);
    EXPECT_EQ(bare.currentStateName(0), "");
    EXPECT_FALSE(bare.GetCurrentAnimatorStateInfo(0).valid());
}

TEST_F(Machine, SpeedScalesTime) {
    m.speed = 0.5f;
    m.Play("fire", 0, 0);
    // Half speed turns 0.5 s into 0.25 s, half of the shot. At full speed the shot would already
    // have handed over to Idle.
    m.Advance(0.5f);
    EXPECT_TRUE(m.IsInState(0, "fire"));
    EXPECT_NEAR(m.normalizedTime(0), 0.5f, 1e-5f);
}

}  // namespace
}  // namespace sc

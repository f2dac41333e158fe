/*
 * Checks how animator controllers are read from JSON and validated, and that the results can drive
 * an AnimatorMachine. Reading has two levels of failure: a document without a usable top-level
 * shape gives a null controller, while a bad entry inside a sound document is dropped and the rest
 * is kept. Validation is a separate step that looks at references between entries, such as a
 * transition to a state that does not exist. Problems are reported through the Log, whose captured
 * lines the tests search for telling fragments.
 */
#include "platform/anim/AnimatorController.h"

#include <gtest/gtest.h>

#include "platform/anim/AnimatorMachine.h"
#include "platform/core/Log.h"

namespace sc {
namespace {

struct ControllerJson : ::testing::Test {
    Log log;
    void SetUp() override {
        // The empty sink swallows the lines, since most tests here cause errors on purpose; the
        // capture keeps them for the assertions.
        log.SetSink([](LogLevel, std::string_view) {});
        log.StartCapture();
    }
};

TEST_F(ControllerJson, ReadsAWholeMachineThatPlays) {
    auto c = AnimatorController::FromJson(R"({
        "name": "Guard",
        "parameters": [{"name": "Walk", "type": "bool", "default": false}, {"name": "Alive", "type": "bool", "default": true}, {"name": "Run", "type": "float", "default": 0.5},
                       {"name": "Shots", "type": "int", "default": 2}, {"name": "Hit", "type": "trigger"}],
        "layers": [
          {"name": "Base", "default": "Idle",
           "states": [{"name": "Shoot", "length": 0.4, "next": "Idle", "nextFade": 0.1},
                      {"name": "Idle", "length": 2, "loop": true},
                      {"name": "Walk", "length": 1, "loop": true, "speed": 2}],
           "transitions": [{"from": "Idle", "to": "Walk", "duration": 0.25, "fixed": true,
                            "conditions": [{"parameter": "Walk", "mode": "if"}]},
                           {"from": "*", "to": "Shoot", "exitTime": 0.5, "offset": 0.1,
                            "conditions": [{"parameter": "Hit", "mode": "if"}]}]},
          {"name": "Upper", "weight": 0, "states": [{"name": "Aim", "length": 1, "loop": true}]}
        ]})", log);
    ASSERT_TRUE(c);
    EXPECT_EQ(log.problems(), 0);
    EXPECT_EQ(c->name, "Guard");
    ASSERT_EQ(c->parameters.size(), 5u);
    EXPECT_EQ(c->parameters[4].type, AnimatorParameterType::Trigger);
    ASSERT_EQ(c->layers.size(), 2u);
    const AnimatorLayerDef& base = c->layers[0];
    // Idle is the second state in the document, so starting in it shows that the named default is
    // used and not simply the first entry.
    EXPECT_EQ(base.defaultState, "Idle");
    EXPECT_EQ(base.states[0].next, "Idle");
    EXPECT_FLOAT_EQ(base.states[0].nextFade, 0.1f);
    EXPECT_FLOAT_EQ(base.states[2].speed, 2.0f);
    ASSERT_EQ(base.transitions.size(), 2u);
    EXPECT_TRUE(base.transitions[0].fixedDuration);
    // The exit time is optional: leaving it out turns the flag off, and giving a value, as the
    // second transition does, turns it on.
    EXPECT_FALSE(base.transitions[0].hasExitTime);
    EXPECT_TRUE(base.transitions[1].hasExitTime);
    EXPECT_FLOAT_EQ(base.transitions[1].exitTime, 0.5f);
    EXPECT_FLOAT_EQ(c->layers[1].defaultWeight, 0.0f);

    AnimatorMachine m(&log);
    m.SetController(c);
    EXPECT_TRUE(m.IsInState(0, "Idle"));
    EXPECT_FLOAT_EQ(m.GetFloat("Run"), 0.5f);
    EXPECT_EQ(m.GetInteger("Shots"), 2);
    EXPECT_TRUE(m.GetBool("Alive"));
    EXPECT_FALSE(m.GetBool("Walk"));
    m.SetBool("Walk", true);
    // A tiny step is enough to start the fade once the condition holds, with Walk as the next
    // state. The further 0.25 s cover the transition's whole fixed duration, so Walk then becomes
    // the current state.
    m.Advance(0.01f);
    EXPECT_TRUE(m.GetNextAnimatorStateInfo(0).IsName("Walk"));
    m.Advance(0.25f);
    EXPECT_TRUE(m.IsInState(0, "Walk"));
}

TEST_F(ControllerJson, MalformedDocumentsGiveNothingAndAnError) {
    // The texts fail at successive depths: nothing to parse, invalid JSON, a root that is not an
    // object, no layers, and layers of the wrong type. An empty layers array is accepted, as the
    // next test shows.
    for (const char* text : {"", "not json", "[1, 2]", R"({"name": "x"})", R"({"layers": 3})"}) {
        log.StartCapture();
        EXPECT_EQ(AnimatorController::FromJson(text, log), nullptr) << text;
        EXPECT_TRUE(log.Contains("AnimatorController", LogLevel::Error)) << text;
    }
    EXPECT_EQ(AnimatorController::FromJsonFile("/nonexistent/anim.json", log), nullptr);
}

TEST_F(ControllerJson, BadEntriesAreSkippedWithALineNamingThem) {
    // The needle holds the path of the bad entry, or its end, so the message must say where in the
    // document the fault is.
    struct Case { const char* json; const char* needle; };
    const Case cases[] = {
        {R"({"parameters": [{"name": "Walk", "type": "vector"}], "layers": []})", "parameters[0].type"},
        {R"({"parameters": [{"type": "bool"}], "layers": []})", "parameters[0].name: missing"},
        {R"({"layers": [{"states": [{"name": "A", "length": "long"}]}]})", "layers[0].states[0].length"},
        {R"({"layers": [{"states": [{"length": 1}]}]})", "layers[0].states[0].name: missing"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A",
            "conditions": [{"parameter": "p", "mode": "sometimes"}]}]}]})", "conditions[0].mode"},
        {R"({"layers": ["Base"]})", "layers[0]: must be an object"},
    };
    for (const Case& c : cases) {
        log.StartCapture();
        auto ctrl = AnimatorController::FromJson(c.json, log);
        ASSERT_TRUE(ctrl) << c.json;
        EXPECT_TRUE(log.Contains(c.needle, LogLevel::Error)) << c.json;
        // One set of checks serves all the cases. No case has a valid parameter or transition, so
        // both lists must end up empty. The transition with the unknown condition mode is dropped
        // whole; kept without its condition, it could fire when it should not.
        for (auto& l : ctrl->layers) {
            for (auto& s : l.states) EXPECT_FALSE(s.name.empty());
            EXPECT_TRUE(l.transitions.empty());
        }
        EXPECT_TRUE(ctrl->parameters.empty());
    }
}

TEST_F(ControllerJson, ValidateNamesEveryBrokenReference) {
    AnimatorController c("Rig");
    // Speed is declared first as Float and then as Bool. The If condition further down must be
    // reported as not fitting, so the check goes by the first declaration.
    c.AddParameter("Speed", AnimatorParameterType::Float).AddParameter("Speed", AnimatorParameterType::Bool);
    auto& l = c.AddLayer("Base");
    l.defaultState = "Nowhere";
    l.AddState({.name = "A", .next = "Missing"}).AddState({.name = "A"});
    l.AddTransition({.from = "Ghost", .to = "A"})
        .AddTransition({.from = "A", .to = "Phantom"})
        .AddTransition({.from = "*", .to = "A", .conditions = {{"Jump", AnimatorConditionMode::If}}})
        .AddTransition({.from = "*", .to = "A", .conditions = {{"Speed", AnimatorConditionMode::If}}});
    // One call must report all the faults, so validation cannot stop at the first one it finds.
    EXPECT_FALSE(c.Validate(log));
    for (const char* needle : {"\"Speed\" is declared twice", "two states named \"A\"", "\"Nowhere\"",
                               "\"Missing\"", "leaves an unknown state", "enters an unknown state",
                               "unknown parameter \"Jump\"", "does not fit"})
        EXPECT_TRUE(log.Contains(needle, LogLevel::Error)) << needle;

    // The machine tolerates all of it.
    AnimatorMachine m(&log);
    // The machine gets a copy of the controller in shared ownership. Its default state does not
    // exist, so it starts in A, and advancing must not lead it into Missing or Phantom.
    m.SetController(std::make_shared<AnimatorController>(c));
    EXPECT_TRUE(m.IsInState(0, "A"));
    m.Advance(5.0f);
    EXPECT_TRUE(m.IsInState(0, "A"));
}

}  // namespace
}  // namespace sc

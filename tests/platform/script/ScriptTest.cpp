/*
 * Drives a small menu scene with text scripts and checks what they do to it. RunScriptText reads
 * the text, then carries out its commands against the Runtime: they set fields and call methods by
 * name, click and type into UI elements, feed input, step frames, load scenes and compare values.
 * The Door component records what reached it, so the tests can look either through the script's
 * own expect lines or straight at the object. A failure ends the run and is reported as script
 * name, line number and reason. Commands that the text alone shows to be wrong are refused before
 * the first one runs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/app/Runtime.h"
#include "platform/input/Application.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Scene.h"
#include "platform/script/Script.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UiBuild.h"

namespace sc {
namespace {

// A small game component: fields and methods by name, and input read every frame.
class Door : public Component {
    SC_COMPONENT(Door)
public:
    float speed = 1;
    int count = 0;
    std::string label = "door";
    bool open = false;
    Vec3 target;
    int eDownFrames = 0;
    int fireHeldFrames = 0;
    float lastHorizontal = 0;
    // Grows by one per frame the component sees, which lets the tests measure how many frames wait
    // and frames really ran.
    int updates = 0;

    void Open() { open = true; }
    void Add(int n) { count += n; }
    // A script passes the vector as three separate numbers, so "4 5 6 0.25" fills both parameters.
    void Move(Vec3 v, float s) { target = v; speed = s; }
    void Rename(std::string s) { label = s; }
    void Update() override {
        ++updates;
        auto& in = Input::Of(runtime());
        if (in.GetKeyDown(KeyCode::E)) ++eDownFrames;
        if (in.GetButton("Fire1")) ++fireHeldFrames;
        lastHorizontal = in.GetAxisRaw("Horizontal");
        // Pressing Escape in a script arrives here, so a script can end the application from
        // inside a frame.
        if (in.backKeyDown()) Application::Of(runtime()).Quit();
    }
    static void Reflect(TypeBuilder<Door>& t) {
        // Scripts and UI events reach fields and methods by these names only. One that is not
        // listed gives "lists no field" or "lists no method", even though the C++ member exists.
        t.field("speed", &Door::speed).field("count", &Door::count).field("label", &Door::label)
            .field("open", &Door::open).field("target", &Door::target)
            .field("eDownFrames", &Door::eDownFrames).field("fireHeldFrames", &Door::fireHeldFrames)
            .field("lastHorizontal", &Door::lastHorizontal).field("updates", &Door::updates)
            .method("Open", &Door::Open).method("Add", &Door::Add).method("Move", &Door::Move)
            .method("Rename", &Door::Rename);
    }
};

// Leaves for the mission, as the menu's play buttons do.
class Leave : public Component {
    SC_COMPONENT(Leave)
public:
    // The index has to match the registration of the Mission scene in ScriptFixture.
    void Go() { runtime().LoadScene(1); }
    static void Reflect(TypeBuilder<Leave>& t) { t.method("Go", &Leave::Go); }
};

void BuildScene(Scene& s) {
    GameObject& door = s.CreateObject("Door");
    door.AddComponent<Door>();
    door.AddComponent<Leave>();
    GameObject& canvas = CreateCanvas(s, "Canvas");
    auto& open = CreateElement(s, "Open Button", canvas.transform(), {0, 0}).gameObject().AddComponent<Button>();
    // The target is named by object, component and method, so the door needs both components added
    // above before a click can find them.
    open.onClick.AddCall(door, "Door", "Open");
    auto& locked = CreateElement(s, "Locked", canvas.transform(), {0, 100}).gameObject().AddComponent<Button>();
    locked.interactable = false;
    auto& name = CreateElement(s, "Name", canvas.transform(), {0, -100}).gameObject().AddComponent<InputField>();
    // Rename takes one string, which receives the text that was typed into the field.
    name.onEndEdit.AddCall(door, "Door", "Rename");
    auto& play = CreateElement(s, "Play", canvas.transform(), {0, 200}).gameObject().AddComponent<Button>();
    play.onClick.AddCall(door, "Leave", "Go");
    play.onClick.AddCall(door, "Door", "Open");  // runs after the load was asked for
    GameObject& panel = s.CreateObject("Panel", &canvas.transform());
    s.CreateObject("Inner", &panel.transform());
    // Hides Inner as well, though its own active flag is untouched. The tests use it for an object
    // that exists but can't be found by its bare name while its parent is hidden.
    panel.SetActive(false);
}

// Starts with the Menu scene loaded and no frame run yet, so Door.updates and the frame count
// begin at 0. The script name passed in Run is what appears in front of the expected messages.
struct ScriptFixture : ::testing::Test {
    Runtime rt;
    std::string error;
    ScriptFixture() {
        rt.RegisterScene(0, "Menu", BuildScene);
        rt.RegisterScene(1, "Mission", [](Scene& s) { s.CreateObject("Mission marker"); });
        rt.LoadScene(0);
    }
    bool Run(const std::string& text) { return RunScriptText(rt, text, "test.txt", &error); }
    // Looks the door up afresh each time, since loading a scene replaces its objects and a kept
    // reference would dangle. It needs the Menu scene to be loaded: in Mission there is no door to
    // dereference.
    Door& door() { return *rt.scene().Find("Door")->GetComponent<Door>(); }
};

TEST_F(ScriptFixture, ACompleteScriptDrivesTheSceneAndPasses) {
    // The expected values follow from the order of the commands. Adding 2 and then -5 leaves a
    // count of -3, and Move overwrites both the speed of 4.5 and the target 1 2 3 set before it.
    // Fire1 is held for 3 frames and released for 2, so it counts 3. Text at the end of a line
    // needs no quotes, as in "the big door"; the quotes around "  Ghost " keep its outer blanks.
    const char* script = R"(# set up
pref int Money 160
pref float SensX 2.5
pref string Name "  Ghost "
set Door Door.speed 4.5
set Door Door.target 1 2 3
call Door Door.Add 2
call Door Door.Add -5
call Door Door.Move 4 5 6 0.25
call Door Door.Rename "the big door"
expect Door Door.label the big door
expect Door Door.count -3
expect Door Door.target 4 5 6
expect Door Door.speed 0.25
click "Open Button"
expect Door Door.open true
type Name Front door
expect Door Door.label Front door
expect Name InputField.text Front door

axis Horizontal -0.5
hold Fire1
frames 3
release Fire1
frames 2
expect Door Door.fireHeldFrames 3
expect Door Door.lastHorizontal -0.5
axis Horizontal 0
frames 1
expect Door Door.lastHorizontal 0
expectpref int Money 160
expectpref float SensX 2.5
expectpref string Name "  Ghost "
expect "Canvas/Open Button" Transform.localScale 1 1 1
log script finished the menu
load 1
expect "Mission marker" GameObject.active 1
)";
    ASSERT_TRUE(Run(script)) << error;
    EXPECT_EQ(rt.scene().buildIndex(), 1);
    EXPECT_EQ(rt.prefs().GetString("Name"), "  Ghost ");
    EXPECT_FLOAT_EQ(rt.prefs().GetFloat("SensX"), 2.5f);
}

TEST_F(ScriptFixture, APressIsSeenForExactlyOneFrame) {
    // The key goes down for the first of the 5 frames only, so the count is 1 and not 5. The
    // second press names the key in lower case, and its wait of 0.1 s runs about 6 frames, again
    // adding one.
    ASSERT_TRUE(Run("press E\nframes 5\nexpect Door Door.eDownFrames 1\npress e\nwait 0.1\n"
                    "expect Door Door.eDownFrames 2\n")) << error;
}

TEST_F(ScriptFixture, WaitRunsFramesOfTheFrameTimeAndFramesRunsThatMany) {
    // 0.5 s at 1/60 s per frame gives 30 updates, 7 more make 37, and a wait of 0 runs no frame at
    // all.
    ASSERT_TRUE(Run("wait 0.5\nexpect Door Door.updates 30\nframes 7\nexpect Door Door.updates 37\nwait 0\n"
                    "expect Door Door.updates 37\n")) << error;
    ScriptOptions slow;
    slow.frameDt = 0.1f;
    // With frames of 0.1 s, waiting 1 s takes 10 of them. The same door is still counting, hence
    // 37 + 10 = 47.
    ASSERT_TRUE(RunScriptText(rt, "wait 1\nexpect Door Door.updates 47\n", "t", &error, slow)) << error;
}

TEST_F(ScriptFixture, FloatsCompareWithASmallToleranceAndTextExactly) {
    // 1/3 is about 0.00003 away from 0.3333, which passes, and about 0.007 away from 0.34, which
    // does not.
    rt.scene().Find("Door")->GetComponent<Door>()->speed = 1.0f / 3.0f;
    EXPECT_TRUE(Run("expect Door Door.speed 0.3333")) << error;
    EXPECT_FALSE(Run("expect Door Door.speed 0.34"));
    EXPECT_FALSE(Run("expect Door Door.label Door"));
    EXPECT_FALSE(Run("expect Door Door.open 1\n"));
    EXPECT_TRUE(Run("expect Door Door.open false\n")) << error;
}

TEST_F(ScriptFixture, AFailingExpectStopsTheRunAndNamesItsLine) {
    EXPECT_FALSE(Run("call Door Door.Add 1\n\n# a comment\nexpect Door Door.count 2\ncall Door Door.Add 10\n"));
    EXPECT_EQ(error, "test.txt:4: expect failed: Door Door.count is '1', expected '2'");
    EXPECT_EQ(door().count, 1);  // nothing after the failure ran
}

TEST_F(ScriptFixture, BadLinesFailWithTheirLineNumber) {
    struct Case { const char* line; const char* error; };
    // Pairs a faulty line with the message that must follow the "test.txt:3: " prefix. Some are
    // caught from the text alone, such as an unknown command; others need the scene, such as a
    // missing object or a locked button.
    const Case cases[] = {
        {"open the door", "unknown command 'open'"},
        {"click Nobody", "no active object named 'Nobody'"},
        {"expect Nobody Door.count 1", "expect failed: no active object named 'Nobody'"},
        {"call Inner Door.Open", "no active object named 'Inner'"},  // its parent is hidden
        {"click Locked", "click: the button 'Canvas/Locked' is not interactable"},
        {"click Door", "click: 'Door' has no Button"},
        {"type Door text", "type: 'Door' has no InputField"},
        {"set Door Hinge.speed 1", "set: no Hinge on 'Door'"},
        {"set Door Door.colour 1", "set: Door lists no field 'colour'"},
        {"set Door Door.count many", "set: 'many' is not a valid int for Door.count"},
        {"set Door GameObject.activeInHierarchy 1", "set: GameObject.activeInHierarchy is read-only"},
        {"set Door Door.count", "set: missing VALUE"},
        {"expect Door Door.speed fast", "expect: 'fast' is not a valid float for Door.speed"},
        {"call Door Door.Close", "call: Door lists no method 'Close' in its method table"},
        {"call Door Door.Add one", "call: Door.Add takes (int)"},
        {"call Door Door.Add 1 2", "call: Door.Add takes (int)"},
        {"call Door Door.Move 1 2 0.5", "call: Door.Move takes (Vec3, float)"},
        {"call Door Open", "call: 'Open' is not COMPONENT.METHOD"},
        {"press Jump", "press: unknown button or key 'Jump'"},
        {"axis Throttle 1", "axis: unknown axis 'Throttle'"},
        {"axis Horizontal", "axis: needs NAME VALUE"},
        {"wait soon", "wait: 'soon' is not a time in seconds"},
        {"wait -1", "wait: '-1' is not a time in seconds"},
        {"wait 1e30", "wait: 1e30 s is longer than a day"},
        {"frames 3 4", "frames: unexpected '4'"},
        {"load 7", "load: no scene with build index 7"},
        {"pref bool Sound 1", "pref: type 'bool' is not int, float or string"},
        {"pref int Money lots", "pref: 'lots' is not an int"},
        {"expectpref int Missing 0", "expect failed: stored int 'Missing' is absent, expected 0"},
        {"focus maybe", "focus: 'maybe' is not on or off"},
        {"click \"Open Button", "unclosed quote"},
    };
    rt.log().StartCapture();
    for (const Case& c : cases) {
        // Emptied first, so that a message left by the case before can't be mistaken for this
        // one's.
        error.clear();
        // A command and an empty line go in front, which puts the faulty line third.
        EXPECT_FALSE(Run(std::string("frames 1\n\n") + c.line + "\n")) << c.line;
        EXPECT_EQ(error, std::string("test.txt:3: ") + c.error) << c.line;
    }
}

TEST_F(ScriptFixture, ABadLineAnywhereFailsBeforeAnythingRuns) {
    EXPECT_FALSE(Run("call Door Door.Add 1\nframes 10\nbogus\n"));
    EXPECT_EQ(error, "test.txt:3: unknown command 'bogus'");
    // The two good lines come first and would have left a count of 1 and 10 updates, so the zeros
    // show that the whole text is read before any of it runs.
    EXPECT_EQ(door().count, 0);
    EXPECT_EQ(door().updates, 0);
}

TEST_F(ScriptFixture, GameObjectFieldsReachHiddenObjects) {
    // Inner is first reached by its full path, because its bare name finds it only once Panel is
    // shown. The angle written as -90 reads back as 270, the same turn expressed between 0 and
    // 360.
    ASSERT_TRUE(Run("expect Panel GameObject.active false\nexpect Canvas/Panel/Inner GameObject.activeInHierarchy 0\n"
                    "set Panel GameObject.active true\nexpect Inner GameObject.activeInHierarchy true\n"
                    "set Door GameObject.tag Player\nexpect Door GameObject.tag Player\n"
                    "set Door Transform.eulerAngles 0 -90 0\nexpect Door Transform.eulerAngles 0 270 0\n"))
        << error;
    EXPECT_TRUE(rt.scene().Find("Canvas/Panel/Inner"));
}

// Play has two calls: the first asks for the other scene and the second still uses the door of the
// old one. After "load 0" brings the menu back, the same load is asked for by a plain call
// command.
TEST_F(ScriptFixture, ActionsThatLoadASceneFinishBeforeTheSceneIsReplaced) {
    // Between frames a load happens at once: a click must not tear the scene down under
    // the button that is still running its calls.
    ASSERT_TRUE(Run("click Play\nexpect \"Mission marker\" GameObject.active true\nload 0\n"
                    "call Door Leave.Go\nexpect \"Mission marker\" GameObject.active true\n"))
        << error;
    EXPECT_EQ(rt.scene().buildIndex(), 1);
}

TEST_F(ScriptFixture, CheckingAScriptReadsEveryLineAndRunsNothing) {
    // A check passes "click Nobody" because whether an object exists is known only while running.
    // Names of keys and buttons don't depend on the scene, so "hold Fire9" below fails the check.
    EXPECT_TRUE(CheckScript(rt, "call Door Door.Add 1\nframes 10\nclick Nobody\n", "c.txt", &error)) << error;
    EXPECT_EQ(door().count, 0);
    EXPECT_EQ(rt.time().frameCount(), 0u);
    EXPECT_FALSE(CheckScript(rt, "frames 1\nhold Fire9\n", "c.txt", &error));
    EXPECT_EQ(error, "c.txt:2: hold: unknown button or key 'Fire9'");
}

TEST_F(ScriptFixture, FocusChangesReachTheApplication) {
    ASSERT_TRUE(Run("focus off\n")) << error;
    EXPECT_FALSE(Application::Of(rt).hasFocus());
    ASSERT_TRUE(Run("focus on\n")) << error;
    EXPECT_TRUE(Application::Of(rt).hasFocus());
}

TEST_F(ScriptFixture, AScriptThatQuitsTheApplicationEndsThereSuccessfully) {
    // Escape makes Door quit in the first frame. The other 9 frames and an expect that could not
    // hold are skipped, and the run still counts as passed.
    ASSERT_TRUE(Run("press Escape\nframes 10\nexpect Door Door.count 999\n")) << error;
    EXPECT_TRUE(rt.quitRequested());
    EXPECT_EQ(door().updates, 1);
}

TEST_F(ScriptFixture, ScriptFilesAreReadAndNamedInMessages) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("sc-script-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(dir);
    fs::path file = dir / "door.txt";
    {
        // The inner block closes the stream at its end, so the text is on disk before RunScript
        // opens the file.
        std::ofstream out(file);
        // The carriage return must be dropped when a line is read. If it stayed, the expected
        // value in the message would be "3" followed by that character.
        out << "call Door Door.Add 2\r\nexpect Door Door.count 3\r\n";  // written on another system
    }
    EXPECT_FALSE(RunScript(rt, file.string(), &error));
    EXPECT_EQ(error, file.string() + ":2: expect failed: Door Door.count is '2', expected '3'");
    EXPECT_FALSE(RunScript(rt, (dir / "absent.txt").string(), &error));
    // No line was read, so the message carries the path without a line number.
    EXPECT_EQ(error, (dir / "absent.txt").string() + ": cannot open the script");
    fs::remove_all(dir);
}

TEST_F(ScriptFixture, WithoutAnErrorStringTheFailureIsLogged) {
    rt.log().StartCapture();
    // A null error pointer is allowed and sends the message to the log at error level.
    EXPECT_FALSE(RunScriptText(rt, "frames 1\nnope\n", "t.txt", nullptr));
    EXPECT_TRUE(rt.log().Contains("t.txt:2: unknown command 'nope'", LogLevel::Error));
}

}  // namespace
}  // namespace sc

/*
 * Feeds keys, buttons and axes through a scripted source and checks what game code reads from
 * Input. Script calls take effect when the next frame, or a direct Step, polls the sources; the
 * state then stays fixed until the following poll. That is why the tests set something up, run a
 * frame and only then read. Tests with several sources also fix how their values are combined.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/KeyCode.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/Scene.h"

namespace sc {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// A runtime with its input and scripted source. The two references are set up from the members
// above them, so the order of declaration matters.
struct Device {
    Runtime rt;
    Input& input = Input::Of(rt);
    ScriptedInput& script = ScriptedInput::Of(input);
};

// Records, for every frame, what Update and LateUpdate saw.
class KeyWatcher : public Component {
    SC_COMPONENT(KeyWatcher)
public:
    std::vector<bool> downInUpdate, downInLate, heldInUpdate, upInUpdate;
    void Update() override {
        auto& in = Input::Of(runtime());
        downInUpdate.push_back(in.GetKeyDown(KeyCode::E));
        heldInUpdate.push_back(in.GetKey(KeyCode::E));
        upInUpdate.push_back(in.GetKeyUp(KeyCode::E));
    }
    // Runs later in the same frame than Update, and so shows whether the "down" state lasts for
    // the whole frame.
    void LateUpdate() override { downInLate.push_back(Input::Of(runtime()).GetKeyDown(KeyCode::E)); }
};

TEST(Input, APressedKeyReadsAsDownForExactlyOneFrameEverywhereInThatFrame) {
    Device d;
    auto& w = d.rt.scene().CreateObject("watcher").AddComponent<KeyWatcher>();
    d.rt.Frame(kDt);
    d.script.PressKey(KeyCode::E);
    d.rt.Run(3, kDt);
    // Frame 1 runs before the press, frame 2 sees the key go down, and frame 3 sees it come up, as
    // a press lasts a single frame.
    EXPECT_EQ(w.downInUpdate, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(w.downInLate, w.downInUpdate);
    EXPECT_EQ(w.heldInUpdate, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(w.upInUpdate, (std::vector<bool>{false, false, true, false}));
}

TEST(Input, AHeldKeyIsDownOnItsFirstFrameOnlyAndUpAfterRelease) {
    Device d;
    d.script.HoldKey(KeyCode::R);
    std::vector<bool> down, held, up;
    // Reads after Frame has returned; the state of that frame is still in place until the next
    // one.
    auto sample = [&] {
        down.push_back(d.input.GetKeyDown(KeyCode::R));
        held.push_back(d.input.GetKey(KeyCode::R));
        up.push_back(d.input.GetKeyUp(KeyCode::R));
    };
    for (int i = 0; i < 3; ++i) { d.rt.Frame(kDt); sample(); }
    d.script.ReleaseKey(KeyCode::R);
    for (int i = 0; i < 2; ++i) { d.rt.Frame(kDt); sample(); }
    // The release is scripted after frame 3, so frame 4 is the first on which the key is no longer
    // held and the only one that reports it as up.
    EXPECT_EQ(down, (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(held, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(up, (std::vector<bool>{false, false, false, true, false}));
}

TEST(Input, ButtonsFollowHoldReleaseAndPress) {
    Device d;
    // Hold and press look alike on the first frame and part on the second, where Fire1 is still
    // held and Fire2 comes up.
    d.script.HoldButton("Fire1");
    d.script.PressButton("Fire2");
    d.rt.Frame(kDt);
    EXPECT_TRUE(d.input.GetButton("Fire1"));
    EXPECT_TRUE(d.input.GetButtonDown("Fire1"));
    EXPECT_TRUE(d.input.GetButtonDown("Fire2"));
    d.rt.Frame(kDt);
    EXPECT_TRUE(d.input.GetButton("Fire1"));
    EXPECT_FALSE(d.input.GetButtonDown("Fire1"));
    EXPECT_FALSE(d.input.GetButton("Fire2"));
    EXPECT_TRUE(d.input.GetButtonUp("Fire2"));
    d.script.ReleaseButton("Fire1");
    d.rt.Frame(kDt);
    EXPECT_FALSE(d.input.GetButton("Fire1"));
    EXPECT_TRUE(d.input.GetButtonUp("Fire1"));
}

TEST(Input, APressWhileHeldByAnotherSourceStillReadsAsDown) {
    // The on-screen button may hold a key while a second source taps it: a second press.
    struct Holder : InputSource {
        // Called once per poll, and holds the key anew each time.
        void Poll(InputFeed& f) override { f.HoldKey(KeyCode::Q); }
    };
    Device d;
    d.input.AddSource(std::make_unique<Holder>());
    d.rt.Run(2, kDt);
    // By the second frame the hold is old, so a "down" on the third can come only from the tap.
    EXPECT_FALSE(d.input.GetKeyDown(KeyCode::Q));
    d.script.PressKey(KeyCode::Q);
    d.rt.Frame(kDt);
    // Comparing only held now with held before would miss this, since the key is held on both
    // frames.
    EXPECT_TRUE(d.input.GetKeyDown(KeyCode::Q));
    EXPECT_TRUE(d.input.GetKey(KeyCode::Q));
}

TEST(Input, RawAxesAreTheSourceValueAndLargestMagnitudeWinsAcrossSources) {
    struct Fixed : InputSource {
        float v;
        explicit Fixed(float v_) : v(v_) {}
        void Poll(InputFeed& f) override { f.SetAxis("Horizontal", v); }
    };
    Device d;
    d.input.AddSource(std::make_unique<Fixed>(0.3f));
    d.script.SetAxis("Horizontal", -0.8f);
    d.script.SetAxis("Mouse X", 4.5f);
    d.rt.Frame(kDt);
    // The larger magnitude wins with its sign kept: 0.8 beats 0.3. The values are neither added
    // nor, as the 4.5 shows, limited to 1.
    EXPECT_FLOAT_EQ(d.input.GetAxisRaw("Horizontal"), -0.8f);
    EXPECT_FLOAT_EQ(d.input.GetAxisRaw("Mouse X"), 4.5f);
    d.script.SetAxis("Horizontal", 0);
    d.rt.Frame(kDt);
    // A scripted 0 does not override the other source; it merely loses to 0.3.
    EXPECT_FLOAT_EQ(d.input.GetAxisRaw("Horizontal"), 0.3f);
    EXPECT_FLOAT_EQ(d.input.GetAxisRaw("Vertical"), 0.0f);
}

TEST(Input, SmoothedAxesMoveTowardTheRawValueAtTheirRates) {
    struct Case {
        const char* what;
        AxisSettings settings;
        std::vector<float> raw;  // one value per 0.1 s step
        std::vector<float> expected;
    };
    // The settings are, in order, sensitivity, gravity, snap and dead zone. At a sensitivity of 3
    // per second, a step of 0.1 s moves the value by 0.3. On a reversal from 0.6, snap first drops
    // it to 0 and so reaches -0.3, while without snap it gets to 0.3. A gravity of 5 takes 0.9 to
    // 0.4 in one step.
    const std::vector<Case> cases = {
        {"rises at the sensitivity and stops at the raw value", {3, 3, true, 0.001f},
         {1, 1, 1, 1, 1}, {0.3f, 0.6f, 0.9f, 1.0f, 1.0f}},
        {"falls back at the gravity when let go", {3, 5, true, 0.001f},
         {1, 1, 1, 0, 0, 0}, {0.3f, 0.6f, 0.9f, 0.4f, 0.0f, 0.0f}},
        {"snaps through zero on a reversal", {3, 3, true, 0.001f},
         {1, 1, -1, -1}, {0.3f, 0.6f, -0.3f, -0.6f}},
        {"without snap a reversal passes through zero at the sensitivity", {3, 3, false, 0.001f},
         {1, 1, -1, -1}, {0.3f, 0.6f, 0.3f, 0.0f}},
        {"a half deflection is followed to the half", {3, 3, true, 0.001f},
         {0.5f, 0.5f, 0.5f}, {0.3f, 0.5f, 0.5f}},
        {"values inside the dead zone count as let go", {3, 3, true, 0.2f},
         {1, 1, 0.1f}, {0.3f, 0.6f, 0.3f}},
    };
    for (const Case& c : cases) {
        // A new device per case, so that no smoothed value carries over.
        Device d;
        d.input.DefineAxis("Test", c.settings);
        std::vector<float> got;
        for (float r : c.raw) {
            d.script.SetAxis("Test", r);
            // Steps the input directly instead of running a frame, so the time step is exactly the
            // one the expected values assume.
            d.input.Step(0.1f);
            got.push_back(d.input.GetAxis("Test"));
        }
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-5f) << c.what << " step " << i;
    }
}

TEST(Input, SmoothingRunsInRealTimeSoSlowMotionDoesNotSlowIt) {
    Device d;
    d.rt.time().timeScale = 0.3f;
    d.script.SetAxis("Vertical", 1);
    d.rt.Run(6, 0.05f);
    // Six frames of 0.05 s are 0.3 s, which at 3 per second gives 0.9. Scaled by 0.3 it would
    // reach just 0.27.
    EXPECT_NEAR(d.input.GetAxis("Vertical"), 0.9f, 1e-4f);
    EXPECT_FLOAT_EQ(d.input.GetAxisRaw("Vertical"), 1.0f);
}

TEST(Input, UnknownNamesReadAsNothingAndAreLoggedOnce) {
    Device d;
    d.rt.log().StartCapture();
    // The two axis reads share one warning and so do the two button reads below, which makes two
    // in total for four calls.
    EXPECT_EQ(d.input.GetAxis("Jump"), 0.0f);
    EXPECT_EQ(d.input.GetAxisRaw("Jump"), 0.0f);
    EXPECT_FALSE(d.input.GetButton("Fire3"));
    EXPECT_FALSE(d.input.GetButtonDown("Fire3"));
    int warnings = 0;
    for (auto& e : d.rt.log().captured()) warnings += e.level == LogLevel::Warning;
    EXPECT_EQ(warnings, 2);
    EXPECT_TRUE(d.rt.log().Contains("unknown axis 'Jump'", LogLevel::Warning));
    EXPECT_TRUE(d.rt.log().Contains("unknown button 'Fire3'", LogLevel::Warning));
}

TEST(Input, AButtonDefinedByTheGameCanBePressed) {
    Device d;
    // Defining comes first, as an undefined name is treated as unknown.
    d.input.DefineButton("Jump");
    d.script.PressButton("Jump");
    d.rt.Frame(kDt);
    EXPECT_TRUE(d.input.GetButtonDown("Jump"));
}

TEST(Input, EachDeviceHasItsOwnInput) {
    Device a, b;
    a.script.PressKey(KeyCode::B);
    a.rt.Frame(kDt);
    // Both devices run a frame, so state shared between them would show up in b.
    b.rt.Frame(kDt);
    EXPECT_TRUE(a.input.GetKeyDown(KeyCode::B));
    EXPECT_FALSE(b.input.GetKeyDown(KeyCode::B));
}

TEST(Input, ReleaseAllLetsGoOfEverything) {
    Device d;
    d.script.HoldKey(KeyCode::Alpha1);
    d.script.HoldButton("Fire1");
    d.script.SetAxis("Horizontal", 1);
    d.rt.Frame(kDt);
    d.script.ReleaseAll();
    // Letting go also waits for a frame, and it reports the key as up just as a normal release
    // does.
    d.rt.Frame(kDt);
    EXPECT_FALSE(d.input.GetKey(KeyCode::Alpha1));
    EXPECT_TRUE(d.input.GetKeyUp(KeyCode::Alpha1));
    EXPECT_FALSE(d.input.GetButton("Fire1"));
    EXPECT_EQ(d.input.GetAxisRaw("Horizontal"), 0.0f);
}

TEST(KeyCode, NamesReadBackAndAliasesAreAccepted) {
    // Goes through every key value, so a new key without a name of its own that parses back fails
    // here.
    for (int k = 0; k < kKeyCount; ++k) {
        auto key = static_cast<KeyCode>(k);
        EXPECT_EQ(ParseKeyCode(ToString(key)), key) << ToString(key);
    }
    // Names are accepted in lower case too, and a digit key by its bare digit.
    EXPECT_EQ(ParseKeyCode("e"), KeyCode::E);
    EXPECT_EQ(ParseKeyCode("Alpha2"), KeyCode::Alpha2);
    EXPECT_EQ(ParseKeyCode("2"), KeyCode::Alpha2);
    EXPECT_EQ(ParseKeyCode("Back"), KeyCode::Escape);
    EXPECT_EQ(ParseKeyCode("escape"), KeyCode::Escape);
    // Text that names no key gives an empty optional, not a default key.
    EXPECT_FALSE(ParseKeyCode("").has_value());
    EXPECT_FALSE(ParseKeyCode("F13").has_value());
    EXPECT_FALSE(ParseKeyCode("?").has_value());
}

}  // namespace
}  // namespace sc

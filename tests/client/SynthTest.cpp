/*
 * Turns JSON sound descriptions into samples and checks both halves: what the parser accepts, logs
 * or replaces with defaults, and how loud, long and fading the synthesised result is. The fixture
 * silences the log but captures its messages, so a test can count complaints after each parse.
 */
#include "client/audio/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/Log.h"

namespace strikecell {
namespace {

struct SynthFixture : ::testing::Test {
    sc::Log log;
    void SetUp() override {
        log.SetSink([](sc::LogLevel, std::string_view) {});
        log.StartCapture();
    }
    int warnings() const { return int(log.captured().size()); }
};

float Peak(const SynthSound& s) {
    float p = 0;
    for (float v : s.samples) p = std::max(p, std::fabs(v));
    return p;
}

TEST_F(SynthFixture, EverySoundTheGameNamesIsDescribedWithoutComplaint) {
    std::ifstream in(std::string(SC_DATA_DIR_FOR_TESTS) + "/sounds.json");
    std::stringstream text;
    text << in.rdbuf();
    auto table = ParseSynth(text.str(), "sounds.json", log);
    EXPECT_EQ(warnings(), 0);
    for (const char* clip : {"Sounds/Ambience", "Sounds/woosh", "Sounds/swish", "Sounds/Reload",
                             "Sounds/ReloadNoAmmoLeft", "Sounds/Footstep1", "Sounds/Footstep2", "Sounds/Footstep3",
                             "Sounds/Shot", "Sounds/Explosion", "EnemyGunshot"}) {
        // Checked before the lookup below, since operator[] would quietly insert a default
        // description for a missing clip.
        ASSERT_TRUE(table.count(clip)) << clip;
        SynthSound s = Synthesize(table[clip]);
        EXPECT_GT(Peak(s), 0.05f) << clip << " is audible";
        EXPECT_LE(Peak(s), 1.0f);
    }
}

TEST_F(SynthFixture, ShapesFollowTheirDescription) {
    SynthParams p;
    p.length = 0.1f;
    p.repeat = 3;
    p.gap = 0.2f;
    p.volume = 0.5f;
    p.decay = 0;
    SynthSound s = Synthesize(p, 1000);
    // Copies start every length + gap = 0.3 s, and the last adds its own 0.1 s: 600 + 100 = 700
    // samples at 1000 Hz.
    EXPECT_EQ(s.samples.size(), size_t(0.3 * 2 * 1000 + 100)) << "three copies 0.3 s apart";
    EXPECT_NEAR(Peak(s), 0.5f, 0.02f);
    EXPECT_EQ(s.samples[150], 0.0f) << "silence in the gap";

    SynthParams held = p;
    held.repeat = 1;
    held.length = 1;
    held.decay = 0.1f;
    SynthSound d = Synthesize(held, 8000);
    float early = 0, late = 0;
    for (size_t i = 0; i < 800; ++i) early = std::max(early, std::fabs(d.samples[i]));
    // Sample 7000 is 0.875 s in, or 8.75 halvings: about 0.0023 of the starting level, well under
    // the 1% allowed.
    for (size_t i = 7000; i < 7800; ++i) late = std::max(late, std::fabs(d.samples[i]));
    EXPECT_LT(late, early * 0.01f) << "decay halves the level every 0.1 s";
}

TEST_F(SynthFixture, BadDescriptionsAreLoggedAndLeaveDefaults) {
    const char* text = R"({"synth": {
        "a": {"wave": "kazoo", "freq": -5, "length": 0.2, "pitch": 3},
        "b": 7,
        "c": {"volume": "loud", "repeat": 2}
    }})";
    auto t = ParseSynth(text, "s.json", log);
    EXPECT_EQ(warnings(), 5);  // wave, freq, the unknown pitch, b, volume
    ASSERT_TRUE(t.count("a"));
    EXPECT_EQ(t["a"].wave, "sine");
    EXPECT_EQ(t["a"].freq, 440);
    // A bad member falls back alone: the good length beside it is kept.
    EXPECT_FLOAT_EQ(t["a"].length, 0.2f);
    EXPECT_FALSE(t.count("b"));
    EXPECT_EQ(t["c"].repeat, 2);
    EXPECT_FLOAT_EQ(t["c"].volume, SynthParams{}.volume);

    // Starts the count afresh; the five messages above would otherwise still be in it.
    log.StartCapture();
    EXPECT_TRUE(ParseSynth(R"({"sounds": []})", "s.json", log).empty());
    EXPECT_EQ(warnings(), 0) << "no section, nothing to say";
    EXPECT_TRUE(ParseSynth("not json", "s.json", log).empty());
    EXPECT_EQ(warnings(), 1);
}

TEST_F(SynthFixture, ClipsWithoutADescriptionStillSound) {
    std::set<float> pitches;
    for (const char* clip : {"Sounds/A", "Sounds/B", "Sounds/C"}) {
        // Asks for 5 s, but the fallback is held to a quarter of a second.
        SynthParams p = FallbackSound(clip, 5);
        EXPECT_LE(p.length, 0.25f);
        EXPECT_GT(Peak(Synthesize(p)), 0.05f);
        // A set drops equal values, so three entries at the end mean three different pitches.
        pitches.insert(p.freq);
    }
    EXPECT_EQ(pitches.size(), 3u) << "told apart by pitch";
}

}  // namespace
}  // namespace strikecell

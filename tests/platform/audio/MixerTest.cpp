// The mixer's own output: where a voice is heard around the listener, how distance and the
// 2D path leave its level, and the limiter on the sum.
#include "platform/audio/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/Spatial.h"

namespace sc {
namespace {

// Frames per second for clips and mixer alike, so lengths can be counted: 800 frames are 0.1 s and
// 2000 are 0.25 s.
constexpr int kRate = 8000;

// A steady tone of `level`, long enough for every check here.
std::shared_ptr<const SoundSamples> Tone(float level, float seconds = 1) {
    auto s = std::make_shared<SoundSamples>();
    s->rate = kRate;
    s->samples.resize(size_t(seconds * kRate));
    // A step of 0.2 radians gives a period of about 31 samples. The windows measured here hold
    // dozens of periods, so the RMS comes close to level / sqrt(2) and the peak close to level.
    for (size_t i = 0; i < s->samples.size(); ++i) s->samples[i] = level * std::sin(0.2f * float(i));
    return s;
}

// Fills in what the mixer needs from an emitter's event. The level goes into `audible`, which
// already includes distance: the mixer pans by position but does not fade by it, so tests that
// want a fade must pass it in as `volume`.
AudioEvent Voice(uint64_t id, Vec3 at, bool spatial = true, float volume = 1) {
    AudioEvent e;
    e.voice = id;
    e.clip = "tone";
    e.position = at;
    e.spatial = spatial;
    e.audible = volume;
    return e;
}

struct Levels {
    float left = 0, right = 0, peak = 0;
};

// RMS of each channel and the largest sample over `frames` frames.
Levels Play(Mixer& m, int frames) {
    // The mix is interleaved stereo: frame i has its left sample at 2 * i and its right one at 2 *
    // i + 1.
    std::vector<float> out(size_t(2 * frames));
    m.Mix(out.data(), frames);
    Levels l;
    // Summed in double, so adding thousands of small squares doesn't lose precision.
    double sl = 0, sr = 0;
    for (int i = 0; i < frames; ++i) {
        sl += double(out[size_t(2 * i)]) * out[size_t(2 * i)];
        sr += double(out[size_t(2 * i + 1)]) * out[size_t(2 * i + 1)];
        l.peak = std::max({l.peak, std::fabs(out[size_t(2 * i)]), std::fabs(out[size_t(2 * i + 1)])});
    }
    l.left = float(std::sqrt(sl / frames));
    l.right = float(std::sqrt(sr / frames));
    return l;
}

Mixer Make() {
    MixerSettings s;
    // Must equal the rate of Tone, so that one clip sample fills one output frame and a 0.1 s clip
    // ends after 800 frames.
    s.rate = kRate;
    return Mixer(nullptr, s);
}

TEST(Mixer, AVoiceIsHeardFromWhereItIsAroundTheListener) {
    enum class Side { Left, Right, Even };
    struct Case {
        const char* what;
        Vec3 source;
        Quat listener;  // the listener stands at (0, 1, 0)
        Side louder;
    };
    const Quat facingRight = Quat::Euler(0, 90, 0);  // +z (ahead) turns to +x
    const Case cases[] = {
        {"to the left", {-5, 1, 0}, Quat::identity(), Side::Left},
        {"to the right", {5, 1, 0}, Quat::identity(), Side::Right},
        {"ahead", {0, 1, 5}, Quat::identity(), Side::Even},
        {"behind", {0, 1, -5}, Quat::identity(), Side::Even},
        {"above", {0, 9, 0}, Quat::identity(), Side::Even},
        {"ahead and to the left", {-3, 1, 5}, Quat::identity(), Side::Left},
        {"ahead of the world, to the left of a listener turned right", {0, 1, 5}, facingRight, Side::Left},
        {"to the world's right, ahead of a listener turned right", {5, 1, 0}, facingRight, Side::Even},
        {"at the listener itself", {0, 1, 0}, Quat::identity(), Side::Even},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new mixer for each case, so no gain still gliding and no limiter state carries over
        // from the last one.
        Mixer m = Make();
        m.SetListener({0, 1, 0}, c.listener);
        // Volume 0.5 on a tone of 0.5 has an amplitude of 0.25, so its mean square is 0.25 * 0.25
        // / 2 = 0.03125. The two channels together must add up to that from any direction.
        m.Start(Voice(1, c.source, true, 0.5f), Tone(0.5f));
        Levels l = Play(m, 2000);
        // Silence would pass the Even check, since 0 is near 0, so some sound is required first.
        ASSERT_GT(l.left + l.right, 0.05f);
        switch (c.louder) {
            case Side::Left: EXPECT_GT(l.left, 1.5f * l.right); break;
            case Side::Right: EXPECT_GT(l.right, 1.5f * l.left); break;
            case Side::Even: EXPECT_NEAR(l.left, l.right, 0.01f * (l.left + l.right)); break;
        }
        // Equal power: wherever it is, the total power is the same.
        EXPECT_NEAR(l.left * l.left + l.right * l.right, 0.5f * 0.5f * 0.5f * 0.5f / 2, 2e-3f);
    }
}

TEST(Mixer, TwoDVoicesAreHeardInBothChannelsAsTheyAre) {
    Mixer m = Make();
    m.SetListener({0, 0, 0}, Quat::identity());
    // Far to the left, but an interface sound: the position means nothing.
    m.Start(Voice(1, {-50, 0, 0}, false, 0.5f), Tone(0.5f));
    // A 2D voice goes into both channels at full level: 0.25 / sqrt(2), about 0.177 RMS each. A
    // spatial voice straight ahead is split by power and would give only 0.125.
    Levels l = Play(m, 2000);
    EXPECT_NEAR(l.left, 0.25f / std::sqrt(2.0f), 0.01f);
    EXPECT_NEAR(l.right, l.left, 1e-4f);
}

// Each change is followed by a block that is played and thrown away, so the next measurement sees
// settled gains and not the glide towards them.
TEST(Mixer, AMovingVoiceAndTheListenerTurningMoveTheBalance) {
    Mixer m = Make();
    m.SetListener({0, 0, 0}, Quat::identity());
    m.Start(Voice(7, {-4, 0, 0}), Tone(0.5f));
    Levels before = Play(m, 800);
    m.Update(7, {4, 0, 0}, 1, 1);
    Play(m, 800);  // the gains glide over one block
    Levels after = Play(m, 800);
    EXPECT_GT(before.left, 2 * before.right);
    EXPECT_GT(after.right, 2 * after.left);
    // The source stays at x = 4; only the listener's axes turn, which must swap the channels just
    // as moving the source did.
    m.SetListener({0, 0, 0}, Quat::Euler(0, 180, 0));  // turned round: right is left
    Play(m, 800);
    Levels turned = Play(m, 800);
    EXPECT_GT(turned.left, 2 * turned.right);
}

TEST(Mixer, DistanceLowersTheLevelAndSilencesBeyondTheMaximum) {
    // What a spatial emitter hands the mixer: its volume times DistanceGain.
    struct Case { float distance; };
    // Holds the level of the previous distance, so the list below has to stay in ascending order.
    float last = 2;
    for (Case c : {Case{0.5f}, Case{1}, Case{3}, Case{10}, Case{30}, Case{59}, Case{60}, Case{200}}) {
        SCOPED_TRACE(c.distance);
        const float gain = DistanceGain(c.distance, 1, 60, 1);
        Mixer m = Make();
        // Straight ahead the power is split evenly, so a full-level tone of 0.8 gives each channel
        // an RMS of 0.8 / 2 = 0.4.
        m.Start(Voice(1, {0, 0, c.distance}, true, gain), Tone(0.8f));
        const Levels l = Play(m, 1000);
        // Three ranges: full level up to 1 m, exactly zero from 60 m on, and strictly falling in
        // between.
        if (c.distance <= 1)
            EXPECT_NEAR(l.left, 0.8f / 2, 0.01f) << "full within the minimum distance";
        else if (c.distance >= 60)
            EXPECT_EQ(l.peak, 0.0f) << "silent from the maximum on";
        else
            EXPECT_LT(l.left, last) << "quieter further off";
        last = l.left;
    }
    // Both calls share the fade towards 60 m, so their ratio leaves only the inverse law, 1 / 2 at
    // 2 m.
    EXPECT_NEAR(DistanceGain(2, 1, 60, 1), 0.5f * DistanceGain(2, 1, 60, 0), 1e-6f)
        << "rolloff 1 halves the level at twice the minimum distance";
}

TEST(Mixer, TheLimiterKeepsEverySampleBelowFullScaleAndLetsQuietSoundsThrough) {
    struct Case {
        const char* what;
        int voices;
        float level;
        bool limited;  // the sum goes beyond the threshold
    };
    const Case cases[] = {
        {"one quiet voice", 1, 0.3f, false},
        {"a voice at full scale", 1, 1.0f, true},
        {"forty loud voices at once", 40, 0.9f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mixer m = Make();
        // 2D voices start together and in phase, so their peaks add up: forty at 0.9 would reach
        // 36 without a limiter.
        for (int i = 0; i < c.voices; ++i) m.Start(Voice(uint64_t(i + 1), {}, false, 1), Tone(c.level));
        const Levels l = Play(m, 4000);
        EXPECT_LT(l.peak, 1.0f);
        EXPECT_LE(l.peak, m.settings().ceiling + 1e-6f);
        if (c.limited) {
            // Shows that the sum really went over the threshold, so the low peak above is the
            // limiter's work and not a quiet mix.
            EXPECT_GT(m.peakBeforeLimiter(), m.settings().threshold);
            EXPECT_LT(m.limiterGain(), 1.0f);
        } else {
            EXPECT_NEAR(l.peak, c.level, 0.01f) << "untouched below the threshold";
            // Compared exactly: below the threshold the limiter must not touch the gain at all.
            EXPECT_EQ(m.limiterGain(), 1.0f);
        }
    }
}

TEST(Mixer, TheLimitersGainComesBackGraduallyOnceTheLoudPartHasPassed) {
    Mixer m = Make();
    // 0.25 s is 2000 frames, just what the first Play consumes, so `held` is the gain at the
    // moment the loud tone ends.
    m.Start(Voice(1, {}, false, 1), Tone(1.0f, 0.25f));  // loud, then done
    // Has to outlast all four Play calls, 19600 frames together; 3 s give 24000.
    m.Start(Voice(2, {}, false, 1), Tone(0.2f, 3));        // quiet, all along
    Play(m, 2000);
    const float held = m.limiterGain();
    EXPECT_LT(held, 0.9f);
    Play(m, 800);  // half a release time: on the way back, not there
    // The two bounds frame a partial recovery. With `held` at 0.8, the gain must now lie between
    // 0.82 and 0.9: it has moved, but covered less than half of the way to 1.
    EXPECT_GT(m.limiterGain(), held + 0.02f);
    EXPECT_LT(m.limiterGain(), 1 - 0.5f * (1 - held));
    Play(m, int(2.0f * kRate));  // ten release times
    EXPECT_NEAR(m.limiterGain(), 1.0f, 1e-3f);
    EXPECT_NEAR(Play(m, 800).peak, 0.2f, 0.01f) << "the quiet voice is back to its own level";
}

TEST(Mixer, VoicesEndStopAndGiveWayToLouderOnes) {
    MixerSettings s;
    s.rate = kRate;
    // Two slots are enough to see a third voice compete for a place by its level.
    s.maxVoices = 2;
    Mixer m(nullptr, s);
    m.Start(Voice(1, {}, false, 0.9f), Tone(0.1f, 0.1f));
    m.Start(Voice(2, {}, false, 0.1f), Tone(0.1f));
    m.Start(Voice(3, {}, false, 0.5f), Tone(0.1f));  // full: the quietest (2) goes
    EXPECT_EQ(m.voiceCount(), 2);
    m.Start(Voice(6, {}, false, 0.05f), Tone(0.1f));  // quieter than both: not started
    m.Stop(1);
    EXPECT_EQ(m.voiceCount(), 1) << "voices 3 and 1 were the two";
    // The number 1 was stopped above and can be started again, now from the beginning of its clip.
    m.Start(Voice(1, {}, false, 0.9f), Tone(0.1f, 0.1f));
    m.Stop(3);
    EXPECT_EQ(m.voiceCount(), 1);
    Play(m, 1000);  // voice 1's clip is 800 frames
    EXPECT_EQ(m.voiceCount(), 0);

    AudioEvent looped = Voice(4, {}, false);
    looped.loop = true;
    m.Start(looped, Tone(0.1f, 0.1f));
    // More than six passes of the 800-frame clip, so a voice that ignored `loop` would be gone.
    Play(m, 5000);
    EXPECT_EQ(m.voiceCount(), 1) << "a looping voice plays on";
    m.Start(Voice(5, {}, false), nullptr);
    m.Stop(999);
    EXPECT_EQ(m.voiceCount(), 1) << "no samples: no voice; an unknown stop: nothing";
}

// NaN spreads through every sum it enters, so a single bad voice could spoil the whole mix. Bad
// values come in three ways here: the listener's position, a voice's start, and an update to a
// voice that started well.
TEST(Mixer, BadNumbersFromAnEmitterNeverReachTheOutput) {
    Mixer m = Make();
    const float nan = std::nanf("");
    m.SetListener({nan, 0, 0}, Quat::identity());
    m.Start(Voice(1, {nan, 0, 0}, true, nan), Tone(0.5f));
    m.Start(Voice(2, {0, 0, 3}, true, 1), Tone(0.5f));
    m.Update(2, {0, nan, 0}, std::numeric_limits<float>::infinity(), 1);
    const Levels l = Play(m, 1000);
    // One NaN sample makes the RMS NaN, so this covers the whole block. The peak alone could miss
    // it, because comparisons with NaN are false and std::max may pass over it.
    EXPECT_TRUE(std::isfinite(l.left) && std::isfinite(l.right));
    EXPECT_LT(l.peak, 1.0f);
}

}  // namespace
}  // namespace sc

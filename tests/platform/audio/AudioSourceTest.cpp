/*
 * Steps a Runtime by hand, one fixed frame at a time, and checks what an emitter does when it is
 * told to play, layer, stop, wake or switch off. Most checks compare two records: the emitter's
 * own history() and the events() of the Audio device it plays through, tied together by a voice
 * number. Playing and stopping show in both at once, while a sound running out needs frames to
 * pass. The last tests replace the device's output with a fake one and put a limit on the device's
 * record.
 */
#include "platform/audio/AudioSource.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioListener.h"
#include "platform/scene/Scene.h"

namespace sc {
namespace {

// Frame counts in these tests follow from this step: 6 frames make 0.1 s, 30 make 0.5 s.
constexpr float kDt = 1.0f / 60.0f;

// rt must stay declared before audio, because members are initialised in order and audio is a
// reference obtained from rt. obj and src only point at things created in rt's scene, so nothing
// here deletes them.
struct AudioFixture : ::testing::Test {
    Runtime rt;
    Audio& audio = Audio::Of(rt);
    GameObject* obj = nullptr;
    AudioSource* src = nullptr;
    void SetUp() override {
        // The sink drops the lines, so expected warnings don't clutter the test output; the
        // capture is what the tests search.
        rt.log().SetSink([](LogLevel, std::string_view) {});
        rt.log().StartCapture();
        audio.AddClip("shot", 0.5f);
        audio.AddClip("click", 0.1f);
        obj = &rt.scene().CreateObject("Gun");
        // Away from the origin, so a position that was never copied into an event would show, and
        // later distances have to be measured from here.
        obj->transform().localPosition = {1, 2, 3};
        src = &obj->AddComponent<AudioSource>();
    }
    // Frames until the emitter stops, at most `limit`.
    int FramesUntilSilent(int limit = 1000) {
        // The check follows the frame, so a sound that ends during the first frame gives 1, never
        // 0. A result of -1 means still playing after `limit` frames, which the looping test
        // expects.
        for (int i = 1; i <= limit; ++i) {
            rt.Frame(kDt);
            if (!src->isPlaying()) return i;
        }
        return -1;
    }
};

TEST_F(AudioFixture, PlayIsRecordedOnTheEmitterAndTheDevice) {
    // Moves the clock to 0.1 s and the frame counter to 6, so the time and frame in the event
    // can't pass by being zero.
    rt.Run(6, kDt);
    src->clip = audio.FindClip("shot");
    src->volume = 0.6f;
    src->pitch = 1.2f;
    src->Play();
    ASSERT_TRUE(src->isPlaying());
    ASSERT_EQ(src->history().size(), 1u);
    const AudioEvent& e = src->history().back();
    EXPECT_EQ(e.kind, AudioEvent::Kind::Play);
    EXPECT_EQ(e.clip, "shot");
    EXPECT_EQ(e.source, "Gun");
    EXPECT_NEAR(e.time, 0.1, 1e-6);
    EXPECT_EQ(e.frame, 6u);
    EXPECT_FLOAT_EQ(e.volume, 0.6f);
    EXPECT_FLOAT_EQ(e.pitch, 1.2f);
    EXPECT_EQ(e.position, Vec3(1, 2, 3));
    // A started play has a nonzero voice, and the same number in both records shows that they
    // describe one sound.
    EXPECT_NE(e.voice, 0u);
    ASSERT_EQ(audio.events().size(), 1u);
    EXPECT_EQ(audio.events().back().voice, e.voice);
    EXPECT_EQ(audio.PlayCount("shot"), 1);
}

// The expected count is length / |pitch| * 60, so 0.5 s at pitch 2 gives 15 frames. The time scale
// is left out on purpose: if it counted, 0.5 s at scale 0.3 would take 100 frames instead of 30. A
// sound that never stopped returns -1, at least 2 away from every expected count, so the slack of
// one frame can't hide it.
TEST_F(AudioFixture, APlayEndsAfterTheClipLengthOverThePitchInRealTime) {
    struct Case { float length; float pitch; float timeScale; int frames; };
    const Case cases[] = {
        {0.5f, 1.0f, 1.0f, 30},
        {0.5f, 2.0f, 1.0f, 15},
        {0.5f, 0.5f, 1.0f, 60},
        {0.5f, -2.0f, 1.0f, 15},  // backwards, as fast
        {0.5f, 1.0f, 0.3f, 30},   // slow motion does not stretch sound
        {0.0f, 1.0f, 1.0f, 1},
    };
    for (const Case& c : cases) {
        rt.time().timeScale = c.timeScale;
        // The name "tone" is added again for each case and the returned clip must carry the new
        // length. Were the first one kept, the zero-length case would run 30 frames.
        src->clip = audio.AddClip("tone", c.length);
        src->pitch = c.pitch;
        src->Play();
        // One frame of slack: 30 frames of 1/60 s sum to a hair either side of 0.5 s in floats.
        EXPECT_NEAR(FramesUntilSilent(), c.frames, 1) << c.length << " s at pitch " << c.pitch;
    }
}

TEST_F(AudioFixture, LoopingAndHeldSoundsKeepPlaying) {
    src->clip = audio.FindClip("click");
    src->loop = true;
    src->Play();
    // 120 frames are 2 s, about twenty passes of the 0.1 s click, so -1 is the passing result.
    EXPECT_EQ(FramesUntilSilent(120), -1);
    // The play position wraps with the loop and stays inside the clip instead of counting total
    // time.
    EXPECT_LT(src->time(), 0.1f);
    src->loop = false;
    // At pitch 0 the position doesn't advance, so the clip never reaches its end. Looping is
    // switched off first, so only the pitch can be what keeps it going.
    src->pitch = 0;
    src->Play();
    EXPECT_EQ(FramesUntilSilent(120), -1);
}

TEST_F(AudioFixture, PlayingAgainRestartsAndStopEndsEverything) {
    src->clip = audio.FindClip("shot");
    src->Play();
    // Copied out now, because after the second Play the last history entry belongs to another
    // voice.
    uint64_t first = src->history().back().voice;
    rt.Run(10, kDt);
    src->Play();
    EXPECT_NEAR(src->time(), 0.0f, 1e-6f);
    // Play, then Stop of the old voice, then Play of the new one: a restart closes the running
    // voice before it opens another.
    ASSERT_EQ(audio.events().size(), 3u);
    EXPECT_EQ(audio.events()[1].kind, AudioEvent::Kind::Stop);
    EXPECT_EQ(audio.events()[1].voice, first);
    EXPECT_EQ(audio.events()[2].kind, AudioEvent::Kind::Play);

    // This is the fourth event. The Stop below then adds one for the restarted clip and one for
    // the click, which makes six.
    src->PlayOneShot(audio.FindClip("click"));
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(src->oneShotsPlaying(), 0);
    EXPECT_EQ(src->history().back().kind, AudioEvent::Kind::Stop);
    EXPECT_EQ(audio.events().size(), 6u) << "one stop for the clip, one for the one-shot";

    size_t before = audio.events().size();
    src->Stop();
    EXPECT_EQ(audio.events().size(), before) << "stopping silence records nothing";
}

TEST_F(AudioFixture, OneShotsLayerOverThePlayWithoutChangingIt) {
    src->clip = audio.FindClip("shot");
    src->volume = 0.8f;
    // The scale multiplies the emitter's volume: 0.8 * 0.5 gives the 0.4 expected in the event.
    src->PlayOneShot(audio.FindClip("click"), 0.5f);
    EXPECT_FALSE(src->isPlaying()) << "a one-shot is not the emitter's play";
    EXPECT_EQ(src->clip->name, "shot");
    const AudioEvent& e = src->history().back();
    EXPECT_EQ(e.kind, AudioEvent::Kind::OneShot);
    EXPECT_EQ(e.clip, "click");
    EXPECT_FLOAT_EQ(e.volume, 0.4f);
    src->PlayOneShot(audio.FindClip("click"));
    EXPECT_EQ(src->oneShotsPlaying(), 2);
    // The 0.1 s click lasts 6 frames; the seventh covers rounding in the summed steps.
    rt.Run(7, kDt);
    EXPECT_EQ(src->oneShotsPlaying(), 0);
    EXPECT_EQ(audio.PlayCount("click"), 2);
}

TEST_F(AudioFixture, PlayOnAwakePlaysOnEachActivationAndDeactivationStops) {
    auto& o = rt.scene().CreateObject("Ambience");
    // Switched off before the component is added, so clip, loop and playOnAwake are all set by the
    // time SetActive(true) starts it.
    o.SetActive(false);
    auto& amb = o.AddComponent<AudioSource>();
    amb.clip = audio.FindClip("shot");
    amb.loop = true;
    amb.playOnAwake = true;
    o.SetActive(true);
    EXPECT_TRUE(amb.isPlaying());
    o.SetActive(false);
    EXPECT_FALSE(amb.isPlaying());
    EXPECT_EQ(amb.history().back().kind, AudioEvent::Kind::Stop);
    o.SetActive(true);
    // One play for each of the two activations; the stop in between doesn't count as a play.
    EXPECT_EQ(audio.PlayCount("shot"), 2);

    // An emitter with playOnAwake but no clip stays silent, and says nothing.
    auto& empty = rt.scene().CreateObject("Empty");
    empty.SetActive(false);
    empty.AddComponent<AudioSource>().playOnAwake = true;
    empty.SetActive(true);
    EXPECT_FALSE(rt.log().Contains("AudioSource", LogLevel::Warning));

    // Built in a batch with its clip set before it wakes, an emitter stays quiet unless asked.
    {
        // The batch lasts until the closing brace, so the play count has to be read outside this
        // block.
        auto batch = rt.scene().BeginBatch();
        auto& quiet = rt.scene().CreateObject("Quiet").AddComponent<AudioSource>();
        quiet.clip = audio.FindClip("click");
    }
    EXPECT_EQ(audio.PlayCount("click"), 0);
}

TEST_F(AudioFixture, MissingClipsAreLoggedOnceAndPlayNothing) {
    // Played twice without a clip, so the count below can tell one warning per emitter from one
    // per call.
    src->Play();
    src->Play();
    src->PlayOneShot(nullptr);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_TRUE(audio.events().empty());
    int lines = 0;
    // Each comparison adds 1 for a matching line and 0 otherwise.
    for (auto& e : rt.log().captured()) lines += e.text.find("Play with no clip") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(rt.log().Contains("PlayOneShot with no clip", LogLevel::Warning));

    src->clip = audio.FindClip("shot");
    EXPECT_FALSE(src->SetClip("Sounds/nothing"));
    EXPECT_EQ(src->clip->name, "shot");
    EXPECT_TRUE(rt.log().Contains("no clip \"Sounds/nothing\"", LogLevel::Warning));
    EXPECT_TRUE(src->SetClip("click"));
    EXPECT_EQ(src->clip->name, "click");

    // A switched-off emitter would never run out: it refuses to start.
    src->SetEnabled(false);
    src->Play();
    src->PlayOneShot(src->clip);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(src->oneShotsPlaying(), 0);
    EXPECT_TRUE(rt.log().Contains("inactive or disabled emitter", LogLevel::Warning));
}

TEST_F(AudioFixture, AudibleVolumeFollowsGroupsAndDistance) {
    auto master = audio.AddMixerGroup("Master", 0.5f);
    auto sfx = audio.AddMixerGroup("SFX", 0.8f, master);
    // Had the second call changed the group to 0.1, the volume checked next would be 0.025 instead
    // of 0.5 * 0.8 * 0.5 = 0.2.
    EXPECT_EQ(audio.AddMixerGroup("SFX", 0.1f), sfx) << "the existing group is kept";
    src->volume = 0.5f;
    src->outputAudioMixerGroup = sfx;
    EXPECT_FLOAT_EQ(src->audibleVolume(), 0.5f * 0.8f * 0.5f);
    // The emitter feeds "SFX", so this shows that muting a parent silences the groups below it.
    master->mute = true;
    EXPECT_FLOAT_EQ(src->audibleVolume(), 0.0f);
    master->mute = false;
    // Without a group the volume of 0.5 is the only factor left beside distance.
    src->outputAudioMixerGroup = nullptr;

    src->spatial = true;
    src->minDistance = 2;
    src->maxDistance = 12;
    EXPECT_FLOAT_EQ(src->audibleVolume(), 0.5f) << "no listener: heard in full";
    auto& ear = rt.scene().CreateObject("Ear").AddComponent<AudioListener>();
    // Rolloff 0 is a straight fade to maxDistance; 1 adds the inverse law from minDistance
    // (2 / (2 + d - 2)) on top of it.
    struct Case { float distance, rolloff, gain; };
    // With a minimum of 2 and a maximum of 12, 7 m fades to (12 - 7) / 10 = 0.5, and rolloff 1
    // multiplies that by 2 / 7. At 4 m the fade is 0.8 and the inverse law 0.5, which gives 0.4.
    // Up to 2 m both stay at 1.
    const Case cases[] = {
        {0, 0, 1}, {2, 0, 1}, {7, 0, 0.5f}, {12, 0, 0}, {40, 0, 0},
        {0, 1, 1}, {2, 1, 1}, {4, 1, 0.5f * 0.8f}, {7, 1, 2.0f / 7 * 0.5f}, {12, 1, 0},
    };
    for (const Case& c : cases) {
        src->rolloff = c.rolloff;
        // Offset from the emitter's own (1, 2, 3) along one axis, so the distance is exactly
        // c.distance.
        ear.transform().localPosition = Vec3(1, 2, 3) + Vec3(0, 0, c.distance);
        EXPECT_NEAR(src->audibleVolume(), 0.5f * c.gain, 1e-5f) << c.distance << " m, rolloff " << c.rolloff;
    }
    // The last case left the listener 12 m away, where the gain is 0. The play is still recorded,
    // with the audible level it had at that moment.
    src->clip = audio.FindClip("shot");
    src->Play();
    EXPECT_NEAR(src->history().back().audible, 0.0f, 1e-6f) << "recorded at the listener's distance";
}

// Turns each call into a line of text, so a test can compare the whole sequence, order included.
// The list belongs to the test; this class only appends to it.
struct FakeOutput : AudioOutput {
    std::vector<std::string>* log;
    explicit FakeOutput(std::vector<std::string>* l) : log(l) {}
    void Start(const AudioEvent& e) override { log->push_back("start " + e.clip + " " + std::to_string(e.voice)); }
    void Stop(uint64_t v) override { log->push_back("stop " + std::to_string(v)); }
    void Update(uint64_t v, Vec3, float, float) override { log->push_back("update " + std::to_string(v)); }
    void SetListener(Vec3 p, Quat) override { log->push_back("listener " + ToString(p)); }
};

TEST_F(AudioFixture, TheOutputHearsStartsUpdatesStopsAndTheListener) {
    std::vector<std::string> out;
    audio.SetOutput(std::make_unique<FakeOutput>(&out));
    rt.scene().CreateObject("Ear").AddComponent<AudioListener>().transform().localPosition = {0, 1, 0};
    src->clip = audio.FindClip("shot");
    src->Play();
    uint64_t v = src->history().back().voice;
    rt.Frame(kDt);
    src->Stop();
    // Start and stop are passed on by Play and Stop themselves, outside the frame. The single
    // frame in between sends the voice update first and the listener after it.
    std::vector<std::string> want = {"start shot " + std::to_string(v), "update " + std::to_string(v),
                                     "listener " + ToString(Vec3(0, 1, 0)), "stop " + std::to_string(v)};
    EXPECT_EQ(out, want);
}

TEST_F(AudioFixture, TheDeviceRecordKeepsItsNewestEvents) {
    audio.historyLimit = 3;
    src->clip = audio.FindClip("click");
    // The five one-shots get voices 1 to 5; with a limit of 3 the device keeps 3, 4 and 5, so the
    // oldest one left is 3.
    for (int i = 0; i < 5; ++i) src->PlayOneShot(src->clip);
    ASSERT_EQ(audio.events().size(), 3u);
    EXPECT_EQ(audio.events().front().voice, 3u);
    EXPECT_LE(src->history().size(), 64u);
}

}  // namespace
}  // namespace sc

// The scene's named sounds: one emitter per entry, played by the first matching name with
// a volume and pitch spread drawn from the device's generator.
#include <gtest/gtest.h>

#include <set>

#include "content/Content.h"
#include "frontend/AudioManager.h"
#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Scene.h"

namespace game {
namespace {

// Builds an audio manager from hand-made entries and checks the emitters it creates and what
// playing by name does to them. Results are read from three places: the emitter stored in each
// entry, the play count kept per clip path, and the captured log. The last test swaps the
// hand-made entries for the game's own table and checks that the expected names are in it.
class Sounds : public ::testing::Test {
protected:
    sc::Runtime rt;
    // Members are initialised in the order declared: the audio device needs the runtime, and the
    // mixer group below needs the device.
    sc::Audio& audio = sc::Audio::Of(rt);
    std::shared_ptr<sc::AudioMixerGroup> sfx = audio.AddMixerGroup("SFX", 0.8f);

    void SetUp() override { rt.log().SetMinLevel(sc::LogLevel::Error); }

    Sound Entry(const std::string& name, const std::string& clip, bool loop = false) {
        Sound s;
        s.name = name;
        s.clip = audio.AddClip(clip, 2);
        s.loop = loop;
        return s;
    }

    AudioManager& Manager(std::vector<Sound> sounds) {
        // The batch stays open until the return, so the group and the entries are set while it is
        // still open. Tests read the emitters straight after this call, with no frame run between.
        auto batch = rt.scene().BeginBatch();
        auto& m = rt.scene().CreateObject("AudioManager").AddComponent<AudioManager>();
        m.mixerGroup = sfx;
        m.sounds = std::move(sounds);
        return m;
    }
};

TEST_F(Sounds, EachEntryGetsItsOwnEmitterWithItsClipLoopingAndGroup) {
    AudioManager& m = Manager({Entry("Ambience", "Sounds/Ambience", true), Entry("woosh", "Sounds/woosh")});
    auto sources = m.gameObject().GetComponents<sc::AudioSource>();
    ASSERT_EQ(sources.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(m.sounds[i].source, sources[i]);
        EXPECT_EQ(sources[i]->clip, m.sounds[i].clip);
        EXPECT_EQ(sources[i]->loop, m.sounds[i].loop);
        EXPECT_EQ(sources[i]->outputAudioMixerGroup, sfx);
        EXPECT_FALSE(sources[i]->isPlaying());
    }
}

TEST_F(Sounds, ANamePresentTwicePlaysTheFirstEntry) {
    // The two entries share a name but not a clip path, so the play counts show which one was
    // played.
    AudioManager& m = Manager({Entry("woosh", "Sounds/first"), Entry("woosh", "Sounds/second")});
    m.Play("woosh");
    EXPECT_TRUE(m.sounds[0].source->isPlaying());
    EXPECT_FALSE(m.sounds[1].source->isPlaying());
    EXPECT_EQ(audio.PlayCount("Sounds/first"), 1);
    EXPECT_EQ(audio.PlayCount("Sounds/second"), 0);
}

TEST_F(Sounds, NamesMatchExactlyAndAMissingOneOnlyWarns) {
    AudioManager& m = Manager({Entry("woosh", "Sounds/woosh")});
    rt.log().StartCapture();
    for (const char* name : {"Woosh", "woosh ", "swish", ""}) {
        SCOPED_TRACE(name);
        m.Play(name);
        EXPECT_TRUE(rt.log().Contains("Sound: " + std::string(name) + " not found!", sc::LogLevel::Warning));
    }
    EXPECT_EQ(audio.PlayCount("Sounds/woosh"), 0);
}

TEST_F(Sounds, VolumeThenPitchAreDrawnWithinHalfTheirVarianceEitherSide) {
    Sound s = Entry("swish", "Sounds/swish");
    s.volume = 0.6f;
    s.volumeVariance = 0.1f;
    s.pitch = 1.2f;
    s.pitchVariance = 0.3f;
    AudioManager& m = Manager({s});
    sc::AudioSource& src = *m.sounds[0].source;
    // A copy of the generator yields the same numbers as the original, provided Play draws exactly
    // twice, volume first and then pitch. An extra draw or a swapped order would break every later
    // comparison. A variance of 0.1 means a factor from 0.95 to 1.05, so the volume stays between
    // 0.57 and 0.63.
    sc::Random mirror = rt.random();
    std::set<float> volumes;
    for (int i = 0; i < 200; ++i) {
        m.Play("swish");
        const float u = mirror.Range(-0.05f, 0.05f);
        const float w = mirror.Range(-0.15f, 0.15f);
        ASSERT_FLOAT_EQ(src.volume, 0.6f * (1 + u));
        ASSERT_FLOAT_EQ(src.pitch, 1.2f * (1 + w));
        // The small margin allows for float rounding at the ends of the range.
        ASSERT_GE(src.volume, 0.6f * 0.95f - 1e-6f);
        ASSERT_LE(src.volume, 0.6f * 1.05f + 1e-6f);
        volumes.insert(src.volume);
    }
    EXPECT_GT(volumes.size(), 100u) << "the volume does not vary";
}

TEST_F(Sounds, PlayingAgainRestartsFromTheStart) {
    AudioManager& m = Manager({Entry("Reload", "Sounds/Reload")});
    m.Play("Reload");
    // Playback has to be well under way first, or a time of 0 after the second Play would prove
    // nothing.
    rt.Run(30);
    sc::AudioSource& src = *m.sounds[0].source;
    EXPECT_GT(src.time(), 0.4f);
    m.Play("Reload");
    EXPECT_TRUE(src.isPlaying());
    EXPECT_EQ(src.time(), 0.0f);
    EXPECT_EQ(audio.PlayCount("Sounds/Reload"), 2);
}

TEST_F(Sounds, TheSceneTableHasTheSoundsTheGameAsksFor) {
    rt.log().StartCapture();
    content::BuildAudioManager(rt.scene());
    EXPECT_FALSE(rt.log().Contains("", sc::LogLevel::Warning));
    auto* m = rt.scene().FindObjectOfType<AudioManager>();
    ASSERT_NE(m, nullptr);
    std::set<std::string> names;
    for (const Sound& s : m->sounds) {
        names.insert(s.name);
        EXPECT_NE(s.source, nullptr) << s.name;
        EXPECT_NE(s.clip, nullptr) << s.name;
    }
    for (const char* wanted : {"Ambience", "woosh", "swish", "Reload", "ReloadNoAmmoLeft"})
        EXPECT_TRUE(names.count(wanted)) << wanted;
    // The entry is looked up by name, so the table may be reordered freely.
    for (const Sound& s : m->sounds)
        if (s.name == "Ambience") {
            EXPECT_TRUE(s.source->loop);
        }
}

}  // namespace
}  // namespace game

// The shipped sounds, synthesised as the desktop client makes them, played by the shipped
// templates that make them in a mission and heard through the mixer's own output: where a
// guard's shot seems to come from, and a firefight that never clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/audio/Synth.h"
#include "common/Layers.h"
#include "content/Builders.h"
#include "content/Content.h"
#include "content/WeaponTemplates.h"
#include "enemies/EnemyAI.h"
#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/core/DataReader.h"
#include "platform/scene/Scene.h"

namespace strikecell {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kRate = 44100;
constexpr int kFramesPerStep = kRate / 60;

struct Heard {
    float left = 0, right = 0, peak = 0;
};

class SoundScene : public ::testing::Test {
protected:
    sc::Runtime rt;
    sc::Mixer* mixer = nullptr;
    sc::GameObject* ear = nullptr;

    void SetUp() override {
        rt.log().SetMinLevel(sc::LogLevel::Error);
        game::layers::Setup(rt.scene());
        game::content::RegisterComponentTypes(rt);
        game::content::RegisterEnemyTemplates(rt);
        game::content::RegisterWeaponTemplates(rt);
        game::content::RegisterGadgetTemplates(rt);

        sc::DataReader doc = sc::DataReader::Open(std::string(SC_DATA_DIR_FOR_TESTS) + "/sounds.json", rt.log(),
                                                  "no sounds are synthesised");
        auto table = std::make_shared<std::map<std::string, SynthParams>>(ParseSynth(doc));
        auto made = std::make_shared<std::map<std::string, std::shared_ptr<const sc::SoundSamples>>>();
        sc::Audio& audio = sc::Audio::Of(rt);
        sc::MixerSettings settings;
        settings.rate = kRate;
        // As the client's output: the description when there is one, else the soft tick.
        auto out = std::make_unique<sc::Mixer>(
            [table, made, &audio](const std::string& clip) -> std::shared_ptr<const sc::SoundSamples> {
                auto& s = (*made)[clip];
                if (!s) {
                    auto d = table->find(clip);
                    auto c = audio.FindClip(clip);
                    s = std::make_shared<SynthSound>(Synthesize(
                        d != table->end() ? d->second : FallbackSound(clip, c ? c->length : 0.2f), kRate));
                }
                return s;
            },
            settings);
        mixer = out.get();
        audio.SetOutput(std::move(out));
        ear = &rt.scene().CreateObject("Ear");
        ear->AddComponent<sc::AudioListener>();
        ear->transform().localPosition = {0, 1.6f, 0};
    }

    // One frame of the game, then that frame's share of sound.
    Heard Step(int frames = 1) {
        Heard h;
        double sl = 0, sr = 0;
        std::vector<float> buf(2 * kFramesPerStep);
        for (int f = 0; f < frames; ++f) {
            rt.Frame(kDt);
            mixer->Mix(buf.data(), kFramesPerStep);
            for (int i = 0; i < kFramesPerStep; ++i) {
                const float l = buf[size_t(2 * i)], r = buf[size_t(2 * i + 1)];
                sl += double(l) * l;
                sr += double(r) * r;
                h.peak = std::max({h.peak, std::fabs(l), std::fabs(r)});
            }
        }
        h.left = float(std::sqrt(sl / (frames * kFramesPerStep)));
        h.right = float(std::sqrt(sr / (frames * kFramesPerStep)));
        return h;
    }

    game::EnemyAI& Guard(sc::Vec3 at) {
        sc::GameObject* g = rt.scene().Instantiate("Spawnables/Enemy", at, sc::Quat::identity());
        EXPECT_NE(g, nullptr);
        game::EnemyAI* ai = g ? g->GetComponent<game::EnemyAI>() : nullptr;
        EXPECT_NE(ai, nullptr);
        // Held where it stands: only its sounds matter here.
        ai->SetEnabled(false);
        return *ai;
    }

    sc::AudioSource& GunOf(game::EnemyAI& ai) {
        sc::AudioSource* s = ai.gunSound;
        EXPECT_NE(s, nullptr);
        return *s;
    }
};

TEST_F(SoundScene, AGuardsShotIsHeardFromItsSideOfTheListener) {
    enum class Side { Left, Right, Even };
    struct Case {
        const char* what;
        sc::Vec3 guard;  // feet; the listener's ears are at (0, 1.6, 0)
        float yaw;       // of the listener
        Side louder;
    };
    const Case cases[] = {
        {"to the left", {-6, 0, 0}, 0, Side::Left},
        {"to the right", {6, 0, 0}, 0, Side::Right},
        {"ahead", {0, 0, 6}, 0, Side::Even},
        {"behind", {0, 0, -6}, 0, Side::Even},
        {"ahead of the world, the listener turned right: on its left", {0, 0, 6}, 90, Side::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ear->transform().localRotation = sc::Quat::Euler(0, c.yaw, 0);
        game::EnemyAI& ai = Guard(c.guard);
        Step();  // the listener's pose reaches the mixer at the end of a frame
        GunOf(ai).Play();
        const Heard h = Step(6);
        ASSERT_GT(h.left + h.right, 0.01f) << "heard at all";
        switch (c.louder) {
            case Side::Left: EXPECT_GT(h.left, 2 * h.right); break;
            case Side::Right: EXPECT_GT(h.right, 2 * h.left); break;
            // The muzzle sits a little right of the guard's centre: nearly even.
            case Side::Even: EXPECT_NEAR(h.left, h.right, 0.1f * (h.left + h.right)); break;
        }
        rt.scene().Destroy(ai.gameObject());
        Step(40);
    }
}

TEST_F(SoundScene, AGuardsShotFadesWithDistance) {
    float last = 1e9f;
    for (float d : {2.0f, 6.0f, 15.0f, 40.0f}) {
        SCOPED_TRACE(d);
        game::EnemyAI& ai = Guard({0, 0, d});
        Step();
        GunOf(ai).Play();
        const Heard h = Step(6);
        EXPECT_LT(h.left, last);
        last = h.left;
        rt.scene().Destroy(ai.gameObject());
        Step(40);
    }
}

// Four players firing their fastest shipped guns (their own shot at the gun, the others'
// at their bodies), eight guards firing round after round, and blasts close by: the sum goes
// far past full scale, and no sample of what is heard reaches it.
TEST_F(SoundScene, AFullFirefightNeverReachesFullScale) {
    std::vector<float> rates;
    sc::DataReader guns = sc::DataReader::Open(std::string(SC_DATA_DIR_FOR_TESTS) + "/guns.json", rt.log(), "no guns");
    for (sc::DataReader g : guns.List("guns")) {
        float rate = 1;
        g.Object("fields").Object("GunScript").Read("FireRate", rate);
        rates.push_back(rate);
    }
    std::sort(rates.begin(), rates.end());
    ASSERT_GE(rates.size(), 4u);

    struct Shooter {
        const char* effect;
        sc::Vec3 at;
        float every, next = 0;
    };
    std::vector<Shooter> players = {
        {"Shot", {0.2f, 1.4f, 0.4f}, rates[0]},  // the listener's own gun
        {"Sounds/Shot", {-1.5f, 1, 1}, rates[1]},
        {"Sounds/Shot", {1.5f, 1, 0.5f}, rates[2]},
        {"Sounds/Shot", {0, 1, -2}, rates[3]},
    };
    std::vector<game::EnemyAI*> guards;
    for (int i = 0; i < 8; ++i)
        guards.push_back(&Guard({float(i - 4) * 2, 0, 5 + float(i % 3) * 3}));
    const float burst = guards.front()->time_between_shots;
    ASSERT_GT(burst, 0);
    std::vector<Shooter> blasts = {{"Explosion", {2, 0, 3}, 0.5f}, {"SmallExplosion", {-2, 0, 2}, 0.7f}};

    float peak = 0, guardClock = 0;
    double energy = 0;
    const float seconds = 2.5f;
    for (float t = 0; t < seconds; t += kDt) {
        for (auto* list : {&players, &blasts})
            for (Shooter& s : *list)
                if (t >= s.next) {
                    s.next += s.every;
                    ASSERT_NE(rt.scene().Instantiate(s.effect, s.at, sc::Quat::identity()), nullptr) << s.effect;
                }
        if ((guardClock -= kDt) <= 0) {
            guardClock += burst;
            for (game::EnemyAI* g : guards) GunOf(*g).Play();
        }
        const Heard h = Step();
        peak = std::max(peak, h.peak);
        energy += double(h.left) * h.left;
    }
    EXPECT_GT(mixer->peakBeforeLimiter(), 1.5f) << "the sum would have clipped";
    EXPECT_LT(peak, 1.0f) << "no sample at or beyond full scale";
    EXPECT_GT(std::sqrt(energy / (seconds * 60)), 0.1) << "and it is still loud";
}

}  // namespace
}  // namespace strikecell

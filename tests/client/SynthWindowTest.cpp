// The desktop's sound output itself, through SDL's disk driver: what the audio thread
// writes for a voice placed around the listener. (A program of its own because it links
// the SDL client; it opens no window.)
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "client/sdl/SdlAudio.h"
#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"

namespace strikecell {
namespace {

struct Written {
    float left = 0, right = 0, peak = 0;
};

// Reads what the disk driver wrote: interleaved 32-bit float stereo.
Written Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<float> s;
    float v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) s.push_back(v);
    Written w;
    double l = 0, r = 0;
    const size_t frames = s.size() / 2;
    for (size_t i = 0; i < frames; ++i) {
        l += double(s[2 * i]) * s[2 * i];
        r += double(s[2 * i + 1]) * s[2 * i + 1];
        w.peak = std::max({w.peak, std::fabs(s[2 * i]), std::fabs(s[2 * i + 1])});
    }
    if (frames) {
        w.left = float(std::sqrt(l / double(frames)));
        w.right = float(std::sqrt(r / double(frames)));
    }
    return w;
}

TEST(SdlAudioOutput, WritesAVoiceIntoTheChannelOfItsSideAndNeverPastFullScale) {
    enum class Side { Left, Right, Even };
    struct Case {
        const char* what;
        sc::Vec3 at;  // the listener stands at the origin facing +z
        int voices;
        Side louder;
    };
    const Case cases[] = {
        {"a shot to the left", {-4, 0, 0}, 1, Side::Left},
        {"a shot to the right", {4, 0, 0}, 1, Side::Right},
        {"a shot ahead", {0, 0, 4}, 1, Side::Even},
        {"a volley of twenty shots behind", {0, 0, -1}, 20, Side::Even},
    };
    const std::string file = ::testing::TempDir() + "strikecell_disk_audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(file.c_str());
        sc::Runtime rt;
        rt.log().SetMinLevel(sc::LogLevel::Error);
        {
            auto out = SdlAudioOutput::Open(rt.log());
            if (!out) GTEST_SKIP() << "SDL has no disk audio driver here";
            SynthParams shot;
            shot.wave = "noise";
            shot.length = 0.3f;
            shot.decay = 0;
            shot.volume = 1;
            out->Prepare(sc::Audio::Of(rt), {{"Sounds/Shot", shot}});
            out->SetListener({0, 0, 0}, sc::Quat::identity());
            for (int i = 0; i < c.voices; ++i) {
                sc::AudioEvent e;
                e.kind = sc::AudioEvent::Kind::OneShot;
                e.clip = "Sounds/Shot";
                e.voice = uint64_t(i + 1);
                e.position = c.at;
                e.spatial = true;
                e.audible = 1;
                out->Start(e);
            }
            SDL_Delay(400);
        }  // closing the device ends the file
        const Written w = Read(file);
        ASSERT_GT(w.left + w.right, 0.01f) << "something was written";
        EXPECT_LT(w.peak, 1.0f);
        switch (c.louder) {
            case Side::Left: EXPECT_GT(w.left, 3 * w.right); break;
            case Side::Right: EXPECT_GT(w.right, 3 * w.left); break;
            case Side::Even: EXPECT_NEAR(w.left, w.right, 0.05f * (w.left + w.right)); break;
        }
    }
    std::remove(file.c_str());
}

}  // namespace
}  // namespace strikecell

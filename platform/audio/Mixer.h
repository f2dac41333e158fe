#pragma once
// The software mixer behind a real output: voices of mono clips summed into interleaved
// stereo, each spatial voice balanced by where it is around the listener (its distance
// fade is already in the volume the emitter gives), 2D voices (the interface) in both
// channels at their volume, and a peak limiter on the sum so that no sample reaches full
// scale however many sounds pile up.
//
// Not thread-safe: an output that mixes on an audio thread (the SDL client) holds its own
// lock around every call.
//
//   sc::Mixer mixer([&](const std::string& clip) { return library.Find(clip); });
//   audio.SetOutput(...);            // or forward AudioOutput calls to it
//   mixer.Mix(buffer, frames);       // frames of left, right
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/Spatial.h"

namespace sc {

/// Mono samples in [-1, 1] at `rate` frames per second.
struct SoundSamples {
    int rate = 44100;
    std::vector<float> samples;
};

struct MixerSettings {
    /// Output frames per second.
    int rate = 44100;
    /// Voices sounding at once; a new voice beyond it takes the place of the quietest, or
    /// is dropped when it is quieter still.
    int maxVoices = 96;
    /// The limiter leaves peaks up to `threshold` alone and bends louder ones smoothly
    /// (a soft knee) towards `ceiling`, which no output sample reaches.
    float threshold = 0.7f;
    float ceiling = 0.98f;
    /// Seconds for the limiter's gain to recover most of the way (1/e of the gap) once
    /// the peak has passed; the attack is immediate (no look-ahead, no added latency).
    float release = 0.2f;
};

class Mixer final : public AudioOutput {
public:
    /// Finds a clip's samples by name; null when there are none (the voice is not started).
    using SoundFinder = std::function<std::shared_ptr<const SoundSamples>(const std::string& clip)>;

    explicit Mixer(SoundFinder sounds, MixerSettings settings = {});

    /// A voice of `e.clip`, found through the finder.
    void Start(const AudioEvent& e) override;
    /// A voice of the given samples (for an output that looks clips up outside its lock).
    void Start(const AudioEvent& e, std::shared_ptr<const SoundSamples> sound);
    void Stop(uint64_t voice) override;
    void Update(uint64_t voice, Vec3 position, float volume, float pitch) override;
    void SetListener(Vec3 position, Quat rotation) override;

    /// Writes `frames` frames of interleaved stereo (left, right) to `out` and moves every
    /// voice on; voices that reach the end of a clip that does not loop are dropped.
    void Mix(float* out, int frames);

    int voiceCount() const { return static_cast<int>(voices_.size()); }
    /// The limiter's gain now (1: untouched).
    float limiterGain() const { return gain_; }
    /// The loudest sample of the sum before the limiter since creation: how hard it has
    /// had to work.
    float peakBeforeLimiter() const { return peak_; }
    const MixerSettings& settings() const { return settings_; }

private:
    struct Voice {
        uint64_t id = 0;
        std::shared_ptr<const SoundSamples> sound;
        double pos = 0;
        float volume = 1, pitch = 1;
        bool loop = false, spatial = false, started = false;
        Vec3 position{};
        StereoGain applied{};  // the gains at the end of the last block, ramped from
    };
    void MixVoice(Voice& v, float* out, int frames);
    void Limit(float* out, int frames);
    float Knee(float peak) const;

    SoundFinder sounds_;
    MixerSettings settings_;
    std::vector<Voice> voices_;
    Vec3 listener_{};
    Quat listenerRotation_ = Quat::identity();
    float gain_ = 1;
    float releaseCoef_ = 0;
    float peak_ = 0;
};

}  // namespace sc

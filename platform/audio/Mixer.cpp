/*
 * Keeps a list of voices and renders them block by block into one stereo buffer. Start, Stop,
 * Update and SetListener only change stored state; Mix then adds each voice with its gains, drops
 * the finished ones and runs the sum through the limiter. Voice positions, last applied gains and
 * the limiter gain carry over between blocks, which keeps the sound continuous across calls.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/Audio.h"

namespace sc {

namespace {
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Negative and non-finite volumes become silence, so they cannot spoil the sum or the search for
// the quietest voice.
float Level(float v) { return std::isfinite(v) ? std::max(0.0f, v) : 0.0f; }
}  // namespace

Mixer::Mixer(SoundFinder sounds, MixerSettings settings) : sounds_(std::move(sounds)), settings_(settings) {
    settings_.rate = std::max(1, settings_.rate);
    settings_.maxVoices = std::max(1, settings_.maxVoices);
    settings_.ceiling = std::clamp(settings_.ceiling, 0.01f, 0.999f);
    // Keeping the threshold below the ceiling keeps the divisor in Knee above zero.
    settings_.threshold = std::clamp(settings_.threshold, 0.0f, settings_.ceiling * 0.999f);
    // Per-frame decay of the gain gap: 0.2 s at 44100 is 8820 frames, after which 1/e of the gap
    // is left.
    releaseCoef_ = std::exp(-1.0f / (std::max(1e-3f, settings_.release) * float(settings_.rate)));
}

void Mixer::Start(const AudioEvent& e) { Start(e, sounds_ ? sounds_(e.clip) : nullptr); }

void Mixer::Start(const AudioEvent& e, std::shared_ptr<const SoundSamples> sound) {
    // An empty sound has nothing to index, and its size would be a zero divisor when a loop wraps.
    if (!sound || sound->samples.empty() || sound->rate <= 0) return;
    if (static_cast<int>(voices_.size()) >= settings_.maxVoices) {
        // The quietest gives way: under a heavy load what is far off drops first.
        auto quietest = std::min_element(voices_.begin(), voices_.end(),
                                         [](const Voice& a, const Voice& b) { return a.volume < b.volume; });
        if (quietest->volume > Level(e.audible)) return;  // quieter than all: not heard
        voices_.erase(quietest);
    }
    Voice v;
    v.id = e.voice;
    v.sound = std::move(sound);
    v.volume = Level(e.audible);
    v.pitch = e.pitch;
    v.loop = e.loop;
    v.spatial = e.spatial;
    // With no usable position the voice sits at the listener, which pans it to the centre.
    v.position = Finite(e.position) ? e.position : listener_;
    voices_.push_back(std::move(v));
}

void Mixer::Stop(uint64_t voice) {
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void Mixer::Update(uint64_t voice, Vec3 position, float volume, float pitch) {
    for (Voice& v : voices_)
        if (v.id == voice) {
            v.volume = Level(volume);
            v.pitch = pitch;
            if (Finite(position)) v.position = position;
        }
}

void Mixer::SetListener(Vec3 position, Quat rotation) {
    if (Finite(position)) listener_ = position;
    listenerRotation_ = rotation;
}

void Mixer::MixVoice(Voice& v, float* out, int frames) {
    const std::vector<float>& s = v.sound->samples;
    StereoGain target = v.spatial ? PanGains(v.position, listener_, listenerRotation_) : StereoGain{};
    target.left *= v.volume;
    target.right *= v.volume;
    // The gains glide over the block from where the last one left them, so that a voice
    // moving across the listener, or a volume change, does not click.
    const StereoGain from = v.started ? v.applied : target;
    v.started = true;
    v.applied = target;
    // Source samples per output frame: a 22050 sound at pitch 1 into 44100 steps by 0.5, so each
    // sample is read twice. The floor of 0.01 keeps the step above zero.
    const double step = double(std::max(std::fabs(v.pitch), 0.01f)) * v.sound->rate / settings_.rate;
    if (from.left == 0 && from.right == 0 && target.left == 0 && target.right == 0) {
        // Silent (beyond its distance): it still moves on, so it stays in time.
        v.pos += step * frames;
        if (v.loop) v.pos = std::fmod(v.pos, double(s.size()));
        return;
    }
    const float inv = 1.0f / float(frames);
    for (int i = 0; i < frames; ++i) {
        if (v.pos >= double(s.size())) {
            if (!v.loop) break;
            v.pos = std::fmod(v.pos, double(s.size()));
        }
        // Reaches 1 on the last frame, so the next block starts from exactly these gains; with 4
        // frames it runs 0.25, 0.5, 0.75, 1.
        const float t = float(i + 1) * inv;
        const float x = s[size_t(v.pos)];
        out[2 * i] += x * (from.left + (target.left - from.left) * t);
        out[2 * i + 1] += x * (from.right + (target.right - from.right) * t);
        v.pos += step;
    }
}

float Mixer::Knee(float peak) const {
    const float t = settings_.threshold, c = settings_.ceiling;
    if (peak <= t) return peak;
    // Meets the straight part at the threshold with slope 1, then flattens: with 0.7 and 0.98, a
    // peak of 1.0 comes out near 0.92.
    return t + (c - t) * std::tanh((peak - t) / (c - t));
}

void Mixer::Limit(float* out, int frames) {
    for (int i = 0; i < frames; ++i) {
        float& l = out[2 * i];
        float& r = out[2 * i + 1];
        // Silences just this frame, before an infinite value could stay in peak_.
        if (!std::isfinite(l) || !std::isfinite(r)) l = r = 0;
        const float peak = std::max(std::fabs(l), std::fabs(r));
        peak_ = std::max(peak_, peak);
        // One gain for both channels, taken from the louder, so limiting does not shift the stereo
        // balance.
        const float wanted = peak > settings_.threshold ? Knee(peak) / peak : 1.0f;
        // Down at once, so the peak itself is held; back up slowly, so that the level does
        // not pump with every wave.
        gain_ = wanted < gain_ ? wanted : wanted + (gain_ - wanted) * releaseCoef_;
        l *= gain_;
        r *= gain_;
    }
}

void Mixer::Mix(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + 2 * frames, 0.0f);
    for (Voice& v : voices_) MixVoice(v, out, frames);
    // Erased only after the loop over voices_, which erasing would invalidate. Looping voices stay
    // until Stop or until a louder one displaces them.
    std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.pos >= double(v.sound->samples.size()); });
    Limit(out, frames);
}

}  // namespace sc

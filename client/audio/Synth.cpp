/*
 * Turns short sound descriptions into mono samples. ParseSynth reads the descriptions into
 * SynthParams by clip name, FallbackSound makes one up for a clip that has none, and Synthesize
 * renders either kind sample by sample. Each sample passes through oscillator, noise mix,
 * smoothing, envelope and volume, in that order. No state outlives a call, so the same parameters
 * and rate give the same samples.
 */
#include "client/audio/Synth.h"

#include "platform/core/DataReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>


#include "platform/core/Log.h"

namespace strikecell {

namespace {
constexpr float kTau = 6.28318530718f;

// Phase counts cycles, not radians, and only its fraction matters. Noise ignores the phase and
// advances rng instead, so the caller must keep rng between samples.
float Wave(const std::string& w, float phase, uint32_t& rng) {
    const float f = phase - std::floor(phase);
    if (w == "square") return f < 0.5f ? 1.0f : -1.0f;
    if (w == "saw") return 2 * f - 1;
    if (w == "triangle") return 1 - 4 * std::fabs(f - 0.5f);
    if (w == "noise") {
        rng = rng * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^23 span 0 to just under 2, so the result lies in [-1, 1).
        return float(rng >> 8) / float(1u << 23) - 1;
    }
    return std::sin(kTau * f);
}
}  // namespace

SynthSound Synthesize(const SynthParams& p, int rate) {
    SynthSound s;
    s.rate = rate;
    const int one = std::max(1, int(p.length * float(rate)));
    // A step is never shorter than one copy, so copies cannot overlap. With length 0.12, gap 0.5
    // and repeat 3 at 44100 Hz, one is 5292 and step 27342, giving 2 * 27342 + 5292 = 59976
    // samples.
    const int step = std::max(one, int((p.length + p.gap) * float(rate)));
    const int copies = std::clamp(p.repeat, 1, 16);
    s.samples.assign(size_t(step * (copies - 1) + one), 0.0f);
    const float f1 = p.freqEnd < 0 ? p.freq : p.freqEnd;
    uint32_t rng = 0x9e3779b9u;
    for (int c = 0; c < copies; ++c) {
        double phase = 0;
        float smooth = 0;
        for (int i = 0; i < one; ++i) {
            const float t = float(i) / float(rate);
            const float u = float(i) / float(one);
            // Adding up the phase keeps the wave continuous while the frequency sweeps.
            phase += double(p.freq + (f1 - p.freq) * u) / rate;
            float v = Wave(p.wave, float(phase), rng);
            if (p.noise > 0) v = v * (1 - p.noise) + Wave("noise", 0, rng) * p.noise;
            // One-pole smoothing: 0 passes the input through, and at 1 the output would stay at
            // its initial silence, which is why ParseSynth stops at 0.99.
            smooth = smooth * p.lowpass + v * (1 - p.lowpass);
            float env = t < p.attack ? t / std::max(p.attack, 1e-5f) : 1.0f;
            // With attack 0.005 and decay 0.1, the level at 0.205 s is 2^-2, a quarter.
            if (p.decay > 0 && t >= p.attack) env *= std::exp2(-(t - p.attack) / p.decay);
            // A short fade at the end so that nothing clicks.
            const float tail = float(one - i) / (0.005f * float(rate));
            // At 44100 Hz the fade covers about the last 220 samples; before that tail exceeds 1
            // and min leaves the level alone.
            env *= std::min(1.0f, tail);
            if (p.tremolo > 0) env *= 0.75f + 0.25f * std::sin(kTau * p.tremolo * t);
            s.samples[size_t(c * step + i)] = std::clamp(smooth * env * p.volume, -1.0f, 1.0f);
        }
    }
    return s;
}

std::map<std::string, SynthParams> ParseSynth(const std::string& text, const std::string& source, sc::Log& log) {
    sc::DataReader doc = sc::DataReader::Parse(text, source, log, "no sounds are synthesised");
    return ParseSynth(doc);
}

std::map<std::string, SynthParams> ParseSynth(sc::DataReader& doc) {
    std::map<std::string, SynthParams> out;
    if (!doc.ok()) return out;
    for (auto& [name, e] : doc.Members("synth")) {
        if (!e.ExpectObject()) continue;
        SynthParams p;
        e.ReadChoice("wave", p.wave, {"sine", "square", "saw", "triangle", "noise"});
        e.Read("freq", p.freq, sc::Optional, {1, 20000});
        // Without this key freqEnd keeps its default of -1, which Synthesize takes as a constant
        // pitch.
        e.Read("freqEnd", p.freqEnd, sc::Optional, {1, 20000});
        e.Read("attack", p.attack, sc::Optional, {0, 10});
        e.Read("decay", p.decay, sc::Optional, {0, 60});
        e.Read("length", p.length, sc::Optional, {0.01, 30});
        e.Read("gap", p.gap, sc::Optional, {0, 10});
        e.Read("noise", p.noise, sc::Optional, {0, 1});
        e.Read("lowpass", p.lowpass, sc::Optional, {0, 0.99});
        e.Read("volume", p.volume, sc::Optional, {0, 1});
        e.Read("tremolo", p.tremolo, sc::Optional, {0, 100});
        e.Read("repeat", p.repeat, sc::Optional, {1, 16});
        e.WarnUnknownKeys();
        if (!e.skipped()) out[name] = p;
    }
    // The rest of the file is the scene's sound table, read by the scene.
    return out;
}

SynthParams FallbackSound(const std::string& clip, float lengthSeconds) {
    SynthParams p;
    p.wave = "triangle";
    // Different clips get different pitches, so that they can be told apart.
    p.freq = 300.0f + float(std::hash<std::string>{}(clip) % 600);
    // However long the clip is said to last, the tick stays between 50 and 250 ms.
    p.length = std::clamp(lengthSeconds, 0.05f, 0.25f);
    p.decay = 0.04f;
    p.volume = 0.4f;
    return p;
}

}  // namespace strikecell

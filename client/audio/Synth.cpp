#include "client/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace strikecell {

namespace {
constexpr float kTau = 6.28318530718f;

float Wave(const std::string& w, float phase, uint32_t& rng) {
    const float f = phase - std::floor(phase);
    if (w == "square") return f < 0.5f ? 1.0f : -1.0f;
    if (w == "saw") return 2 * f - 1;
    if (w == "triangle") return 1 - 4 * std::fabs(f - 0.5f);
    if (w == "noise") {
        rng = rng * 1664525u + 1013904223u;
        return float(rng >> 8) / float(1u << 23) - 1;
    }
    return std::sin(kTau * f);
}
}  // namespace

SynthSound Synthesize(const SynthParams& p, int rate) {
    SynthSound s;
    s.rate = rate;
    const int one = std::max(1, int(p.length * float(rate)));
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
            phase += double(p.freq + (f1 - p.freq) * u) / rate;
            float v = Wave(p.wave, float(phase), rng);
            if (p.noise > 0) v = v * (1 - p.noise) + Wave("noise", 0, rng) * p.noise;
            smooth = smooth * p.lowpass + v * (1 - p.lowpass);
            float env = t < p.attack ? t / std::max(p.attack, 1e-5f) : 1.0f;
            if (p.decay > 0 && t >= p.attack) env *= std::exp2(-(t - p.attack) / p.decay);
            // A short fade at the end so that nothing clicks.
            const float tail = float(one - i) / (0.005f * float(rate));
            env *= std::min(1.0f, tail);
            if (p.tremolo > 0) env *= 0.75f + 0.25f * std::sin(kTau * p.tremolo * t);
            s.samples[size_t(c * step + i)] = std::clamp(smooth * env * p.volume, -1.0f, 1.0f);
        }
    }
    return s;
}

std::map<std::string, SynthParams> ParseSynth(const std::string& text, const std::string& source, sc::Log& log) {
    std::map<std::string, SynthParams> out;
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        log.Error(source + ": not a JSON object; no sounds are synthesised");
        return out;
    }
    if (!doc.contains("synth")) return out;
    const auto& table = doc["synth"];
    if (!table.is_object()) {
        log.Error(source + ": synth: must be an object of clip descriptions; none synthesised");
        return out;
    }
    static const char* kWaves[] = {"sine", "square", "saw", "triangle", "noise"};
    for (auto it = table.begin(); it != table.end(); ++it) {
        const std::string where = source + ": synth." + it.key();
        if (!it->is_object()) {
            log.Warning(where + ": must be an object; skipped");
            continue;
        }
        SynthParams p;
        for (auto f = it->begin(); f != it->end(); ++f) {
            const std::string& k = f.key();
            auto num = [&](float& dst, float lo, float hi) {
                if (!f->is_number() || f->get<double>() < lo || f->get<double>() > hi) {
                    log.Warning(where + "." + k + ": must be a number in [" + std::to_string(lo) + ", " +
                                std::to_string(hi) + "]; default kept");
                    return;
                }
                dst = f->get<float>();
            };
            if (k == "wave") {
                std::string w = f->is_string() ? f->get<std::string>() : "";
                if (std::find(std::begin(kWaves), std::end(kWaves), w) == std::end(kWaves))
                    log.Warning(where + ".wave: must be sine, square, saw, triangle or noise; sine kept");
                else
                    p.wave = w;
            } else if (k == "freq") num(p.freq, 1, 20000);
            else if (k == "freqEnd") num(p.freqEnd, 1, 20000);
            else if (k == "attack") num(p.attack, 0, 10);
            else if (k == "decay") num(p.decay, 0, 60);
            else if (k == "length") num(p.length, 0.01f, 30);
            else if (k == "gap") num(p.gap, 0, 10);
            else if (k == "noise") num(p.noise, 0, 1);
            else if (k == "lowpass") num(p.lowpass, 0, 0.99f);
            else if (k == "volume") num(p.volume, 0, 1);
            else if (k == "tremolo") num(p.tremolo, 0, 100);
            else if (k == "repeat") {
                float r = 1;
                num(r, 1, 16);
                p.repeat = int(r);
            } else
                log.Warning(where + "." + k + ": unknown field; ignored");
        }
        out[it.key()] = p;
    }
    return out;
}

SynthParams FallbackSound(const std::string& clip, float lengthSeconds) {
    SynthParams p;
    p.wave = "triangle";
    // Different clips get different pitches, so that they can be told apart.
    p.freq = 300.0f + float(std::hash<std::string>{}(clip) % 600);
    p.length = std::clamp(lengthSeconds, 0.05f, 0.25f);
    p.decay = 0.04f;
    p.volume = 0.4f;
    return p;
}

}  // namespace strikecell

#pragma once
// Sounds made at start-up from short descriptions, so that nothing has to be recorded or
// downloaded. data/sounds.json keeps them under "synth", by clip name:
//
//   "synth": {"Sounds/Reload": {"wave": "square", "freq": 900, "freqEnd": 600, "attack": 0.002,
//                               "decay": 0.03, "length": 0.12, "repeat": 3, "gap": 0.5}}
//
//   wave      sine, square, saw, triangle or noise      freq, freqEnd  Hz, swept linearly
//   attack    seconds to full level; decay: level halves every `decay` seconds (0: held)
//   length    seconds of one sound; repeat/gap: that many copies, `gap` seconds apart
//   noise     share of white noise mixed in (0..1); lowpass: smoothing (0 none .. 0.99)
//   volume    peak level (0..1); tremolo: Hz of a level wobble (ambience)
#include <map>
#include <string>
#include <vector>

#include "platform/audio/Mixer.h"

namespace sc {
class DataReader;
class Log;
}

namespace strikecell {

struct SynthParams {
    std::string wave = "sine";
    float freq = 440, freqEnd = -1;  // < 0: freq
    float attack = 0.005f, decay = 0.1f, length = 0.3f;
    int repeat = 1;
    float gap = 0;
    float noise = 0, lowpass = 0, volume = 0.8f, tremolo = 0;
};

/// Mono samples in [-1, 1], as the mixer plays them.
using SynthSound = sc::SoundSamples;

SynthSound Synthesize(const SynthParams& p, int rate = 44100);

/// Reads the "synth" descriptions of a sounds file. Bad entries or fields are logged and
/// left out (a field keeps its default); a missing section gives an empty table.
std::map<std::string, SynthParams> ParseSynth(sc::DataReader& doc);
/// The same, from text (`source` names it in log lines).
std::map<std::string, SynthParams> ParseSynth(const std::string& jsonText, const std::string& source, sc::Log& log);

/// What a clip without a description sounds like: a short soft tick, so that every named
/// sound is heard.
SynthParams FallbackSound(const std::string& clip, float lengthSeconds);

}  // namespace strikecell

#pragma once
// The device's sound through SDL: voices of synthesised clips mixed in SDL's audio thread,
// at the volume and pitch the audio layer gives each frame (mixer groups and the fade
// with distance are already in the volume).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/audio/Synth.h"
#include "platform/audio/AudioOutput.h"

namespace sc {
class Audio;
class Log;
}  // namespace sc

namespace strikecell {

class SdlAudioOutput final : public sc::AudioOutput {
public:
    /// Null (the reason logged) when there is no audio device; the game then plays silently.
    static std::unique_ptr<SdlAudioOutput> Open(sc::Log& log);
    ~SdlAudioOutput() override;

    /// Makes the samples of every clip the library holds: from its description when it has
    /// one, else a short tick. Clips added later are made when first played.
    void Prepare(const sc::Audio& audio, const std::map<std::string, SynthParams>& descriptions);
    size_t soundCount() const { return sounds_.size(); }

    void Start(const sc::AudioEvent& e) override;
    void Stop(uint64_t voice) override;
    void Update(uint64_t voice, sc::Vec3 position, float volume, float pitch) override;

private:
    SdlAudioOutput() = default;
    static void Callback(void* self, uint8_t* stream, int len);
    void Mix(float* out, int frames);
    std::shared_ptr<const SynthSound> Sound(const std::string& clip, float length);

    uint32_t device_ = 0;
    int rate_ = 44100;
    std::map<std::string, SynthParams> descriptions_;
    std::map<std::string, std::shared_ptr<const SynthSound>> sounds_;
    struct Voice {
        uint64_t id;
        std::shared_ptr<const SynthSound> sound;
        double pos = 0;
        float volume = 1, pitch = 1;
        bool loop = false;
    };
    std::mutex mutex_;
    std::vector<Voice> voices_;
};

}  // namespace strikecell

#pragma once
// The device's sound through SDL: the software mixer (sc::Mixer: stereo placement around
// the listener and the limiter) fed with synthesised clips and run in SDL's audio thread.
// The audio layer gives each voice its volume every frame, mixer groups and the fade with
// distance already in it.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "client/audio/Synth.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/Mixer.h"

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
    void SetListener(sc::Vec3 position, sc::Quat rotation) override;

private:
    SdlAudioOutput() = default;
    static void Callback(void* self, uint8_t* stream, int len);
    std::shared_ptr<const SynthSound> Sound(const std::string& clip, float length);

    uint32_t device_ = 0;
    int rate_ = 44100;
    std::map<std::string, SynthParams> descriptions_;
    std::map<std::string, std::shared_ptr<const SynthSound>> sounds_;
    std::mutex mutex_;
    // Made once the device's rate is known; every call reaches it under mutex_.
    std::optional<sc::Mixer> mixer_;
};

}  // namespace strikecell

#pragma once
// The device's audio: the clip library, the mixer groups, the real output when there is
// one, and a record of everything played (what tests and the headless game read).
//
//   auto& audio = sc::Audio::Of(runtime);
//   audio.AddClip("Sounds/shot", 0.4f);
//   auto sfx = audio.AddMixerGroup("SFX", 0.8f);
//   source.clip = audio.FindClip("Sounds/shot"); source.outputAudioMixerGroup = sfx;
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/Service.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/core/Math.h"

namespace sc {

class Runtime;

/// One thing an emitter did.
struct AudioEvent {
    enum class Kind { Play, OneShot, Stop };
    Kind kind = Kind::Play;
    std::string clip{};
    /// The emitting object's path ("Player/Gun").
    std::string source{};
    /// Scaled game time and frame count when it happened.
    double time = 0;
    uint64_t frame = 0;
    /// The emitter's own volume (times the one-shot's scale) and pitch.
    float volume = 1;
    float pitch = 1;
    Vec3 position{};
    bool loop = false;
    bool spatial = false;
    std::string group{};
    /// What reaches the listener: volume × mixer group × distance falloff (spatial only).
    float audible = 1;
    /// Names the voice for the output; a Stop names the voice it ends (0: none playing).
    uint64_t voice = 0;
};
const char* ToString(AudioEvent::Kind kind);

class Audio : public Service {
public:
    explicit Audio(Runtime& runtime);
    ~Audio() override;
    /// The device's Audio service, added when there is none yet.
    static Audio& Of(Runtime& runtime);

    // ---- clips ----
    /// Adds a clip (replacing one of the same name for later lookups; emitters holding
    /// the old one keep it).
    AudioClipRef AddClip(AudioClip clip);
    AudioClipRef AddClip(std::string name, float lengthSeconds) {
        return AddClip(AudioClip{std::move(name), lengthSeconds});
    }
    /// nullptr when the library has no clip of that name.
    AudioClipRef FindClip(std::string_view name) const;
    std::vector<std::string> clipNames() const;

    // ---- mixer groups ----
    /// Adds a group, or returns the existing one of that name unchanged.
    std::shared_ptr<AudioMixerGroup> AddMixerGroup(std::string name, float volume = 1,
                                                   std::shared_ptr<AudioMixerGroup> parent = nullptr);
    std::shared_ptr<AudioMixerGroup> FindMixerGroup(std::string_view name) const;

    /// Master volume of the device, applied to what every emitter makes audible.
    float volume = 1;

    // ---- output ----
    void SetOutput(std::unique_ptr<AudioOutput> output) { output_ = std::move(output); }
    AudioOutput* output() const { return output_.get(); }

    // ---- record ----
    /// Every event of the device, oldest first; the oldest are dropped beyond
    /// `historyLimit`.
    const std::deque<AudioEvent>& events() const { return events_; }
    size_t historyLimit = 4096;
    void ClearEvents() { events_.clear(); }
    /// Number of recorded plays and one-shots of `clip`.
    int PlayCount(std::string_view clip) const;

    /// Records an event of an emitter and hands it to the output; Play and OneShot
    /// events get a fresh voice id, returned. Called by AudioSource.
    uint64_t Emit(AudioEvent e);
    void ForwardUpdate(uint64_t voice, Vec3 position, float volume, float pitch);

    void EndFrame() override;

private:
    Runtime& runtime_;
    std::map<std::string, AudioClipRef, std::less<>> clips_;
    std::vector<std::shared_ptr<AudioMixerGroup>> groups_;
    std::unique_ptr<AudioOutput> output_;
    std::deque<AudioEvent> events_;
    uint64_t nextVoice_ = 1;
};

}  // namespace sc

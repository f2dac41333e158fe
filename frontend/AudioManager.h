#pragma once
// The scene's table of named sounds (ambience, reload sounds, hook and movement whooshes),
// each with its own emitter, played by name with a small random spread of volume and
// pitch. Callers find the manager in the scene by its type.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/scene/Component.h"

namespace sc {
class AudioSource;
struct AudioMixerGroup;
}

namespace game {

/// One entry of the table.
struct Sound {
    /// The key Play looks for (exact, case-sensitive).
    std::string name;
    sc::AudioClipRef clip;
    float volume = 0.75f;
    /// Relative spread: the played volume lies within volume × (1 ± volumeVariance / 2).
    float volumeVariance = 0.1f;
    float pitch = 1;
    /// Relative spread of the pitch, as volumeVariance.
    float pitchVariance = 0.1f;
    bool loop = false;
    /// The entry's emitter, added to the manager's object when the manager is created.
    sc::AudioSource* source = nullptr;
};

class AudioManager : public sc::Component {
    SC_COMPONENT(AudioManager)
public:
    /// Output of every emitter the manager creates (none: straight to the device).
    std::shared_ptr<sc::AudioMixerGroup> mixerGroup;
    std::vector<Sound> sounds;

    /// Plays the first entry named `sound` from its start, restarting it if it plays. A
    /// name no entry carries only logs the warning "Sound: <name> not found!". Draws the
    /// volume spread, then the pitch spread, from the device's generator.
    void Play(const std::string& sound);

    /// Adds one emitter per entry, in order, with the entry's clip, looping and the mixer
    /// group.
    void Awake() override;
    static void Reflect(sc::TypeBuilder<AudioManager>& t);
};

}  // namespace game

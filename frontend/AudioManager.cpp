/*
 * Plays named sounds, each through an audio source of its own. Awake must run before Play, because
 * it creates the sources and stores each one in its table entry. Play then looks up the entry,
 * sets a freshly drawn volume and pitch on its source and starts it; an unknown name or an absent
 * source ends in a warning.
 */
#include "frontend/AudioManager.h"

#include "platform/app/Runtime.h"
#include "platform/audio/AudioSource.h"

namespace game {

void AudioManager::Reflect(sc::TypeBuilder<AudioManager>& t) {
    t.field(
         "sounds", "string",
         [](const AudioManager& m) {
             std::string names;
             for (const Sound& s : m.sounds) names += (names.empty() ? "" : ",") + s.name;
             return names;
         },
         nullptr)
        .method("Play", &AudioManager::Play);
}

void AudioManager::Awake() {
    for (Sound& s : sounds) {
        sc::AudioSource& src = gameObject().AddComponent<sc::AudioSource>();
        // The table's emitters sound only when asked to, also after the object is shown
        // again.
        src.playOnAwake = false;
        src.clip = s.clip;
        src.loop = s.loop;
        src.outputAudioMixerGroup = mixerGroup;
        s.source = &src;
    }
}

void AudioManager::Play(const std::string& sound) {
    Sound* entry = nullptr;
    for (Sound& s : sounds)
        if (s.name == sound) {
            entry = &s;
            break;
        }
    if (!entry) {
        runtime().log().Warning("Sound: " + sound + " not found!");
        return;
    }
    if (!entry->source) {
        // Only before the manager was created (its object never shown): nothing to play on.
        runtime().log().Warning("Sound: " + sound + " has no emitter yet; the AudioManager on '" +
                                gameObject().path() + "' was never created");
        return;
    }
    sc::Random& rnd = runtime().random();
    // A variance of 0.1 draws u from -0.05 to 0.05, so a volume of 0.75 plays between 0.7125 and
    // 0.7875.
    float u = rnd.Range(-entry->volumeVariance / 2, entry->volumeVariance / 2);
    float w = rnd.Range(-entry->pitchVariance / 2, entry->pitchVariance / 2);
    // Scaled from the entry's configured value, not the source's current one, so the spread does
    // not build up over repeated plays.
    entry->source->volume = entry->volume * (1 + u);
    entry->source->pitch = entry->pitch * (1 + w);
    entry->source->Play();
}

}  // namespace game

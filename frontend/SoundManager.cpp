/*
 * Offers two ways to sound. PlaySound, called from outside, picks a clip, plays it and raises an
 * alert; with PlayNearPlayer set, Update instead watches the distance to the local player and
 * plays once. Both use the audio source that Awake looks up on the same object, and do nothing
 * without it.
 */
#include "frontend/SoundManager.h"

#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace game {

void SoundManager::Reflect(sc::TypeBuilder<SoundManager>& t) {
    t.field("PlayNearPlayer", &SoundManager::PlayNearPlayer)
        .field("soundRange", &SoundManager::soundRange, sc::Range{0, 1000})
        .field("soundPlayed", &SoundManager::soundPlayed)
        .field(
            "clips", "string",
            [](const SoundManager& m) {
                std::string names;
                for (const auto& c : m.clips) names += (names.empty() ? "" : ",") + (c ? c->name : std::string());
                return names;
            },
            // Clip names from the device's library, comma-separated; refused whole when
            // one is unknown.
            [](SoundManager& m, const std::string& text) {
                auto& audio = sc::Audio::Of(m.runtime());
                // Gathered apart from the live list, so an unknown name returns false with the old
                // clips intact. Empty text skips the loop and clears the list.
                std::vector<sc::AudioClipRef> found;
                size_t start = 0;
                while (start <= text.size() && !text.empty()) {
                    size_t end = text.find(',', start);
                    if (end == std::string::npos) end = text.size();
                    auto clip = audio.FindClip(std::string_view(text).substr(start, end - start));
                    if (!clip) return false;
                    found.push_back(std::move(clip));
                    // Steps past the comma. For "step,run" start goes 0, 5, 9, and 9 is beyond the
                    // size of 8, which ends the loop.
                    start = end + 1;
                }
                m.clips = std::move(found);
                return true;
            })
        .method("PlaySound", &SoundManager::PlaySound);
}

// Keeps a player once found, which makes the repeated call from Update cheap; otherwise takes the
// first one registered in the scene.
void SoundManager::FindPlayer() {
    if (player) return;
    const auto& players = sc::Registry<LocalPlayer>::Of(scene()).items();
    if (!players.empty()) player = players.front();
}

void SoundManager::Awake() {
    if (PlayNearPlayer) FindPlayer();
    aud = GetComponent<sc::AudioSource>();
    soundcam = GetComponent<SoundAlertEmitter>();
}

void SoundManager::PlaySound() {
    if (clips.empty() || !aud) return;
    int i = runtime().random().Range(0, static_cast<int>(clips.size()));
    aud->clip = clips[static_cast<size_t>(i)];
    aud->Play();
    if (SoundAlertEmitter* alert = soundcam.get()) alert->SoundAlert(soundRange);
}

void SoundManager::Update() {
    if (!PlayNearPlayer || soundPlayed) return;
    // The local player is spawned after the scene is built, so a player not found at
    // creation is looked for again until one exists.
    FindPlayer();
    const sc::Component* p = player.component();
    if (!p || !aud) return;
    // Strictly less, so a player at exactly 4 m does not trigger it.
    if (sc::Vec3::Distance(transform().position(), p->transform().position()) < kNearDistance) {
        soundPlayed = true;
        // Plays the clip the source already holds; `clips` is not consulted and no alert is
        // raised.
        aud->Play();
    }
}

}  // namespace game

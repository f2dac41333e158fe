#pragma once
// A per-object sound player (footsteps of players and guards): plays a random clip from its
// list and raises a sound alert around itself when the object carries an alert emitter
// (SoundAlertEmitter). Or, with PlayNearPlayer, plays its emitter's own clip once, the
// first time the local player comes within 4 m.
#include <vector>

#include "common/LocalPlayer.h"
#include "common/Ref.h"
#include "common/SoundAlertEmitter.h"
#include "common/SoundPlayer.h"
#include "platform/audio/AudioClip.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

namespace sc { class AudioSource; }

namespace game {

class SoundManager : public sc::Component, public SoundPlayer {
    SC_COMPONENT(SoundManager)
public:
    /// The emitter on the same object, found when created.
    sc::AudioSource* aud = nullptr;
    /// Configured: play once when the player comes near, instead of on request.
    bool PlayNearPlayer = false;
    /// Configured: the clips PlaySound chooses from.
    std::vector<sc::AudioClipRef> clips;
    /// Radius of the alert raised at each PlaySound, metres.
    float soundRange = 2;
    /// The alert emitter on the same object, if there is one.
    Ref<SoundAlertEmitter> soundcam;
    /// The scene's local player (PlayNearPlayer only).
    Ref<LocalPlayer> player;
    /// The proximity sound has played; it never plays again.
    bool soundPlayed = false;

    /// Distance under which the proximity sound plays, metres.
    static constexpr float kNearDistance = 4;

    /// Plays one clip drawn uniformly from `clips` from its start, then raises the alert
    /// of radius `soundRange` if the object has an alert emitter. An empty list (or no
    /// emitter) plays nothing and raises nothing.
    void PlaySound() override;

    void Awake() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<SoundManager>& t);

private:
    void FindPlayer();
};

}  // namespace game

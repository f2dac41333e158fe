#pragma once
// An audio emitter. Plays its clip from the start (Play), or lays clips over it
// (PlayOneShot); a play lasts the clip's length divided by the pitch, in real time,
// unless looping. Deactivation stops it. Every play, one-shot and stop is recorded on
// the emitter (history) and on the device (Audio::events), and handed to the device's
// output when it has one.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/scene/Component.h"

namespace sc {

class AudioSource final : public Component {
    SC_COMPONENT(AudioSource)
public:
    AudioClipRef clip;
    /// 0..1 (clamped when played).
    float volume = 1;
    /// Playback rate; 0 holds the sound, negative plays as fast as its magnitude.
    float pitch = 1;
    bool loop = false;
    bool mute = false;
    /// Plays the clip each time the emitter becomes active and enabled. Off by default:
    /// emitters added while a scene or template is being built wake after their clip is
    /// set, and would all sound at once; templates that sound when they appear set it.
    bool playOnAwake = false;
    /// Spatial sounds fade with distance to the listener (full within `minDistance`,
    /// silent from `maxDistance` on, metres; the law is sc::DistanceGain) and the output
    /// places them left or right of it. Others (the interface) are heard as they are.
    bool spatial = false;
    float minDistance = 1;
    float maxDistance = 500;
    /// Strength of the inverse-distance fall-off between the two distances; 0 leaves only
    /// the linear fade to `maxDistance`.
    float rolloff = 1;
    std::shared_ptr<AudioMixerGroup> outputAudioMixerGroup;

    /// Starts `clip` from the start (restarting it if playing). Without a clip, or on an
    /// inactive or disabled emitter, it is logged once and nothing plays.
    void Play();
    /// Ends the clip and every one-shot of this emitter.
    void Stop();
    /// Plays `oneShot` over whatever plays, at volume × `volumeScale`; it does not
    /// change `clip` nor isPlaying. A null clip is logged once.
    void PlayOneShot(AudioClipRef oneShot, float volumeScale = 1);
    /// Sets `clip` from the device's library; false (logged, clip unchanged) when the
    /// library has no such clip.
    bool SetClip(std::string_view name);

    /// The clip started by Play is still sounding.
    bool isPlaying() const { return playing_; }
    /// One-shots still sounding.
    int oneShotsPlaying() const { return static_cast<int>(oneShots_.size()); }
    /// Seconds into the clip.
    float time() const { return playhead_; }
    /// Volume at the listener now: volume × group × device × distance falloff.
    float audibleVolume() const;

    /// This emitter's last events, oldest first (at most 64).
    const std::deque<AudioEvent>& history() const { return history_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void Reflect(TypeBuilder<AudioSource>& t);

private:
    struct Voice { uint64_t id; float remaining; };
    AudioEvent MakeEvent(AudioEvent::Kind kind, const AudioClip* c, float vol) const;
    void Record(AudioEvent e);
    void WarnOnce(std::string_view key, const std::string& message);

    bool playing_ = false;
    float playhead_ = 0;
    uint64_t voice_ = 0;
    std::vector<Voice> oneShots_;
    std::deque<AudioEvent> history_;
    std::vector<std::string> warned_;
};

}  // namespace sc

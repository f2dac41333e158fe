/*
 * Turns play requests into events with voice ids and keeps its own clock of what still sounds, so
 * playing state advances even when no output is installed. Play and PlayOneShot build an event,
 * emit it through Audio, keep the returned id and record the event in a short history; Stop and
 * the per-frame Update use those ids to address the running voices. The main clip has one voice
 * and a playhead, while one-shots sit in a list with their remaining seconds.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Runtime.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/Spatial.h"
#include "platform/scene/Scene.h"

namespace sc {

namespace {
constexpr size_t kHistory = 64;
}

// The clip is exposed as its name, empty when none is set; writing goes through SetClip, so an
// unknown name reports false and leaves the clip as it was.
void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.field("volume", &AudioSource::volume, Range{0, 1})
        .field("pitch", &AudioSource::pitch, Range{0, 10})
        .field("loop", &AudioSource::loop)
        .field("mute", &AudioSource::mute)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("spatial", &AudioSource::spatial)
        .field("minDistance", &AudioSource::minDistance, Range{0, 10000})
        .field("maxDistance", &AudioSource::maxDistance, Range{0, 10000})
        .field("rolloff", &AudioSource::rolloff, Range{0, 10})
        .field(
            "clip", "string", [](const AudioSource& s) { return s.clip ? s.clip->name : std::string(); },
            [](AudioSource& s, const std::string& name) { return s.SetClip(name); })
        .method("Play", &AudioSource::Play)
        .method("Stop", &AudioSource::Stop);
}

// Keys are remembered per emitter and not cleared here. Play and PlayOneShot share "inactive", so
// whichever comes first silences that warning for both.
void AudioSource::WarnOnce(std::string_view key, const std::string& message) {
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.emplace_back(key);
    runtime().log().Warning("AudioSource on '" + gameObject().path() + "': " + message);
}

float AudioSource::audibleVolume() const {
    if (mute) return 0;
    float v = Mathf::Clamp01(volume) * Audio::Of(runtime()).volume;
    if (outputAudioMixerGroup) v *= outputAudioMixerGroup->effectiveVolume();
    // Non-spatial sounds, and spatial ones in a scene with no active listener, skip the distance
    // fade.
    if (!spatial) return v;
    auto* listener = AudioListener::First(scene());
    if (!listener) return v;
    float d = Vec3::Distance(transform().position(), listener->transform().position());
    return v * DistanceGain(d, minDistance, maxDistance, rolloff);
}

AudioEvent AudioSource::MakeEvent(AudioEvent::Kind kind, const AudioClip* c, float vol) const {
    const Time& t = runtime().time();
    AudioEvent e;
    e.kind = kind;
    e.clip = c ? c->name : std::string();
    e.source = gameObject().path();
    e.time = t.time();
    e.frame = t.frameCount();
    e.volume = vol;
    e.pitch = pitch;
    e.position = transform().position();
    e.loop = kind == AudioEvent::Kind::Play && loop;
    e.spatial = spatial;
    e.group = outputAudioMixerGroup ? outputAudioMixerGroup->name : std::string();
    float full = Mathf::Clamp01(volume);
    // audibleVolume already contains the emitter's volume, so only the ratio is applied: with
    // volume 0.5 and a one-shot scale of 0.5, vol is 0.25 and the ratio 0.5. The test on full
    // avoids dividing by zero.
    e.audible = full > 0 ? audibleVolume() * (vol / full) : 0;
    return e;
}

// Drops the oldest entries once there are more than kHistory.
void AudioSource::Record(AudioEvent e) {
    history_.push_back(e);
    while (history_.size() > kHistory) history_.pop_front();
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        WarnOnce("inactive", "Play on an inactive or disabled emitter; nothing plays");
        return;
    }
    if (!clip) {
        WarnOnce("noclip", "Play with no clip; nothing plays");
        return;
    }
    auto& audio = Audio::Of(runtime());
    // A restart ends the old voice first, under its old id, since voice_ is overwritten below.
    // This stop is emitted but not added to the history.
    if (playing_) {
        AudioEvent stop = MakeEvent(AudioEvent::Kind::Stop, clip.get(), Mathf::Clamp01(volume));
        stop.voice = voice_;
        audio.Emit(stop);
    }
    AudioEvent e = MakeEvent(AudioEvent::Kind::Play, clip.get(), Mathf::Clamp01(volume));
    voice_ = audio.Emit(e);
    // The id exists only after Emit returns, so it is copied into the event before recording.
    e.voice = voice_;
    Record(std::move(e));
    playing_ = true;
    playhead_ = 0;
}

void AudioSource::Stop() {
    if (!playing_ && oneShots_.empty()) return;
    auto& audio = Audio::Of(runtime());
    AudioEvent e = MakeEvent(AudioEvent::Kind::Stop, clip.get(), Mathf::Clamp01(volume));
    // Each running voice gets its own stop event, but the history gets a single entry for the
    // whole call.
    if (playing_) {
        e.voice = voice_;
        audio.Emit(e);
    }
    for (const Voice& v : oneShots_) {
        AudioEvent s = e;
        s.voice = v.id;
        audio.Emit(s);
    }
    // Must read playing_ before it is reset; the id is 0 when only one-shots were sounding.
    e.voice = playing_ ? voice_ : 0;
    Record(std::move(e));
    playing_ = false;
    playhead_ = 0;
    voice_ = 0;
    oneShots_.clear();
}

void AudioSource::PlayOneShot(AudioClipRef oneShot, float volumeScale) {
    if (!oneShot) {
        WarnOnce("nooneshot", "PlayOneShot with no clip; nothing plays");
        return;
    }
    if (!isActiveAndEnabled()) {
        WarnOnce("inactive", "PlayOneShot on an inactive or disabled emitter; nothing plays");
        return;
    }
    // A negative scale counts as 0; one above 1 is kept, so vol can exceed the emitter's volume.
    float vol = Mathf::Clamp01(volume) * std::max(0.0f, volumeScale);
    AudioEvent e = MakeEvent(AudioEvent::Kind::OneShot, oneShot.get(), vol);
    e.voice = Audio::Of(runtime()).Emit(e);
    oneShots_.push_back({e.voice, oneShot->length});
    Record(std::move(e));
}

bool AudioSource::SetClip(std::string_view name) {
    AudioClipRef c = Audio::Of(runtime()).FindClip(name);
    if (!c) {
        runtime().log().Warning("AudioSource on '" + gameObject().path() + "': no clip \"" + std::string(name) +
                                "\" in the library; clip unchanged");
        return false;
    }
    clip = std::move(c);
    return true;
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

// Stop does not check isActiveAndEnabled, so it works while the emitter is going inactive.
void AudioSource::OnDisable() { Stop(); }

void AudioSource::Update() {
    if (!playing_ && oneShots_.empty()) return;
    // Sound runs in real time: slow motion does not stretch it.
    float dt = runtime().time().unscaledDeltaTime() * std::fabs(pitch);
    // A loop keeps the overshoot: a 2 s clip at 1.9 s advanced by 0.3 s lands on 0.2 s. A clip of
    // length 0, or none, ends at the first update even when looping.
    if (playing_) {
        float len = clip ? clip->length : 0.0f;
        playhead_ += dt;
        if (loop && len > 0)
            playhead_ = std::fmod(playhead_, len);
        else if (playhead_ >= len) {
            playing_ = false;
            playhead_ = 0;
            voice_ = 0;
        }
    }
    // Remaining time is in clip seconds, so at pitch 2 a 1 s one-shot is gone after half a second.
    for (Voice& v : oneShots_) v.remaining -= dt;
    std::erase_if(oneShots_, [](const Voice& v) { return v.remaining <= 0; });

    auto& audio = Audio::Of(runtime());
    // Checked after the clocks have moved, so isPlaying and the one-shot count stay right without
    // an output. Voices that ended this frame get no further update.
    if (!audio.output()) return;
    float vol = audibleVolume();
    Vec3 pos = transform().position();
    if (playing_) audio.ForwardUpdate(voice_, pos, vol, pitch);
    for (const Voice& v : oneShots_) audio.ForwardUpdate(v.id, pos, vol, pitch);
}

}  // namespace sc

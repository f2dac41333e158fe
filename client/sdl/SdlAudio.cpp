/*
 * Turns clip names into synthesised samples, cached by name, and mixes the playing voices when SDL
 * asks for more sound. The voice list is shared with SDL's audio thread and is touched only under
 * the mutex. The sound and description maps have no lock, so the mixer stays away from them and
 * reaches samples through the pointer in each voice. Prepare should run before the first Start, so
 * that clips get their descriptions and are not synthesised in the middle of play.
 */
#include "client/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"

namespace strikecell {

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open(sc::Log& log) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log.Warning(std::string("client: no sound (") + SDL_GetError() + ")");
        return nullptr;
    }
    // Created before the device because the callback needs its address.
    std::unique_ptr<SdlAudioOutput> out(new SdlAudioOutput());
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = out.get();
    // Only the rate may differ from the request. SDL converts the format and channels itself, so
    // Mix can count on interleaved stereo floats.
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!out->device_) {
        log.Warning(std::string("client: no sound device (") + SDL_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The device opens paused. The real rate has to be stored before it is started, because Mix
    // reads it from the audio thread.
    out->rate_ = have.freq;
    SDL_PauseAudioDevice(out->device_, 0);
    return out;
}

// Closing the device ends the callbacks before the voices and the mutex are destroyed.
SdlAudioOutput::~SdlAudioOutput() {
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The first request for a clip settles its samples. `length` matters only then, and only when the
// clip has no description.
std::shared_ptr<const SynthSound> SdlAudioOutput::Sound(const std::string& clip, float length) {
    auto it = sounds_.find(clip);
    if (it != sounds_.end()) return it->second;
    auto d = descriptions_.find(clip);
    auto s = std::make_shared<SynthSound>(
        Synthesize(d != descriptions_.end() ? d->second : FallbackSound(clip, length), rate_));
    sounds_[clip] = s;
    return s;
}

void SdlAudioOutput::Prepare(const sc::Audio& audio, const std::map<std::string, SynthParams>& descriptions) {
    // Stored first because Sound looks the descriptions up. Clips already in the cache keep their
    // old samples.
    descriptions_ = descriptions;
    for (const std::string& name : audio.clipNames()) {
        auto clip = audio.FindClip(name);
        Sound(name, clip ? clip->length : 0.2f);
    }
}

void SdlAudioOutput::Start(const sc::AudioEvent& e) {
    // Done before taking the lock, so that synthesising a new clip does not hold up the audio
    // thread.
    auto sound = Sound(e.clip, 0.2f);
    std::lock_guard lock(mutex_);
    if (voices_.size() >= 64) voices_.erase(voices_.begin());  // the oldest gives way
    voices_.push_back({e.voice, std::move(sound), 0, e.audible, e.pitch, e.loop});
}

void SdlAudioOutput::Stop(uint64_t voice) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void SdlAudioOutput::Update(uint64_t voice, sc::Vec3, float volume, float pitch) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.id == voice) v.volume = volume, v.pitch = pitch;
}

// SDL counts in bytes, and a stereo float frame takes 8: a length of 8192 is 1024 frames.
void SdlAudioOutput::Callback(void* self, uint8_t* stream, int len) {
    static_cast<SdlAudioOutput*>(self)->Mix(reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
}

void SdlAudioOutput::Mix(float* out, int frames) {
    // SDL does not clear the buffer, and the voices are added onto it.
    std::fill(out, out + 2 * frames, 0.0f);
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        const auto& s = v.sound->samples;
        if (s.empty()) continue;
        // Samples to advance per output frame: pitch 1.5 with a 44100 sound on a 48000 device
        // gives about 1.38. The floor of 0.01 keeps a voice with zero or negative pitch moving, so
        // it still ends.
        const double step = double(std::max(v.pitch, 0.01f)) * v.sound->rate / rate_;
        for (int i = 0; i < frames; ++i) {
            if (v.pos >= double(s.size())) {
                if (!v.loop) break;
                // Subtracting, not resetting to zero, keeps the fraction, so a loop stays in step
                // at any pitch.
                v.pos -= double(s.size());
            }
            float x = s[size_t(v.pos)] * v.volume;
            out[2 * i] += x;
            out[2 * i + 1] += x;
            v.pos += step;
        }
    }
    // A looping voice stays until Stop or until the voice limit pushes it out. A one-shot with no
    // samples was skipped above and is removed here.
    std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.pos >= double(v.sound->samples.size()); });
    // Clamped after all voices are added, since the sum can pass full scale: 0.7 + 0.6 becomes
    // 1.0.
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace strikecell

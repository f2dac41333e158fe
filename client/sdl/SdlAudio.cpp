/*
 * Plays the game's voices by running a software mixer in SDL's audio callback. Samples are
 * synthesised on the calling thread and cached by clip name, then handed to the mixer. The mixer
 * is the state both threads share, so once the device runs, each use of it holds mutex_; the sound
 * cache is not touched by the callback and needs no lock.
 */
#include "client/sdl/SdlAudio.h"

#include <SDL.h>


#include "platform/audio/Audio.h"
#include "platform/core/Log.h"

namespace strikecell {

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open(sc::Log& log) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log.Warning(std::string("client: no sound (") + SDL_GetError() + ")");
        return nullptr;
    }
    std::unique_ptr<SdlAudioOutput> out(new SdlAudioOutput());
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = out.get();
    // Only the rate may differ from what was asked; SDL converts the rest, so Callback can rely on
    // stereo floats.
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!out->device_) {
        log.Warning(std::string("client: no sound device (") + SDL_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The device opens paused, so the mixer can be built at the real rate before the unpausing
    // below lets the callback reach it.
    out->rate_ = have.freq;
    sc::MixerSettings mixing;
    mixing.rate = have.freq;
    out->mixer_.emplace(nullptr, mixing);
    SDL_PauseAudioDevice(out->device_, 0);
    return out;
}

SdlAudioOutput::~SdlAudioOutput() {
    // Closing the device ends the callback before the mixer and mutex it uses are destroyed.
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// `length` matters only when a clip without a description is first made; later calls return the
// cached samples whatever length they pass.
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
    // Set before the loop, because Sound looks each clip up here. Clips already cached keep their
    // samples.
    descriptions_ = descriptions;
    for (const std::string& name : audio.clipNames()) {
        auto clip = audio.FindClip(name);
        Sound(name, clip ? clip->length : 0.2f);
    }
}

void SdlAudioOutput::Start(const sc::AudioEvent& e) {
    // Synthesised here, on the game's thread, never in the audio callback.
    auto sound = Sound(e.clip, 0.2f);
    // Locked only after the synthesis, so the audio thread does not wait for it.
    std::lock_guard lock(mutex_);
    mixer_->Start(e, std::move(sound));
}

void SdlAudioOutput::Stop(uint64_t voice) {
    std::lock_guard lock(mutex_);
    mixer_->Stop(voice);
}

void SdlAudioOutput::Update(uint64_t voice, sc::Vec3 position, float volume, float pitch) {
    std::lock_guard lock(mutex_);
    mixer_->Update(voice, position, volume, pitch);
}

void SdlAudioOutput::SetListener(sc::Vec3 position, sc::Quat rotation) {
    std::lock_guard lock(mutex_);
    mixer_->SetListener(position, rotation);
}

void SdlAudioOutput::Callback(void* self, uint8_t* stream, int len) {
    auto& out = *static_cast<SdlAudioOutput*>(self);
    std::lock_guard lock(out.mutex_);
    // `len` is in bytes and a stereo frame takes two floats, 8 bytes: a buffer of 8192 bytes is
    // 1024 frames.
    out.mixer_->Mix(reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
}

}  // namespace strikecell

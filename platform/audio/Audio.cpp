/*
 * Keeps the clips and mixer groups of a device and records each sound start and stop as an event.
 * Emit is the central path: it numbers the voice, passes the event to the output if one is
 * attached, and appends it to a bounded history. Without an output the history is still written,
 * so playback can be examined on a silent device.
 */
#include "platform/audio/Audio.h"

#include <algorithm>

#include "platform/app/Runtime.h"
#include "platform/audio/AudioListener.h"
#include "platform/scene/Scene.h"

namespace sc {

float AudioMixerGroup::effectiveVolume() const {
    float v = 1;
    int depth = 0;
    // The depth bound keeps a parent cycle from hanging the device.
    for (const AudioMixerGroup* g = this; g && depth < 32; g = g->parent.get(), ++depth) {
        // A mute anywhere up the chain silences the group. Otherwise volumes multiply: 0.5 under a
        // parent of 0.8 gives 0.4, and a negative volume counts as 0.
        if (g->mute) return 0;
        v *= std::max(0.0f, g->volume);
    }
    return v;
}

const char* ToString(AudioEvent::Kind kind) {
    switch (kind) {
        case AudioEvent::Kind::Play: return "play";
        case AudioEvent::Kind::OneShot: return "one-shot";
        case AudioEvent::Kind::Stop: return "stop";
    }
    return "?";
}

Audio::Audio(Runtime& runtime) : runtime_(runtime) {}
Audio::~Audio() = default;

Audio& Audio::Of(Runtime& runtime) {
    if (auto* a = runtime.GetService<Audio>()) return *a;
    return runtime.AddService<Audio>(runtime);
}

AudioClipRef Audio::AddClip(AudioClip clip) {
    if (clip.name.empty()) {
        runtime_.log().Warning("Audio: a clip needs a name; not added");
        return nullptr;
    }
    // Written as a negated comparison so that a NaN length is caught too.
    if (!(clip.length >= 0)) {
        runtime_.log().Warning("Audio: clip \"" + clip.name + "\" has a negative length; set to 0");
        clip.length = 0;
    }
    auto ref = std::make_shared<const AudioClip>(clip);
    // A clip of the same name takes over the table entry; holders of the earlier reference keep
    // the clip they have.
    clips_[clip.name] = ref;
    return ref;
}

AudioClipRef Audio::FindClip(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

std::vector<std::string> Audio::clipNames() const {
    std::vector<std::string> out;
    for (auto& [n, _] : clips_) out.push_back(n);
    return out;
}

std::shared_ptr<AudioMixerGroup> Audio::AddMixerGroup(std::string name, float volume,
                                                      std::shared_ptr<AudioMixerGroup> parent) {
    // An existing group comes back unchanged: the volume and parent passed here are then ignored.
    if (auto g = FindMixerGroup(name)) return g;
    auto g = std::make_shared<AudioMixerGroup>();
    g->name = std::move(name);
    g->volume = volume;
    g->parent = std::move(parent);
    groups_.push_back(g);
    return g;
}

std::shared_ptr<AudioMixerGroup> Audio::FindMixerGroup(std::string_view name) const {
    for (auto& g : groups_)
        if (g->name == name) return g;
    return nullptr;
}

int Audio::PlayCount(std::string_view clip) const {
    // Counts only events still in the history, so the result can fall once historyLimit pushes old
    // ones out.
    return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const AudioEvent& e) {
        return e.kind != AudioEvent::Kind::Stop && e.clip == clip;
    }));
}

uint64_t Audio::Emit(AudioEvent e) {
    // Starts get a fresh voice number before the output sees them, so later updates and stops can
    // name the same voice. A stop keeps the number its caller filled in.
    if (e.kind != AudioEvent::Kind::Stop) e.voice = nextVoice_++;
    if (output_) {
        if (e.kind == AudioEvent::Kind::Stop) {
            // A stop with voice 0 names no voice: it is recorded below but not forwarded.
            if (e.voice) output_->Stop(e.voice);
        } else {
            output_->Start(e);
        }
    }
    uint64_t voice = e.voice;
    events_.push_back(std::move(e));
    while (events_.size() > historyLimit) events_.pop_front();
    return voice;
}

void Audio::ForwardUpdate(uint64_t voice, Vec3 position, float vol, float pitch) {
    if (output_) output_->Update(voice, position, vol, pitch);
}

void Audio::EndFrame() {
    if (!output_) return;
    // Runs after any scene swap of the frame, so the listener is looked up in the scene now
    // active; with none, the output hears from the origin.
    if (auto* listener = AudioListener::First(runtime_.scene()))
        output_->SetListener(listener->transform().position(), listener->transform().rotation());
    else
        output_->SetListener(Vec3::zero(), Quat::identity());
}

}  // namespace sc

// The scene's table of named sounds, read from data/sounds.json.
#include "content/Content.h"
#include "frontend/AudioManager.h"
#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/core/DataReader.h"
#include "platform/scene/Scene.h"

namespace game::content {

// Creates the scene's AudioManager and fills its sounds from the data file, adding to the audio
// library the clips it lacks. The manager is made before the file is read, so an unusable file or
// list still leaves one in the scene, without sounds from here.
void BuildAudioManager(sc::Scene& scene) {
    sc::Runtime& rt = scene.runtime();
    auto batch = scene.BeginBatch();
    sc::GameObject& o = scene.CreateObject("AudioManager");
    AudioManager& manager = o.AddComponent<AudioManager>();

    sc::DataReader doc = sc::DataReader::Open(DataDir(rt) + "/sounds.json", rt.log(), "the scene has no named sounds");
    std::vector<sc::DataReader> list = doc.List("sounds", sc::Required);
    if (doc.skipped()) return;
    doc.Object("synth").Skip();  // how the desktop client makes each clip: its own reader
    auto& audio = sc::Audio::Of(rt);
    std::string group;
    float groupVolume = 1;
    // Read before the group because AddMixerGroup takes both; without a "mixerGroup" the volume
    // has no effect.
    doc.Read("mixerVolume", groupVolume, sc::Optional, {0, 1});
    if (doc.Read("mixerGroup", group)) manager.mixerGroup = audio.AddMixerGroup(group, groupVolume);

    for (sc::DataReader& e : list) {
        if (!e.ExpectObject()) continue;
        Sound s;
        std::string clip;
        float length = 1;
        e.Read("name", s.name, sc::Required);
        e.Read("clip", clip, sc::Required);
        e.Read("length", length, sc::Optional, {0.01, 3600});
        e.Read("volume", s.volume, sc::Optional, {0, 1});
        e.Read("volumeVariance", s.volumeVariance, sc::Optional, {0, 2});
        e.Read("pitch", s.pitch, sc::Optional, {0.01, 3});
        e.Read("pitchVariance", s.pitchVariance, sc::Optional, {0, 2});
        e.Read("loop", s.loop);
        // Tested before the library is touched, so a rejected entry adds no clip.
        if (e.skipped()) continue;
        // The library may already hold the clip (the client loads real ones by name).
        s.clip = audio.FindClip(clip);
        // The entry's length counts only here; a clip already found keeps its own.
        if (!s.clip) s.clip = audio.AddClip(clip, length);
        manager.sounds.push_back(std::move(s));
    }
    doc.WarnUnknownKeys();
}

}  // namespace game::content

#pragma once
// Where sound really goes. Headless devices have none: they only record. The desktop
// client installs one (Audio::SetOutput) that mixes the clips it has loaded by name
// through sc::Mixer, placing each spatial voice left or right of the listener.
#include <cstdint>

#include "platform/core/Math.h"

namespace sc {

struct AudioEvent;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    /// A voice starts: `e.voice` names it until Stop or until its clip ends (not looping).
    virtual void Start(const AudioEvent& e) = 0;
    /// Stops a voice early; unknown or finished voices are ignored.
    virtual void Stop(uint64_t voice) = 0;
    /// Once per frame for every voice still playing: its emitter's position and settings,
    /// `volume` already scaled by the mixer group and distance to the listener (only the
    /// balance between the channels is left to the output).
    virtual void Update(uint64_t voice, Vec3 position, float volume, float pitch) {}
    /// Once per frame, the active listener's pose (none: the origin).
    virtual void SetListener(Vec3 position, Quat rotation) {}
};

}  // namespace sc

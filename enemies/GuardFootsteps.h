#pragma once
// A guard's footsteps as a player hears them: a step sound at the guard's feet, at a walk
// or run cadence taken from how fast the feet move over the ground. It runs the same on
// every peer, since it measures the object's own position from frame to frame (the host's
// body and the other peers' synced copies alike), and it is cheap enough for a map full of
// guards: a position read and a few sums a frame, nothing played where no listener is in
// reach. It sits on the guard template's "Footsteps" point, beside the emitter it plays on.
//
// The host's behaviour step also asks the footstep player (SoundManager) for a step, which
// raises the guards' own sound alert; the sound players hear is this one.
#include <cstdint>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc { class AudioSource; }

namespace game {

class GuardFootsteps : public sc::Component {
    SC_COMPONENT(GuardFootsteps)
public:
    /// The clips a step chooses from; empty: the device's "Sounds/Footstep1..3" when it
    /// has them (the players' own steps), found when created.
    std::vector<sc::AudioClipRef> clips;
    /// Ground speeds, m/s: below `standSpeed` the guard stands (no steps); at `walkSpeed`
    /// a step every `walkInterval` s, at `runSpeed` and above every `runInterval` s, and
    /// in between in proportion.
    float standSpeed = 0.4f;
    float walkSpeed = 1.5f;
    float runSpeed = 4;
    float walkInterval = 0.5f;
    float runInterval = 0.3f;
    /// Volume of a step at the feet; a run's steps are louder by `runBoost` (times).
    float volume = 0.6f;
    float runBoost = 1.4f;
    /// Metres from which a step is no longer heard (the emitter's maximum distance).
    float hearingDistance = 25;

    /// Ground speed now, m/s, smoothed over about 0.2 s.
    float speed() const { return speed_; }
    /// Steps played since creation.
    int steps() const { return steps_; }
    /// Seconds between steps at ground speed `v` (0: standing, no steps).
    float IntervalAt(float v) const;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<GuardFootsteps>& t);

private:
    void Step(float v);

    sc::Handle<sc::AudioSource> source_;
    sc::Vec3 last_{};
    bool measured_ = false;
    float speed_ = 0;
    float untilStep_ = 0;
    int steps_ = 0;
    uint32_t pick_ = 1;
};

}  // namespace game

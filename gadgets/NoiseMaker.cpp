/*
 * Counts a lifetime down while a separate schedule repeats the noise. Start sets up the repeating
 * call, Update spends the timer, and Explode ends both. The two clocks are independent, so a timer
 * of 1 with a firstNoise of 2 gives no noise at all.
 */
#include "gadgets/NoiseMaker.h"

#include "enemies/SoundCamshakeRadius.h"
#include "gadgets/Blast.h"
#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"

namespace game {

void NoiseMaker::Reflect(sc::TypeBuilder<NoiseMaker>& t) {
    using N = NoiseMaker;
    t.field("timer", &N::timer, sc::Range{0, 600})
        .field("firstNoise", &N::firstNoise, sc::Range{0, 600})
        .field("interval", &N::interval, sc::Range{0, 600, true})
        .field("sound_radius", &N::sound_radius, sc::Range::AtLeast(0))
        .field("noiseFX", &N::noiseFX)
        .method("MakeNoise", &N::MakeNoise)
        .method("Explode", &N::Explode);
}

void NoiseMaker::Start() { ScheduleCallRepeating("MakeNoise", firstNoise, interval); }

void NoiseMaker::Update() {
    timer -= runtime().time().deltaTime();
    if (timer < 0) Explode();
}

void NoiseMaker::MakeNoise() {
    blast::Effect(scene(), noiseFX, transform().position());
    // The effect plays even on an object without this component; only the alert is then left out.
    if (auto* r = GetComponent<SoundCamshakeRadius>()) r->SoundAlert(sound_radius);
}

void NoiseMaker::Explode() {
    // The repeat is cancelled before the removal, so silence does not depend on when the object is
    // really gone.
    CancelScheduledCall("MakeNoise");
    Destroy(gameObject());
}

}  // namespace game

#pragma once
// An effect object that removes itself after `Timer` seconds, its sound fading out to
// silence by then (the emitter's audible distance shrinks to 0). A networked copy is
// removed by its owner.
#include "platform/scene/Component.h"

namespace sc { class AudioSource; }

namespace game {

class DestroyIn : public sc::Component {
    SC_COMPONENT(DestroyIn)
public:
    float Timer = 1;  // seconds
    float x = 0;      // the emitter's audible distance at start, metres

    void DestroyNow();
    void Start() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<DestroyIn>& t);

private:
    sc::AudioSource* sound = nullptr;  // on its own object, if any
};

}  // namespace game

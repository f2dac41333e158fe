#pragma once
// A thrown noise maker, on its thrower's peer only: from 2 s after it lands it raises a
// sound alert every second, until its lifetime runs out. The guards it draws replicate
// what they do themselves.
#include <string>

#include "platform/scene/Component.h"

namespace game {

class NoiseMaker : public sc::Component {
    SC_COMPONENT(NoiseMaker)
public:
    float timer = 2;          // lifetime left, seconds; configured per template
    float sound_radius = 15;  // metres, each alert
    std::string noiseFX;      // local effect with each noise

    float firstNoise = 2;  // seconds after the start
    float interval = 1;    // seconds between alerts

    void MakeNoise();
    /// Removes the noise maker from this peer, which ends the noises.
    void Explode();

    void Start() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<NoiseMaker>& t);
};

}  // namespace game

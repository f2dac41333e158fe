#pragma once
// A shot's impact effect: plays one of its sounds, pushes the props around it and throws
// small loose bodies next to it, then goes after its lifetime (removed by its owner when it
// is a networked copy).
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc { class AudioSource; }

namespace game {

class ImpactScript : public sc::Component {
    SC_COMPONENT(ImpactScript)
public:
    float despawnTimer = 2;  // seconds
    std::vector<sc::AudioClipRef> impactSounds;  // one is played, chosen at random
    sc::Handle<sc::AudioSource> audioSource;

    void DespawnTimer();
    void Start() override;
    static void Reflect(sc::TypeBuilder<ImpactScript>& t);
};

}  // namespace game

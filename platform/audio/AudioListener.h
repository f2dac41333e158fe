#pragma once
// Where the device hears from: spatial emitters fade with their distance to the first
// active listener of the scene, and the output places them to its left or right by its
// pose. Without one, sounds are heard at full volume from the origin.
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace sc {

class AudioListener final : public Component {
    SC_COMPONENT(AudioListener)
public:
    void OnEnable() override { Registry<AudioListener>::Of(scene()).Add(*this); }
    void OnDisable() override { Registry<AudioListener>::Of(scene()).Remove(*this); }
    /// The scene's first active listener, or nullptr; kept by the lifecycle, no scan.
    static AudioListener* First(Scene& scene) {
        const auto& items = Registry<AudioListener>::Of(scene).items();
        return items.empty() ? nullptr : items.front();
    }
};

}  // namespace sc

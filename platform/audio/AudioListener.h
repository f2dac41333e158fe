#pragma once
// Where the device hears from: spatial emitters fade with their distance to the first
// active listener of the scene. Without one, sounds are heard at full volume.
#include "platform/scene/Component.h"

namespace sc {

class AudioListener final : public Component {
    SC_COMPONENT(AudioListener)
};

}  // namespace sc

#pragma once
// The radius operations of a noisy object: sound alerts that draw guards' attention. Each
// call is one sphere query (over all layers, triggers included) at the object's position
// and one reaction per collider found, so a guard with two colliders in the sphere reacts
// twice. No line of sight is tested: sound goes through walls.
//
// The camera shake of nearby players and the blast damage with distance falloff belong here
// too; they arrive with the camera shaker and the player's damage.
#include "common/SoundAlertReceiver.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace game {

class SoundCamshakeRadius : public sc::Component {
    SC_COMPONENT(SoundCamshakeRadius)
public:
    /// Every guard within `radius` metres faces this object for 1 s, then looks around.
    void SoundAlert(float radius);
    /// As SoundAlert, but the guards face `pos`.
    void SoundAlertPosition(float radius, sc::Vec3 pos);
    /// Every guard within `radius` metres investigates `lookpos` (if it has a clear line).
    void SoundAlertInvestigate(float radius, sc::Vec3 lookpos);

    static void Reflect(sc::TypeBuilder<SoundCamshakeRadius>& t);
};

}  // namespace game

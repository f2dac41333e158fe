#pragma once
// The radius operations of a noisy object: sound alerts that draw guards' attention, the
// camera shake of players near a blast and blast damage to them with distance falloff.
// Each call is one sphere query (over all layers, triggers included) at the object's
// position and one reaction per collider found, so a receiver with two colliders in the
// sphere reacts twice. No line of sight is tested: sound and blasts go through walls.
//
// Guards are reached through a collider on their own object only; camera shakers and
// player damage through a collider's object or anything below it. The reactions touch this
// peer's copies only.
#include "common/SoundAlertEmitter.h"
#include "common/SoundAlertReceiver.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace game {

class SoundCamshakeRadius : public sc::Component, public SoundAlertEmitter {
    SC_COMPONENT(SoundCamshakeRadius)
public:
    /// Every guard within `radius` metres faces this object for 1 s, then looks around.
    void SoundAlert(float radius) override;
    /// As SoundAlert, but the guards face `pos`.
    void SoundAlertPosition(float radius, sc::Vec3 pos);
    /// Every guard within `radius` metres investigates `lookpos` (if it has a clear line).
    void SoundAlertInvestigate(float radius, sc::Vec3 lookpos);
    /// Shakes every camera within `radius` once, magnitude and roughness divided by the
    /// falloff divisor.
    void CamShake(float magnitude, float freq, float timein, float timeout, float radius);
    /// Every player within `radius` takes `damage` divided by the falloff divisor,
    /// truncated.
    void PlayerDamageFaloff(float damage, float radius);

    /// The falloff divisor of a receiver `distance` metres away (measured to its object's
    /// origin): 1 within a metre, else the distance, never more than the radius.
    static float Falloff(float distance, float radius);

    static void Reflect(sc::TypeBuilder<SoundCamshakeRadius>& t);
};

}  // namespace game

#pragma once
// Shakes its object (a camera or the holder of one). Each LateUpdate the sum of the live
// shake instances is laid over the object's rest pose as a local offset: position +=
// Σ noise × positionInfluence, rotation = rest × Euler(Σ noise × rotationInfluence).
// The rest pose is the local pose the object had when the shaker first ran, and follows
// whatever other code sets on the object in between (a look controller turning the same
// camera), so the shake never drifts or fights it. Faded-out instances are dropped; with
// none left the object sits exactly at its rest pose.
//
//   shaker->ShakeOnce(2, 5, 0, 0.5f);   // magnitude, roughness, fade-in s, fade-out s
#include <vector>

#include "platform/camshake/CameraShakeInstance.h"
#include "platform/scene/Component.h"

namespace sc {

class CameraShaker final : public Component {
    SC_COMPONENT(CameraShaker)
public:
    /// Influences given to new instances.
    Vec3 defaultPositionInfluence{0.15f, 0.15f, 0.15f};
    Vec3 defaultRotationInfluence{1, 1, 1};

    /// A one-time shake. Its place in the noise is drawn from the device's Random (one
    /// draw). Negative times count as 0.
    CameraShakeInstance& ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime);
    CameraShakeInstance& ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime,
                                   Vec3 positionInfluence, Vec3 rotationInfluence);
    /// A shake that holds until its StartFadeOut. Like every reference into
    /// shakeInstances(), it is valid until the shaker next adds or drops an instance.
    CameraShakeInstance& StartShake(float magnitude, float roughness, float fadeInTime);

    const std::vector<CameraShakeInstance>& shakeInstances() const { return shakes_; }
    std::vector<CameraShakeInstance>& shakeInstances() { return shakes_; }
    /// The offset applied by the last LateUpdate (metres; Euler degrees).
    Vec3 positionOffset() const { return posOffset_; }
    Vec3 rotationOffset() const { return rotOffset_; }
    Vec3 restPosition() const { return restPos_; }
    Quat restRotation() const { return restRot_; }

    void LateUpdate() override;
    void OnDisable() override;

private:
    float Seed();
    bool hasRest_ = false;
    Vec3 restPos_{};
    Quat restRot_{};
    Vec3 setPos_{};  // what the last LateUpdate wrote, to notice writes by others
    Quat setRot_{};
    Vec3 posOffset_{};
    Vec3 rotOffset_{};
    std::vector<CameraShakeInstance> shakes_;
};

}  // namespace sc

/*
 * Adds up the noise of the live shakes and writes it over the object's rest pose. ShakeOnce and
 * StartShake only append instances; LateUpdate takes a new rest where other code has written since
 * the last frame, advances the shakes, applies their offset and remembers what it wrote. OnDisable
 * clears the shakes and forgets the rest.
 */
#include "platform/camshake/CameraShaker.h"

#include <algorithm>

#include "platform/app/Runtime.h"
#include "platform/scene/Transform.h"

namespace sc {

float CameraShaker::Seed() { return runtime().random().Range(-100.0f, 100.0f); }

CameraShakeInstance& CameraShaker::ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime) {
    return ShakeOnce(magnitude, roughness, fadeInTime, fadeOutTime, defaultPositionInfluence,
                     defaultRotationInfluence);
}

CameraShakeInstance& CameraShaker::ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime,
                                             Vec3 positionInfluence, Vec3 rotationInfluence) {
    CameraShakeInstance s(magnitude, roughness, fadeInTime, fadeOutTime, Seed());
    s.positionInfluence = positionInfluence;
    s.rotationInfluence = rotationInfluence;
    shakes_.push_back(s);
    return shakes_.back();
}

CameraShakeInstance& CameraShaker::StartShake(float magnitude, float roughness, float fadeInTime) {
    CameraShakeInstance s = CameraShakeInstance::Sustained(magnitude, roughness, fadeInTime, Seed());
    s.positionInfluence = defaultPositionInfluence;
    s.rotationInfluence = defaultRotationInfluence;
    shakes_.push_back(s);
    return shakes_.back();
}

void CameraShaker::LateUpdate() {
    Transform& t = transform();
    // Position and rotation are followed apart: a look controller that writes only the
    // rotation must not turn the shaken position into the new rest.
    if (!hasRest_ || !(t.localPosition == setPos_)) restPos_ = t.localPosition;
    if (!hasRest_ || !(t.localRotation == setRot_)) restRot_ = t.localRotation;
    hasRest_ = true;
    float dt = runtime().time().deltaTime();
    Vec3 pos, rot;
    for (CameraShakeInstance& s : shakes_) {
        Vec3 n = s.Update(dt);
        pos += Vec3::Scale(n, s.positionInfluence);
        rot += Vec3::Scale(n, s.rotationInfluence);
    }
    // Dropped only after summing, because the Update that finishes a shake still returns its last
    // offset.
    std::erase_if(shakes_, [](const CameraShakeInstance& s) { return s.finished(); });
    posOffset_ = pos;
    rotOffset_ = rot;
    t.localPosition = restPos_ + pos;
    t.localRotation = rot == Vec3::zero() ? restRot_ : restRot_ * Quat::Euler(rot);
    // Without this record the next frame would take the shaken pose for a new rest: an offset of
    // 0.1 over a rest of 1 would make the rest 1.1, and the object would drift.
    setPos_ = t.localPosition;
    setRot_ = t.localRotation;
}

void CameraShaker::OnDisable() {
    // Leave the object at rest, and forget the rest so a later enable takes the pose then.
    if (hasRest_) {
        Transform& t = transform();
        // Both halves must be unchanged since the last LateUpdate, so a pose set by other code is
        // not overwritten.
        if (t.localPosition == setPos_ && t.localRotation == setRot_) {
            t.localPosition = restPos_;
            t.localRotation = restRot_;
        }
    }
    hasRest_ = false;
    posOffset_ = rotOffset_ = Vec3::zero();
    shakes_.clear();
}

}  // namespace sc

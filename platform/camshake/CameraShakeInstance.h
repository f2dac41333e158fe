#pragma once
// One shake: noise of a magnitude and roughness under an envelope that fades in, holds
// while sustained, and fades out. Offsets are positions in metres and rotations in
// Euler degrees, each the noise (within ±0.5 per axis) × magnitude × envelope ×
// influence.
#include "platform/core/Math.h"

namespace sc {

class CameraShakeInstance {
public:
    enum class State { FadingIn, FadingOut, Sustained, Inactive };

    /// A one-time shake: fades in over `fadeInTime`, then out over `fadeOutTime`.
    /// `seed` places it in the noise (draw it from the device's Random).
    CameraShakeInstance(float magnitude, float roughness, float fadeInTime, float fadeOutTime, float seed);
    /// A sustained shake: fades in over `fadeInTime` and holds until StartFadeOut.
    static CameraShakeInstance Sustained(float magnitude, float roughness, float fadeInTime, float seed);

    float magnitude;
    float roughness;
    Vec3 positionInfluence{0.15f, 0.15f, 0.15f};
    Vec3 rotationInfluence{1, 1, 1};

    /// Advances by `dt` seconds and returns the noise × magnitude × envelope (before
    /// influences). Once faded out it returns zero and becomes Inactive.
    Vec3 Update(float dt);
    /// Ends a sustained shake (or shortens a one-time one) over `fadeOutTime` seconds.
    void StartFadeOut(float fadeOutTime);
    /// Turns it into a sustained shake that rises to full strength over `fadeInTime`.
    void StartFadeIn(float fadeInTime);

    State state() const;
    /// The envelope, 0..1.
    float fade() const { return fade_; }
    /// True once it has faded out: the shaker drops it.
    bool finished() const { return state() == State::Inactive; }

private:
    float fadeInTime_ = 0;
    float fadeOutTime_ = 0;
    float fade_ = 1;
    bool sustain_ = false;
    bool once_ = true;  // turns to its fade-out at the top of its fade-in
    bool finished_ = false;
    float tick_ = 0;
};

}  // namespace sc

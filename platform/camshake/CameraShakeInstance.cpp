#include "platform/camshake/CameraShakeInstance.h"

#include <algorithm>

#include "platform/camshake/PerlinNoise.h"

namespace sc {

namespace {
constexpr float kSnap = 1e-4f;
}

CameraShakeInstance::CameraShakeInstance(float magnitude_, float roughness_, float fadeInTime, float fadeOutTime,
                                         float seed)
    : magnitude(magnitude_), roughness(roughness_) {
    fadeInTime_ = std::max(0.0f, fadeInTime);
    fadeOutTime_ = std::max(0.0f, fadeOutTime);
    tick_ = seed;
    // A shake with a fade-in rises from nothing first; one without starts at full strength.
    fade_ = fadeInTime_ > 0 ? 0.0f : 1.0f;
    sustain_ = fadeInTime_ > 0;
}

CameraShakeInstance CameraShakeInstance::Sustained(float magnitude, float roughness, float fadeInTime, float seed) {
    CameraShakeInstance s(magnitude, roughness, fadeInTime, 0, seed);
    s.sustain_ = true;
    s.once_ = false;
    return s;
}

void CameraShakeInstance::StartFadeOut(float fadeOutTime) {
    if (finished_) return;
    fadeOutTime_ = std::max(0.0f, fadeOutTime);
    fadeInTime_ = 0;
    sustain_ = false;
}

void CameraShakeInstance::StartFadeIn(float fadeInTime) {
    finished_ = false;
    if (fadeInTime <= 0) fade_ = 1;
    fadeInTime_ = std::max(0.0f, fadeInTime);
    fadeOutTime_ = 0;
    sustain_ = true;
    once_ = false;
}

CameraShakeInstance::State CameraShakeInstance::state() const {
    if (finished_) return State::Inactive;
    if (sustain_) return fade_ < 1 ? State::FadingIn : State::Sustained;
    return State::FadingOut;
}

Vec3 CameraShakeInstance::Update(float dt) {
    if (finished_) return Vec3::zero();
    dt = std::max(0.0f, dt);
    if (sustain_) {
        fade_ = fadeInTime_ > 0 ? fade_ + dt / fadeInTime_ : 1.0f;
        if (fade_ > 1 - kSnap) fade_ = 1;  // steps summing to the fade time reach the top
        // A one-time shake turns to its fade-out at the top of its fade-in.
        if (fade_ >= 1 && once_) sustain_ = false;
    }
    Vec3 noise(PerlinNoise(tick_, 0) - 0.5f, PerlinNoise(0, tick_) - 0.5f, PerlinNoise(tick_, tick_) - 0.5f);
    Vec3 out = noise * (magnitude * fade_);
    tick_ += dt * roughness * fade_;
    if (!sustain_) {
        // The frame of full strength is shown before the fade-out starts to eat into it,
        // so a shake without fade times still shakes for one frame.
        fade_ = fadeOutTime_ > 0 ? fade_ - dt / fadeOutTime_ : 0.0f;
        if (fade_ < kSnap) fade_ = 0;
        if (fade_ <= 0) finished_ = true;
    }
    return out;
}

}  // namespace sc

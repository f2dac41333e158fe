#include "platform/audio/Spatial.h"

#include <algorithm>
#include <cmath>

namespace sc {

StereoGain PanGains(Vec3 source, Vec3 listener, Quat rotation) {
    constexpr float kQuarterPi = 0.785398163f;
    const Vec3 to = source - listener;
    const float length = to.magnitude();
    float balance = 0;  // -1 left .. +1 right
    if (length > 1e-4f && std::isfinite(length))
        balance = std::clamp(Vec3::Dot(to / length, rotation * Vec3::right()), -1.0f, 1.0f);
    const float angle = (balance + 1) * kQuarterPi;
    return {std::cos(angle), std::sin(angle)};
}

float DistanceGain(float distance, float minDistance, float maxDistance, float rolloff) {
    if (!(distance >= 0)) distance = 0;  // NaN too: heard as if near
    const float lo = std::max(0.0f, minDistance);
    const float hi = std::max(lo, maxDistance);
    if (distance <= lo) return 1;
    if (distance >= hi) return 0;
    const float k = std::max(0.0f, rolloff);
    // A zero minimum distance would make the inverse law silent at once; a centimetre is
    // near enough to a point source.
    const float ref = std::max(lo, 0.01f);
    const float inverse = ref / (ref + k * (distance - lo));
    return inverse * (hi - distance) / (hi - lo);
}

}  // namespace sc

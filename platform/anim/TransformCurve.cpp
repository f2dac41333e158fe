/*
 * Evaluates a keyed Vec3 curve: times outside the keys are clamped first, then the segment around
 * the time is found and blended as a cubic Hermite.
 */
#include "platform/anim/TransformCurve.h"

namespace sc {

Vec3 SampleCurve(const std::vector<TransformKey>& keys, float time) {
    if (keys.empty()) return Vec3::zero();
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    size_t i = 0;
    while (i + 2 < keys.size() && time >= keys[i + 1].time) ++i;
    const TransformKey& a = keys[i];
    const TransformKey& b = keys[i + 1];
    const float h = b.time - a.time;
    if (!(h > 0)) return b.value;
    auto tangent = [&](size_t k) {
        if (k == 0 || k + 1 >= keys.size()) return Vec3::zero();
        const float span = keys[k + 1].time - keys[k - 1].time;
        return span > 0 ? (keys[k + 1].value - keys[k - 1].value) / span : Vec3::zero();
    };
    const float s = (time - a.time) / h, s2 = s * s, s3 = s2 * s;
    // Tangents are per second, so h scales them to the segment. At s = 0.5 both values weigh 0.5
    // and the tangents h/8 and -h/8.
    return a.value * (2 * s3 - 3 * s2 + 1) + tangent(i) * (h * (s3 - 2 * s2 + s)) + b.value * (3 * s2 - 2 * s3) +
           tangent(i + 1) * (h * (s3 - s2));
}

}  // namespace sc

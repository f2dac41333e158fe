#pragma once
// Keyframed transform curves: a value per key, eased between keys by a cubic through the
// neighbouring keys (tangents from the keys on either side; zero at the first and the last
// key, so a move starts and ends at rest, and passes the keys between without a jolt).
// Before the first key the curve holds the first value, after the last the last one.
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Math.h"

namespace sc {

/// The curve's value at `time` seconds; `keys` in time order, at least one.
Vec3 SampleCurve(const std::vector<TransformKey>& keys, float time);

}  // namespace sc

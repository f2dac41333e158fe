#pragma once
// Where a sound seems to come from: the stereo balance of a source around the listener and
// its fade with distance. Pure functions, shared by the emitters (distance) and the mixer
// (balance).
#include "platform/core/Math.h"

namespace sc {

/// Gains of the left and right channel.
struct StereoGain {
    float left = 1;
    float right = 1;
};

/// Equal-power balance of a sound at `source` heard from `listener` turned by `rotation`:
/// the angle to the listener's right axis sets the balance, so a sound straight to the
/// right is heard in the right channel only, one ahead, behind, above or at the listener
/// in both at 1/sqrt(2). left² + right² is 1 everywhere.
StereoGain PanGains(Vec3 source, Vec3 listener, Quat rotation);

/// The distance law of spatial sources: full within `minDistance`, silent from
/// `maxDistance` on; between them an inverse-distance fall-off of strength `rolloff`
/// (0: none) times a linear fade to silence at `maxDistance`. So `rolloff` 0 is a plain
/// linear fade; 1 halves the level at twice `minDistance` (before the fade). Bad
/// arguments are taken at their nearest sensible value (max below min counts as min).
float DistanceGain(float distance, float minDistance, float maxDistance, float rolloff);

}  // namespace sc

#pragma once
#include <cstdint>

#include "platform/core/Math.h"

namespace sc {

/// One seeded generator per device (PCG32). The same seed gives the same sequence on
/// every platform: no standard-library distributions are involved.
class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    /// Uniform in [0, 1], both ends included.
    float value();
    /// Float range: both ends included. Swapped ends are accepted.
    float Range(float min, float max);
    /// Int range: the upper bound is excluded; returns min when max <= min.
    int Range(int min, int max);
    /// True with probability `p` (clamped to [0, 1]), from one draw: Chance(1.0 / n) is
    /// true exactly when Range(0, n) == 0 would be, so a count turned into a fraction keeps
    /// a seeded run's outcomes.
    bool Chance(double p);
    /// A point uniformly inside the unit sphere (x then y then z drawn, rejection).
    Vec3 insideUnitSphere();

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace sc

#pragma once

namespace sc {

/// Smooth 2D gradient noise in [0, 1], 0.5 on every integer lattice point; the same
/// inputs give the same value everywhere. Randomness comes from where callers sample it.
float PerlinNoise(float x, float y);

}  // namespace sc

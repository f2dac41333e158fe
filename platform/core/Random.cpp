#include "platform/core/Random.h"

namespace sc {

void Random::Seed(uint64_t seed) {
    state_ = 0;
    // The increment must be odd for the generator to reach its full period.
    inc_ = (seed << 1u) | 1u;
    NextU32();
    state_ += 0x853c49e6748fea9bULL ^ seed;
    NextU32();
}

uint32_t Random::NextU32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    // The mask keeps the left shift below 32 when rot is 0.
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

float Random::value() {
    // 24 bits over (2^24 - 1) so that both 0 and 1 can come out.
    return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Widened first because max - min can overflow int. For 3 to 7 the span is 4, and a draw of
    // 2^31 gives 3 + 2 = 5.
    auto span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Lemire's multiply-shift reduction: unbiased enough for game draws, stable everywhere.
    uint64_t r = (static_cast<uint64_t>(NextU32()) * span) >> 32;
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r));
}

bool Random::Chance(double p) {
    // Range(0, n) == 0 holds when u * n < 2^32, that is u < 2^32 / n.
    return static_cast<double>(NextU32()) < p * 4294967296.0;
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        float x = Range(-1.0f, 1.0f), y = Range(-1.0f, 1.0f), z = Range(-1.0f, 1.0f);
        if (x * x + y * y + z * z <= 1.0f) return {x, y, z};
    }
}

}  // namespace sc

#pragma once
#include "platform/core/Math.h"

namespace sc {

/// A half-line: `direction` is a unit vector (or zero for a degenerate ray).
struct Ray {
    Vec3 origin{};
    Vec3 direction{0, 0, 1};
    constexpr Ray() = default;
    Ray(Vec3 o, Vec3 d) : origin(o), direction(d.normalized()) {}
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace sc

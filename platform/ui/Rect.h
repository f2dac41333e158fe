#pragma once
#include "platform/core/Math.h"

namespace sc {

/// An axis-aligned rectangle; `min` is the bottom-left corner (y up).
struct Rect {
    Vec2 min;
    Vec2 max;
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    /// Edges included.
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool operator==(const Rect&) const = default;
};

}  // namespace sc

#pragma once
#include "platform/core/Math.h"

namespace game {

/// The body's velocity in its own axes, as the first-person controller measured it this
/// frame (what the view's sway lags against).
class BodyMotion {
public:
    virtual ~BodyMotion() = default;
    virtual sc::Vec3 RelativeVelocity() const = 0;
};

}  // namespace game

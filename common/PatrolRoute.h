#pragma once
// Something that patrols and can be handed its route when it is placed: the points its
// patrol legs run to, in order and round again, in world space.
#include <vector>

#include "platform/core/Math.h"

namespace game {

class PatrolRoute {
public:
    virtual ~PatrolRoute() = default;
    /// Empty: no route, the legs are its own.
    virtual void SetPatrol(std::vector<sc::Vec3> points) = 0;
};

}  // namespace game

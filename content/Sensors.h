#pragma once
// A box-shaped trigger sensor on the sensor layer, for scene builders and tests.
#include <string>

#include "platform/core/Math.h"

namespace sc { class Scene; class Transform; }

namespace game {
class DetectObstruction;
}

namespace game::content {

/// An object `name` under `parent` at local `position`, with a trigger box of `size` and a
/// DetectObstruction listing objects tagged `tag`.
DetectObstruction& BoxSensor(sc::Scene& scene, const std::string& name, sc::Transform* parent, sc::Vec3 position,
                             sc::Vec3 size, const std::string& tag);

}  // namespace game::content

#pragma once
// The one builder of box-shaped trigger sensors on the sensor layer, for scene builders,
// templates and tests.
#include <string>

#include "platform/core/Math.h"

namespace sc { class Scene; class Transform; }

namespace game {
class DetectObstruction;
}

namespace game::content {

/// Where a sensor sits and what it lists.
struct SensorShape {
    sc::Vec3 center;  // local position of the sensor object
    sc::Vec3 size{0.1f, 0.1f, 0.1f};
    std::string tag;   // lists objects with this tag ...
    std::string tag2;  // ... or this one
    bool checkPV = false;
    /// Drop listed objects that were destroyed or left without an exit notice.
    bool detectObjectsUpdate = false;
};

/// An object `name` under `parent` with a trigger box of `shape.size` at `shape.center` and
/// a DetectObstruction listing objects tagged `shape.tag` (or `shape.tag2`).
DetectObstruction& BoxSensor(sc::Scene& scene, const std::string& name, sc::Transform* parent,
                             const SensorShape& shape);
/// The same for the common case: one tag.
DetectObstruction& BoxSensor(sc::Scene& scene, const std::string& name, sc::Transform* parent, sc::Vec3 position,
                             sc::Vec3 size, const std::string& tag);

}  // namespace game::content

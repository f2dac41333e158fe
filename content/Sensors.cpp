#include "content/Sensors.h"

#include "common/Layers.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Scene.h"
#include "common/DetectObstruction.h"

namespace game::content {

DetectObstruction& BoxSensor(sc::Scene& scene, const std::string& name, sc::Transform* parent, sc::Vec3 position,
                             sc::Vec3 size, const std::string& tag) {
    sc::GameObject& o = scene.CreateObject(name, parent);
    o.transform().localPosition = position;
    o.layer = layers::Sensor;
    auto& box = o.AddComponent<sc::BoxCollider>();
    box.size = size;
    box.isTrigger = true;
    auto& sensor = o.AddComponent<DetectObstruction>();
    sensor.ObjectTagName = tag;
    return sensor;
}

}  // namespace game::content

/*
 * Builds a child object on the sensor layer with a trigger box and a DetectObstruction; the short
 * overload packs its arguments into a SensorShape and forwards to the full one.
 */
#include "content/Sensors.h"

#include "common/DetectObstruction.h"
#include "common/Layers.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Scene.h"

namespace game::content {

DetectObstruction& BoxSensor(sc::Scene& scene, const std::string& name, sc::Transform* parent,
                             const SensorShape& shape) {
    sc::GameObject& o = scene.CreateObject(name, parent);
    o.transform().localPosition = shape.center;
    o.layer = layers::Sensor;
    auto& box = o.AddComponent<sc::BoxCollider>();
    box.size = shape.size;
    box.isTrigger = true;
    auto& sensor = o.AddComponent<DetectObstruction>();
    sensor.ObjectTagName = shape.tag;
    sensor.ObjectTagName2 = shape.tag2;
    sensor.CheckPV = shape.checkPV;
    // A shape can switch this on but not off: false keeps whatever the component starts with, so a
    // plain assignment would lose that default.
    sensor.detectObjectsUpdate = sensor.detectObjectsUpdate || shape.detectObjectsUpdate;
    return sensor;
}

DetectObstruction& BoxSensor(sc::Scene& scene, const std::string& name, sc::Transform* parent, sc::Vec3 position,
                             sc::Vec3 size, const std::string& tag) {
    return BoxSensor(scene, name, parent, SensorShape{.center = position, .size = size, .tag = tag, .tag2 = "", .checkPV = false, .detectObjectsUpdate = false});
}

}  // namespace game::content

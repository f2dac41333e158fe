/*
 * Gives a scene's physics world its layer names and one collision exception.
 */
#include "common/Layers.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"

namespace game {

void layers::Setup(sc::Scene& scene) {
    sc::PhysicsSettings& s = scene.system<sc::PhysicsWorld>().settings();
    s.SetLayerName(Ground, "Ground");
    s.SetLayerName(Player, "Player");
    s.SetLayerName(Enemy, "Enemy");
    s.SetLayerName(Sensor, "Sensor");
    s.SetLayerName(Props, "Props");
    // Without this, overlapping trigger volumes could report each other as entries.
    s.IgnoreLayerCollision(Sensor, Sensor);
}

}  // namespace game

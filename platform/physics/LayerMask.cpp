/*
 * Layer names live in the settings of a scene's PhysicsWorld, so each lookup asks that world, and
 * a name can mean different layers in different scenes.
 */
#include "platform/physics/LayerMask.h"

#include "platform/physics/PhysicsWorld.h"

namespace sc {

LayerMask LayerMask::GetMask(Scene& scene, std::initializer_list<std::string_view> names) {
    return scene.system<PhysicsWorld>().settings().GetMask(names);
}

int LayerMask::NameToLayer(Scene& scene, std::string_view name) {
    return scene.system<PhysicsWorld>().settings().NameToLayer(name);
}

std::string LayerMask::LayerToName(Scene& scene, int layer) {
    return scene.system<PhysicsWorld>().settings().LayerToName(layer);
}

}  // namespace sc

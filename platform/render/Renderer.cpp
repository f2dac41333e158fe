/*
 * Lists renderers in their scene's registry between OnEnable and OnDisable, and splits off a
 * private material on demand.
 */
#include "platform/render/Renderer.h"

#include "platform/scene/Registry.h"

namespace sc {

const char* ToString(PrimitiveType p) {
    switch (p) {
        case PrimitiveType::None: return "none";
        case PrimitiveType::Cube: return "cube";
        case PrimitiveType::Sphere: return "sphere";
        case PrimitiveType::Capsule: return "capsule";
        case PrimitiveType::Cylinder: return "cylinder";
        case PrimitiveType::Plane: return "plane";
        case PrimitiveType::Quad: return "quad";
    }
    return "?";
}

void Renderer::OnEnable() { Registry<Renderer>::Of(scene()).Add(*this); }
void Renderer::OnDisable() { Registry<Renderer>::Of(scene()).Remove(*this); }

Material& Renderer::material() {
    // The flag limits copying to the first call. Without it each call would replace the material
    // again, and a reference kept from an earlier call would no longer be the one drawn.
    if (!ownMaterial_) {
        sharedMaterial = sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>();
        ownMaterial_ = true;
    }
    return *sharedMaterial;
}

}  // namespace sc

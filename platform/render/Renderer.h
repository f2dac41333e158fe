#pragma once
// Things drawn by cameras. A renderer is shown while it is enabled and its object is
// active. Materials follow copy-on-write: `sharedMaterial` may be shared by many
// renderers; material() gives this renderer its own copy on first use, so editing it
// changes this renderer alone.
#include <memory>
#include <string>

#include "platform/render/Material.h"
#include "platform/scene/Component.h"

namespace sc {

enum class PrimitiveType { None, Cube, Sphere, Capsule, Cylinder, Plane, Quad };
const char* ToString(PrimitiveType p);

class Renderer : public Component {
    SC_COMPONENT(Renderer)
public:
    std::shared_ptr<Material> sharedMaterial;
    bool castShadows = true;
    /// Drawn after the scene over whatever stands in front of it (no depth test), unlit in
    /// its colour: what thermal vision shows through walls.
    bool seeThrough = false;
    /// Adds its colour to what lies behind it instead of covering it (flashes, fire,
    /// sparks): order-free, so such items skip the back-to-front sort.
    bool additive = false;

    /// This renderer's own material (created from `sharedMaterial`, or blank, on first
    /// use; `sharedMaterial` then points at it).
    Material& material();
    /// The colour it draws with: the material's, white without one.
    Color color() const { return sharedMaterial ? sharedMaterial->color : Color::white(); }
    /// Shown: enabled and on an active object.
    bool visible() const { return isActiveAndEnabled(); }

    /// The shown renderers of a scene are kept in Registry<Renderer>, in enable order.
    void OnEnable() override;
    void OnDisable() override;

private:
    bool ownMaterial_ = false;
};

/// A rigid mesh: a primitive shape, or a mesh the client loads by name.
class MeshRenderer : public Renderer {
    SC_COMPONENT(MeshRenderer)
public:
    PrimitiveType primitive = PrimitiveType::None;
    std::string mesh;

    static void Reflect(TypeBuilder<MeshRenderer>& t) { t.field("mesh", &MeshRenderer::mesh); }
};

/// A mesh deformed by the bones of the object tree under `rootBone` (its own object when
/// unset); its pose comes from an Animator.
class SkinnedMeshRenderer : public Renderer {
    SC_COMPONENT(SkinnedMeshRenderer)
public:
    PrimitiveType primitive = PrimitiveType::None;
    std::string mesh;
    Transform* rootBone = nullptr;

    static void Reflect(TypeBuilder<SkinnedMeshRenderer>& t) { t.field("mesh", &SkinnedMeshRenderer::mesh); }
};

}  // namespace sc

#pragma once
// A scene's lighting environment: the sky material and the ambient light. Each scene has
// its own (scene.system<RenderSettings>()); a new scene starts with no sky material, so
// the cameras' background colour shows.
#include <memory>

#include "platform/render/Material.h"
#include "platform/scene/Scene.h"

namespace sc {

class RenderSettings final : public SceneSystem {
public:
    explicit RenderSettings(Scene&) {}
    /// The scene's RenderSettings, created on first use.
    static RenderSettings& Of(Scene& scene) { return scene.system<RenderSettings>(); }

    std::shared_ptr<Material> skybox;
    Color ambientLight = Color(0.21f, 0.23f, 0.26f, 1);
};

}  // namespace sc

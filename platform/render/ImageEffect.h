#pragma once
// A full-screen pass over the image of the camera on the same object: the camera's
// picture is drawn through `material` into the output. Several effects run in
// component order, each on the previous one's output.
#include <memory>

#include "platform/render/Material.h"
#include "platform/scene/Component.h"

namespace sc {

class ImageEffect : public Component {
    SC_COMPONENT(ImageEffect)
public:
    /// The pass; null: the effect draws nothing into the output (a blank image).
    std::shared_ptr<Material> material;

    /// Called before each image of the camera is drawn through this effect. Effects that
    /// derive their material from fields rebuild it here, so that changes apply from the
    /// next image.
    virtual void OnRenderImage() {}
};

}  // namespace sc

#pragma once
// A full-screen pass over the image of the camera on the same object: the camera's
// picture is drawn through `material` into the output. Several effects run in
// component order, each on the previous one's output.
#include <memory>

#include "platform/render/Material.h"
#include "platform/scene/Component.h"

namespace sc {

/// Passes the desktop client draws by shader name (the material's name when it has no
/// shader); others tint the image by the material's colour.
///   "Flash"        the image blends toward the colour by its alpha (a flash white-out)
///   "NightVision"  green light amplification, "_Gain" (default 2)
///   "Thermal"      brightness as heat, from blue through red to white
///   "Edges"        outlines in the material's colour, "_Threshold" (default 0.2)
///   "EdgesOnly"    outlines in "_Color" over "_BackColor" where the gradient passes
///                  "_Threshold"; the picture itself is not kept
///   "EdgesBlend"   outlines in "_Color" blended over the picture, their weight the
///                  gradient times "_Strength", sampled "_Smooth" / 4 texels apart
namespace effects {
inline constexpr const char* Flash = "Flash";
inline constexpr const char* NightVision = "NightVision";
inline constexpr const char* Thermal = "Thermal";
inline constexpr const char* Edges = "Edges";
inline constexpr const char* EdgesOnly = "EdgesOnly";
inline constexpr const char* EdgesBlend = "EdgesBlend";
}  // namespace effects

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

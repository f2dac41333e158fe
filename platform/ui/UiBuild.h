#pragma once
// Shortcuts for scene builders and tests: a canvas, and elements under it.
#include <string>

#include "platform/core/Math.h"
#include "platform/ui/RectTransform.h"

namespace sc {

class Scene;

/// A root object with a Canvas (placed at once, so that world positions are right even
/// inside a builder's batch) and its element.
GameObject& CreateCanvas(Scene& scene, std::string name, Vec2 size = {1920, 1080}, float scaleFactor = 1.0f);
/// An element under `parent`, anchored at the parent's centre, with its pivot at the
/// given anchored position.
RectTransform& CreateElement(Scene& scene, std::string name, Transform& parent, Vec2 anchoredPosition,
                             Vec2 size = {100, 100});

}  // namespace sc

/*
 * Builds canvases and elements with their components set up in the order that placing them needs.
 */
#include "platform/ui/UiBuild.h"

#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace sc {

GameObject& CreateCanvas(Scene& scene, std::string name, Vec2 size, float scaleFactor) {
    GameObject& o = scene.CreateObject(std::move(name));
    auto& c = o.AddComponent<Canvas>();
    c.size = size;
    c.scaleFactor = scaleFactor;
    // Placed after size and scale are set, since any earlier placing used the defaults.
    c.Apply();
    o.AddComponent<RectTransform>();
    return o;
}

RectTransform& CreateElement(Scene& scene, std::string name, Transform& parent, Vec2 anchoredPosition, Vec2 size) {
    GameObject& o = scene.CreateObject(std::move(name), &parent);
    auto& rt = o.AddComponent<RectTransform>();
    rt.sizeDelta = size;
    // Needs the parent link made at creation, because the position is measured from the parent's
    // rectangle.
    rt.SetAnchoredPosition(anchoredPosition);
    return rt;
}

}  // namespace sc

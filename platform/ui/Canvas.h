#pragma once
// The root of an interface: a canvas lays out its elements in canvas units. An overlay
// canvas places itself so that the world position of any element under it is its screen
// position in pixels (x right, y up, origin bottom-left), which is what the touch layer
// and the desktop client hit-test and draw against.
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace sc {

enum class CanvasMode { ScreenSpaceOverlay = 0, WorldSpace = 1 };

class Canvas : public Component {
    SC_COMPONENT(Canvas)
public:
    CanvasMode mode = CanvasMode::ScreenSpaceOverlay;
    /// Size in canvas units.
    Vec2 size{1920, 1080};
    /// Screen pixels per canvas unit (overlay canvases).
    float scaleFactor = 1.0f;
    /// Drawing order among canvases; higher draws on top.
    int sortingOrder = 0;

    void Awake() override { Apply(); }
    /// Enabled canvases are kept in Registry<Canvas> (what drawing walks).
    void OnEnable() override;
    void OnDisable() override;
    /// Places an overlay canvas's transform for its size and scale; call after changing
    /// either. World-space canvases keep the pose they were given.
    void Apply();
    /// The screen area an overlay canvas covers, in pixels.
    Vec2 pixelSize() const { return size * scaleFactor; }

    /// The canvas an object draws on: the nearest among itself and its ancestors.
    static Canvas* Of(const GameObject& object);

    static void Reflect(TypeBuilder<Canvas>& t);
};

/// Fades and locks a subtree of interface elements: the alpha multiplies down the
/// hierarchy; a non-interactable group makes every control under it non-interactable.
class CanvasGroup : public Component {
    SC_COMPONENT(CanvasGroup)
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    /// Stop here: groups above this one do not apply.
    bool ignoreParentGroups = false;

    /// Product of the enabled groups' alphas from `object` up (clamped to [0, 1]).
    static float AlphaOf(const GameObject& object);
    /// False if an enabled group from `object` up is not interactable.
    static bool InteractableOf(const GameObject& object);
    /// False if an enabled group from `object` up does not block raycasts (touches pass).
    static bool BlocksRaycastsOf(const GameObject& object);

    static void Reflect(TypeBuilder<CanvasGroup>& t);
};

}  // namespace sc

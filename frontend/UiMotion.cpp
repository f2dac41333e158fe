/*
 * Both motions set a local position every frame from a rest position that Start saves: one adds a
 * sine offset to it, the other closes part of the gap to a shifted target.
 */
#include "frontend/UiMotion.h"

#include <cmath>

#include "platform/app/Runtime.h"
#include "platform/core/Math.h"
#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace game {

void UIMove::Update() {
    angle += runtime().time().deltaTime() * Speed;
    transform().localPosition = {pos.x, pos.y + std::sin(angle) * YMove, pos.z};
}

void WDragRotation::Start() {
    def = transform().localPosition;
    fpscontroller = gameObject().GetComponentInParent<BodyMotion>();
}

void WDragRotation::Update() {
    const sc::Input& in = sc::Input::Of(runtime());
    const float mx = in.GetAxis("Mouse X"), my = in.GetAxis("Mouse Y");
    const BodyMotion* body = fpscontroller.get();
    const sc::Vec3 v = body ? body->RelativeVelocity() : sc::Vec3{};
    // Offsets oppose the motion: a mouse X of 2 at mouseamount 0.1 puts the target 0.2 below
    // def.x.
    const sc::Vec3 target{def.x - v.x * amount - mx * mouseamount, def.y - v.y * amount - my * mouseamount,
                          def.z - v.z * amountZ};
    // At Smooth 3, a 0.1 s frame covers 0.3 of the gap; 0.5 s would give 1.5 and overshoot, so it
    // stops at 1.
    const float k = sc::Mathf::Clamp01(runtime().time().deltaTime() * Smooth);
    const sc::Vec3 p = transform().localPosition;
    transform().localPosition = p + (target - p) * k;
}

}  // namespace game

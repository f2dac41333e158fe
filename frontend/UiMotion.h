#pragma once
// Two small motions of the interface and the first-person view: a bob of an interface
// element, and the sway of an object under the player's body (it lags against the look
// and the body's motion, then eases back to where it rests).
#include "common/BodyMotion.h"
#include "common/Ref.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace game {

class UIMove : public sc::Component {
    SC_COMPONENT(UIMove)
public:
    float YMove = 0;   // amplitude, local units
    float Speed = 10;  // radians per second
    sc::Vec3 pos;      // local position at start
    float angle = 0;

    void Start() override { pos = transform().localPosition; }
    void Update() override;
    static void Reflect(sc::TypeBuilder<UIMove>& t) {
        t.field("YMove", &UIMove::YMove, sc::Range{-1000, 1000})
            .field("Speed", &UIMove::Speed, sc::Range{0, 100})
            .field("angle", &UIMove::angle).unranged("a phase that grows with time");
    }
};

class WDragRotation : public sc::Component {
    SC_COMPONENT(WDragRotation)
public:
    float mouseamount = 0.1f;
    float amount = 0.02f;
    float amountZ = 0.02f;
    float Smooth = 3;  // per second
    sc::Vec3 def;      // local position at start
    /// Found among the ancestors at start; without one only the look moves the object.
    Ref<BodyMotion> fpscontroller;

    void Start() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<WDragRotation>& t) {
        t.field("mouseamount", &WDragRotation::mouseamount, sc::Range{0, 10})
            .field("amount", &WDragRotation::amount, sc::Range{0, 10})
            .field("amountZ", &WDragRotation::amountZ, sc::Range{0, 10})
            .field("Smooth", &WDragRotation::Smooth, sc::Range{0, 100});
    }
};

}  // namespace game

#pragma once
// The animation state machine component: an AnimatorMachine that advances by the
// device's scaled frame time in its Update, while the component is enabled (switching
// it off freezes every layer where it is; parameters and Play still work). States with
// transform curves then pose the component's own object (local position and rotation):
// a kinematic body so moved travels, and carries what stands on it.
//
//   auto& anim = object.AddComponent<sc::Animator>();
//   anim.SetController(gunController);
//   anim.SetBool("Walk", true);
//   anim.Play("fire");                      // layer 0, from normalised time 0.01
//   anim.CrossFade("reload", 0.1f);         // over a tenth of the current state's length
//   if (anim.IsInState(0, "Flashbang")) ...
#include "platform/anim/AnimatorMachine.h"
#include "platform/scene/Component.h"

namespace sc {

class Animator final : public Component, public AnimatorMachine {
    SC_COMPONENT(Animator)
public:
    Animator() = default;

    void Update() override;

    static void Reflect(TypeBuilder<Animator>& t) {
        t.field("speed", &Animator::speed, Range{0, 100});
    }

protected:
    Log* log() const override;
    std::string Describe() const override;
};

}  // namespace sc

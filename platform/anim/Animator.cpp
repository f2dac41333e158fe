/*
 * Runs the state machine once per frame and writes the sampled pose to the component's own object.
 */
#include "platform/anim/Animator.h"

#include "platform/app/Runtime.h"

namespace sc {

void Animator::Update() {
    Advance(runtime().time().deltaTime());
    Transform& t = transform();
    // Starting from the current pose means that a part SampleTransform leaves untouched is written
    // back unchanged.
    Vec3 p = t.localPosition;
    Quat r = t.localRotation;
    if (SampleTransform(p, r)) {
        t.localPosition = p;
        t.localRotation = r;
    }
}

Log* Animator::log() const { return &runtime().log(); }

std::string Animator::Describe() const {
    return "Animator on '" + gameObject().path() + "' (" + (controller() ? controller()->name : std::string("no controller")) +
           ")";
}

}  // namespace sc

#include "platform/anim/Animator.h"

#include "platform/app/Runtime.h"

namespace sc {

void Animator::Update() { Advance(runtime().time().deltaTime()); }

Log* Animator::log() const { return &runtime().log(); }

std::string Animator::Describe() const {
    return "Animator on '" + gameObject().path() + "' (" + (controller() ? controller()->name : std::string("no controller")) +
           ")";
}

}  // namespace sc

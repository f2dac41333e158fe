/*
 * Gives a component its surroundings and its calls by name. Transform, scene and device are
 * reached through owner_, so these methods need a component that is already attached to an object.
 * Immediate calls go through the type's method table; delayed calls and routines go to the scene's
 * scheduler, with the component as the target.
 */
#include "platform/scene/Component.h"

#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"

namespace sc {

const TypeInfo& Component::StaticType() {
    static const TypeInfo info("Component");
    return info;
}

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }
Runtime& Component::runtime() const { return owner_->scene().runtime(); }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    // Stored before the scene is told, so that the scene finds the new state when it reacts.
    enabled_ = on;
    owner_->scene().OnEnabledChanged(*this);
}

// Answers from the delivered OnEnable, not from enabled_, and turns false as soon as destruction
// is pending.
bool Component::isActiveAndEnabled() const { return enabledNotified_ && !destroyed(); }

bool Component::CallMethod(std::string_view name, const Args& args) {
    const MethodInfo* m = type().FindMethod(name);
    if (!m) {
        runtime().log().Warning(typeName() + " on '" + owner_->path() + "' has no method '" +
                                std::string(name) + "' in its method table; call skipped");
        return false;
    }
    if (!m->Accepts(args)) {
        runtime().log().Warning(typeName() + "." + std::string(name) +
                                ": arguments do not match its declaration; call skipped");
        return false;
    }
    m->invoke(*this, args);
    return true;
}

void Component::ScheduleCall(std::string_view name, float delay) {
    scene().scheduler().Schedule(*this, name, delay, -1.0f);
}

void Component::ScheduleCallRepeating(std::string_view name, float delay, float interval) {
    // ScheduleCall passes -1 for a single run, so a negative interval is raised to 0 here to keep
    // it apart from that: -2 becomes 0.
    scene().scheduler().Schedule(*this, name, delay, interval < 0 ? 0 : interval);
}

void Component::CancelScheduledCall(std::string_view name) { scene().scheduler().Cancel(*this, name); }
void Component::CancelAllScheduledCalls() { scene().scheduler().CancelAll(*this); }
bool Component::IsCallScheduled(std::string_view name) const {
    return owner_->scene().scheduler().IsScheduled(*this, name);
}

void Component::StartRoutine(Routine routine) {
    if (!routine.valid()) return;
    // Tests the object's activity, not enabled_: a disabled component on an active object can
    // still start a routine.
    if (!owner_->activeInHierarchy() || destroyed()) {
        runtime().log().Warning("StartRoutine: '" + owner_->path() +
                                "' is inactive or destroyed; routine not started");
        return;
    }
    scene().scheduler().Start(*this, std::move(routine));
}

void Component::StopAllRoutines() { scene().scheduler().StopAll(*this); }

void Component::Destroy(GameObject& object, float delay) { scene().Destroy(object, delay); }

}  // namespace sc

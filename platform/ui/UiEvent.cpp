/*
 * Stores what a control should do and runs it in order. Calls bound by name are resolved at each
 * firing, so a target that is gone or has changed costs a logged skip and the remaining calls
 * still run. Function listeners get the event's value directly.
 */
#include "platform/ui/UiEvent.h"

#include "platform/app/Runtime.h"
#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

namespace sc {

void UiEvent::AddCall(const GameObject& target, std::string component, std::string method, Args fixedArgs) {
    Call c;
    // Kept as an id, not a pointer, so the event can outlive its target.
    c.target = target.id();
    c.component = std::move(component);
    c.method = std::move(method);
    // Read before the move below, which may leave the arguments empty.
    c.hasFixedArgs = !fixedArgs.empty();
    c.fixedArgs = std::move(fixedArgs);
    calls_.push_back(std::move(c));
}

void UiEvent::AddListener(std::function<void()> fn) {
    // An empty function must not be stored: Invoke would take the entry for a call bound by name.
    if (!fn) return;
    Call c;
    c.fn = [fn = std::move(fn)](const Args&) { fn(); };
    calls_.push_back(std::move(c));
}

void UiEvent::AddListener(std::function<void(const Args&)> fn) {
    if (!fn) return;
    Call c;
    c.fn = std::move(fn);
    calls_.push_back(std::move(c));
}

int UiEvent::Invoke(Scene& scene, const Args& value, const std::string& owner) const {
    Log& log = scene.runtime().log();
    // A call may change this list (a handler rebinding its own button): run a snapshot.
    const std::vector<Call> calls = calls_;
    // Because of the snapshot, a call added by a handler first runs at the next firing, and one
    // removed by a handler still runs in this one.
    int ran = 0;
    for (const Call& c : calls) {
        if (c.fn) {
            c.fn(value);
            ++ran;
            continue;
        }
        const std::string what = owner + ": call " + c.component + "." + c.method;
        GameObject* target = scene.Get(c.target);
        if (!target || target->destroyed()) {
            log.Warning(what + " skipped: its target object is gone");
            continue;
        }
        Component* comp = target->GetComponentByName(c.component);
        if (!comp) {
            log.Warning(what + " skipped: no " + c.component + " on '" + target->name + "'");
            continue;
        }
        const MethodInfo* m = comp->type().FindMethod(c.method);
        if (!m) {
            log.Warning(what + " skipped: " + c.component + " lists no method '" + c.method +
                        "' in its method table");
            continue;
        }
        const Args* args = &c.fixedArgs;
        static const Args kNone;
        // A method that does not accept the value is called without arguments, so a slider can
        // drive one that takes no parameters.
        if (!c.hasFixedArgs) args = m->Accepts(value) ? &value : &kNone;
        // Counted only if the call reports success, so the result can be lower than the number of
        // calls.
        if (comp->CallMethod(c.method, *args)) ++ran;
    }
    return ran;
}

}  // namespace sc

#pragma once
// Base of every component. Lifecycle, in order (written down once, kept everywhere):
//   Awake      once, when the object is first active (after a batch's fields are set)
//   OnEnable   each time the component becomes active and enabled
//   Start      once, before the component's first FixedUpdate or Update
//   FixedUpdate / Update / LateUpdate   while active and enabled
//   OnDisable  each time it stops being active and enabled (also before OnDestroy)
//   OnDestroy  once, at the end of the frame in which it was destroyed (only if awoken)
// Trigger and contact notices reach only components of active objects.
//
// References to other objects: a component may keep a raw pointer only to what cannot die
// before it does (its own object and components, its children, its scene and device). A
// reference to anything that can be destroyed on its own schedule (another body, a gun,
// a guard, a camera, a gadget, anything the network may destroy) is a Handle (Handle.h).
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/scene/Ids.h"
#include "platform/scene/Routine.h"
#include "platform/scene/TypeInfo.h"
#include "platform/scene/Value.h"

namespace sc {

class GameObject;
class Transform;
class Scene;
class Runtime;
class Collider;   // platform/physics
struct Collision; // platform/physics

class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    static const TypeInfo& StaticType();
    virtual const TypeInfo& type() const { return StaticType(); }
    const std::string& typeName() const { return type().name(); }

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Scene& scene() const;
    Runtime& runtime() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyPending_ || destroyed_; }
    /// This component's id in its scene (see Handle.h).
    ComponentId id() const { return id_; }

    // ---- lifecycle hooks ----
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}

    // ---- calls by name ----
    /// Runs a method of this component's table; unknown names or wrong arguments are
    /// logged and skipped. Returns whether it ran.
    bool CallMethod(std::string_view name, const Args& args = {});
    /// Runs `name` after `delay` seconds of scaled time. The name must be in the method
    /// table and take no arguments; otherwise it is logged now (naming the object and the
    /// method) and not scheduled.
    void ScheduleCall(std::string_view name, float delay);
    /// As ScheduleCall, then again every `interval` seconds until cancelled.
    void ScheduleCallRepeating(std::string_view name, float delay, float interval);
    void CancelScheduledCall(std::string_view name);
    void CancelAllScheduledCalls();
    bool IsCallScheduled(std::string_view name) const;

    /// Starts a routine now: it runs until its first wait, then resumes after Update.
    /// Stopped by StopAllRoutines and when the object is deactivated or destroyed.
    /// Ignored (logged) on an inactive object.
    void StartRoutine(Routine routine);
    void StopAllRoutines();

    // ---- lookups ----
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInParent() const;    // self, then ancestors
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;  // self, then descendants

protected:
    /// Shortcut for destroying an object from a component (deferred to end of frame).
    void Destroy(GameObject& object, float delay = 0);

private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_ = nullptr;
    ComponentId id_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledNotified_ = false;  // OnEnable delivered and not yet matched by OnDisable
    bool destroyPending_ = false;
    bool destroyed_ = false;
};

}  // namespace sc

#include "platform/scene/GameObject.h"

namespace sc {
template <class T> T* Component::GetComponent() const { return owner_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInParent() const { return owner_->GetComponentInParent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const { return owner_->GetComponentInChildren<T>(inc); }
}  // namespace sc

#pragma once
// Checked references to objects and components that may die on their own schedule.
//
//   sc::Handle<Camera> cam = &camera;   // from a pointer or a reference
//   if (Camera* c = cam.get()) ...      // null once the camera is destroyed
//
// A handle names its target by its scene and a generation-checked id, so it never reads
// freed memory: it resolves to null as soon as the target is marked for destruction, and
// stays null after the target is freed. A handle belongs to its target's scene; it may
// be kept by anything that does not outlive that scene (the scene's own components, a
// test holding the scene).
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/scene/GameObject.h"

namespace sc {

class Component;
class Scene;

namespace detail {
// Defined in Scene.cpp: the live target or null.
Component* ResolveComponent(const Scene* scene, ComponentId id);
GameObject* ResolveObject(const Scene* scene, ObjectId id);
ComponentId IdOf(const Component& c);
Scene* SceneOf(const Component& c);
}  // namespace detail

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    /// Implicit, so that `handle = &target;` reads like the pointer it replaces.
    Handle(T* target) { Set(target); }
    Handle(T& target) { Set(&target); }

    /// The target, or null once it is destroyed (or marked for destruction).
    T* get() const {
        if constexpr (std::is_same_v<T, GameObject>) {
            return detail::ResolveObject(scene_, id_);
        } else {
            return static_cast<T*>(detail::ResolveComponent(scene_, id_));
        }
    }
    explicit operator bool() const { return get() != nullptr; }
    /// Callers test the handle first; a dead target gives null here as it would with get().
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    void reset() { *this = Handle(); }
    /// Whether a target was ever set (whether it still lives or not).
    bool assigned() const { return id_.valid(); }

    friend bool operator==(const Handle& a, const Handle& b) { return a.scene_ == b.scene_ && a.id_ == b.id_; }
    friend bool operator==(const Handle& a, const T* b) { return a.get() == b; }

private:
    using Id = std::conditional_t<std::is_same_v<T, GameObject>, ObjectId, ComponentId>;
    void Set(T* target) {
        if (!target) return;
        if constexpr (std::is_same_v<T, GameObject>) {
            scene_ = &target->scene();
            id_ = target->id();
        } else {
            const Component& c = *target;
            scene_ = detail::SceneOf(c);
            id_ = detail::IdOf(c);
        }
    }
    const Scene* scene_ = nullptr;
    Id id_{};
};

}  // namespace sc

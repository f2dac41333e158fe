#pragma once
// The live set of one kind of component in a scene, kept by the lifecycle so that code
// needing every instance of a kind walks that list instead of the whole scene:
//
//   void TouchControl::OnEnable() { sc::Registry<TouchControl>::Of(scene()).Add(*this); }
//   void TouchControl::OnDisable() { sc::Registry<TouchControl>::Of(scene()).Remove(*this); }
//
// Registering in OnEnable and leaving in OnDisable (which also runs before OnDestroy)
// keeps exactly the active and enabled instances, in the order they were enabled.
#include <algorithm>
#include <vector>

#include "platform/scene/Scene.h"

namespace sc {

template <class T>
class Registry : public SceneSystem {
public:
    explicit Registry(Scene&) {}
    static Registry& Of(Scene& scene) { return scene.system<Registry<T>>(); }

    void Add(T& item) {
        if (std::find(items_.begin(), items_.end(), &item) == items_.end()) items_.push_back(&item);
    }
    /// Order-preserving: callers may rely on enable order (draw order, touch routing).
    void Remove(T& item) { std::erase(items_, &item); }
    /// The live instances. Copy the list before calling out if a callee may enable or
    /// disable instances of this kind.
    const std::vector<T*>& items() const { return items_; }

private:
    std::vector<T*> items_;
};

}  // namespace sc

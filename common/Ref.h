#pragma once
// Checked references to a feature's interface, and the lookup of an interface on an object.
//
//   game::Ref<AimState> gun = object.GetComponent<AimState>();  // first implementer, or null
//   if (AimState* a = gun.get()) ...                            // null once it is destroyed
//
// `GetComponent<I>()` (and its InParent / InChildren forms) already finds the first
// component implementing I: it casts each component in turn, so it is for lookups made once
// or on an event. Keep what it finds in a Ref, which costs one generation check per use.
#include <cstddef>

#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace game {

template <class I>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    /// Implicit, like Handle. The implementer must be a component; anything else reads as null.
    Ref(I* target) : target_(target), component_(target ? dynamic_cast<sc::Component*>(target) : nullptr) {}

    /// The target, or null once its component is destroyed (or marked for destruction).
    I* get() const { return component_.get() ? target_ : nullptr; }
    /// The implementing component, or null likewise.
    sc::Component* component() const { return component_.get(); }
    explicit operator bool() const { return component_.get() != nullptr; }
    I* operator->() const { return get(); }
    void reset() { *this = Ref(); }

    friend bool operator==(const Ref& a, const I* b) { return a.get() == b; }

private:
    I* target_ = nullptr;  // read only while component_ resolves
    sc::Handle<sc::Component> component_;
};

}  // namespace game

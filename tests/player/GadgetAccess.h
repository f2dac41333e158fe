#pragma once
// A shipped gadget's action on a player, for tests that drive or inspect that gadget.
#include <stdexcept>
#include <string>

#include "platform/scene/Component.h"
#include "player/GadgetActions.h"

namespace game::test {

template <class A>
A& Gadget(const sc::Component& player) {
    A* a = player.GetComponent<A>();
    if (!a) throw std::runtime_error("the player carries no " + std::string(A::StaticType().name()));
    return *a;
}

}  // namespace game::test

namespace game::test {

/// A gadget's action by its type, for tables of cases over several gadgets.
template <class A>
GadgetAction& ActionOf(const sc::Component& player) {
    return Gadget<A>(player);
}
template <class A>
CountedAction& CountedOf(const sc::Component& player) {
    return Gadget<A>(player);
}
/// Likewise for the drone and the mini-camera.
template <class A>
DeviceAction& DeviceOf(const sc::Component& player) {
    return Gadget<A>(player);
}

}  // namespace game::test

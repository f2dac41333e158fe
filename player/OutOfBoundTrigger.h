#pragma once
// A trigger volume under a map: a player who falls out of the map lands in it and goes
// down where it last stood, where team-mates can reach it.
#include "platform/scene/Component.h"

namespace game {

class OutOfBoundTrigger : public sc::Component {
    SC_COMPONENT(OutOfBoundTrigger)
public:
    void OnTriggerEnter(sc::Collider& other) override;
    static void Reflect(sc::TypeBuilder<OutOfBoundTrigger>&) {}
};

}  // namespace game

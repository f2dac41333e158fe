#pragma once
// A guard's health. The sensors read `Dead` (as Mortal) to drop dead guards from their
// lists; damage (DamageReceiver), death and the kill count arrive with the guards themselves.
#include "common/Mortal.h"
#include "platform/scene/Component.h"

namespace game {

class EnemyHealth : public sc::Component, public Mortal {
    SC_COMPONENT(EnemyHealth)
public:
    float health = 100;
    bool Dead = false;

    bool IsDead() const override { return Dead; }

    static void Reflect(sc::TypeBuilder<EnemyHealth>& t) {
        t.field("health", &EnemyHealth::health).field("Dead", &EnemyHealth::Dead);
    }
};

}  // namespace game

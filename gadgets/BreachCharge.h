#pragma once
// A charge placed on a door or a wall and set off by its placer's detonator. Door and wall
// charges differ only in their template values. The blast breaks walls around it, kills
// and knocks back what lies in a sphere behind the breached surface (no clear-line test:
// the door is what it breaks) and stuns guards in a wider sphere behind it.
#include <string>

#include "common/Gadgets.h"
#include "platform/scene/Component.h"

namespace sc { class NetView; }

namespace game {

class BreachCharge : public sc::Component, public Detonatable {
    SC_COMPONENT(BreachCharge)
public:
    // ---- configured ----
    float radius = 1.5f;         // metres around the charge: walls break, debris clears
    float power = 10;            // m/s, as for the grenade
    float up_power = 3;
    float kill_radius = 2;       // metres; the kill sphere touches the charge, behind the surface
    float concuss_radius = 4;    // metres; the stun sphere, likewise
    float sound_radius = 30;     // metres
    float propDamage = 300;      // to each prop in the kill sphere
    std::string explosionFX;

    sc::NetView* pv = nullptr;

    /// Seconds a guard in the stun sphere stays blinded.
    static constexpr float kStunTime = 2;

    /// Sets it off on every peer ("ExplodeRPC" to all); the placer's own charge is removed
    /// at once.
    void Explode() override;
    void ExplodeRPC();

    void Awake() override;
    static void Reflect(sc::TypeBuilder<BreachCharge>& t);
};

}  // namespace game

#pragma once
// A thrown hand grenade: its owner's fuse sets it off on every peer, and each peer runs the
// whole blast on its own copy (effect, shake, alert, player damage, walls, knock-back, the
// kill of guards in clear line, damage to props and the switching off of devices).
#include <string>

#include "common/Gadgets.h"
#include "common/MissionProgress.h"
#include "common/Ref.h"
#include "platform/scene/Component.h"

namespace sc { class NetView; }

namespace game {

class Grenade : public sc::Component, public FusedCharge {
    SC_COMPONENT(Grenade)
public:
    // ---- configured ----
    float timer = 2;         // fuse, seconds; the thrower overwrites it right after the spawn
    float power = 10;        // m/s away from the blast, given to loose bodies
    float up_power = 5;      // m/s upward, given to loose bodies
    float kill_radius = 5;   // metres: kills, knock-back and player damage
    float sound_radius = 30; // metres
    float playerDamage = 100;  // at the centre, falling off to the kill radius
    float propDamage = 300;    // to each prop in the kill radius
    float removeAfter = 0.5f;  // seconds from the blast to the removal
    std::string explosionFX; // local effect template

    // ---- found when created ----
    Ref<MissionProgress> manager;
    sc::NetView* pv = nullptr;

    /// Seconds left from now; a grenade already lit starts its fuse over.
    void SetFuse(float secondsLeft) override;
    /// Sets it off on every peer ("ExplodeRPC" to all).
    void Explode();
    void ExplodeRPC();
    /// The owner removes it everywhere.
    void DestroyNow();

    void Awake() override;
    void Start() override;
    static void Reflect(sc::TypeBuilder<Grenade>& t);

private:
    void Light();
    bool started_ = false;
};

}  // namespace game

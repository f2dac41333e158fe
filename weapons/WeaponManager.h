#pragma once
// The player's guns: every gun model of the class table sits among the player's children,
// and only the class's gun is active.
#include <vector>

#include "common/WeaponSelection.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace game {

class WeaponManager : public sc::Component, public WeaponSelection {
    SC_COMPONENT(WeaponManager)
public:
    /// Configured: the gun model objects, indexed by gun index.
    std::vector<sc::Handle<sc::GameObject>> Weapons;

    /// Deactivates every gun, then activates the one stored under "CurrentGun" (none when
    /// the stored index has no gun; logged).
    void SetWeapon() override;
    static void Reflect(sc::TypeBuilder<WeaponManager>& t) { t.method("SetWeapon", &WeaponManager::SetWeapon); }
};

/// Refills the spare magazines of this peer's own player when it walks into the bag, once.
/// Each peer runs its own copy and the taken flag is not shared, so every player of the
/// room can take one refill from each bag. The thrower's copy flies; the others are put
/// where the thrower's pose says.
class AmmoBag : public sc::Component {
    SC_COMPONENT(AmmoBag)
public:
    bool IsTaken = false;
    sc::Handle<class DetectObstruction> PlayerDetect;  // configured trigger sensor

    void Awake() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<AmmoBag>& t) { t.field("IsTaken", &AmmoBag::IsTaken); }
};

/// Eases the object's local rotation onto that of the selected gun's follow object over
/// one second.
class FollowRotation : public sc::Component {
    SC_COMPONENT(FollowRotation)
public:
    sc::Handle<sc::GameObject> followObject;
    /// Configured: one object per gun index.
    std::vector<sc::Handle<sc::GameObject>> FollowCams;
    float t = 0;

    void Start() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<FollowRotation>& t) {
        t.field("t", &FollowRotation::t).unranged("seconds since the start; only its first second matters");
    }
};

}  // namespace game

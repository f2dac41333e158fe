#pragma once
// The player's guns: every gun model of the class table sits among the player's children,
// and only the class's gun is active.
#include <vector>

#include "common/BodyMotion.h"
#include "common/Ref.h"
#include "common/WeaponSelection.h"
#include "platform/core/Math.h"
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

class GunScript;

/// The held gun's sway, on the holder of the first-person guns: it lags against the look
/// and the body's motion and settles back. The lag is bounded (`maxOffset`) and settles
/// within `restTime` of the last turn or move, however fast the turn was: it closes at
/// least `maxOffset / restTime` metres a second. Aiming down the sights fades the sway
/// out with the aim, so that the sights stay on the screen's centre.
class GunSway : public sc::Component {
    SC_COMPONENT(GunSway)
public:
    /// Metres per unit of look input (the raw delta of a 60th of a second).
    float mouseamount = 0.1f;
    /// Metres per metre a second of the body's own velocity, on x and y / on z.
    float amount = 0.02f;
    float amountZ = 0.02f;
    /// Rate of the easy part of the approach, per second.
    float Smooth = 3;
    float maxOffset = 0.06f;
    float restTime = 0.6f;
    /// The local position at start: where the gun rests.
    sc::Vec3 def;

    void Start() override;
    void Update() override;
    /// How far the holder is from rest now, metres.
    float Offset() const;
    static void Reflect(sc::TypeBuilder<GunSway>& t);

private:
    const GunScript* Held();
    Ref<BodyMotion> body_;
    sc::Handle<GunScript> held_;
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

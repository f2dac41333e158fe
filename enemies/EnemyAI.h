#pragma once
// A guard's senses and behaviour. Only the host runs the behaviour step, and only once the
// mission has begun: it sees, patrols, investigates, looks around, engages, fires bursts
// (each shot one call, from which every peer flies its own bullet) and reloads. Every peer
// runs the presentation handlers (animations, the gun sound, flashes, the look-around). The
// other peers' copies get position and facing from the template's transform syncs and the
// animation parameters from this component's own synced state; they never move their copies
// themselves.
#include <string>

#include "common/Flashable.h"
#include "common/MissionProgress.h"
#include "common/Ref.h"
#include "common/SoundAlertReceiver.h"
#include "common/SoundPlayer.h"
#include "common/Targets.h"
#include "platform/core/Math.h"
#include "platform/net/NetSync.h"
#include "platform/net/NetTypes.h"
#include "platform/physics/LayerMask.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class Animator;
class AudioSource;
class GameObject;
class NetView;
class Rigidbody;
}  // namespace sc

namespace game {

class DetectObstruction;
class DetectObsParent;

/// What the host's copy sends of a guard: the animation parameters the behaviour step
/// writes (the states "Shoot", "Reload", "Investigate", "Flashed" arrive by remote call),
/// and the behaviour's own state, so that a copy that becomes the host at a hand-over
/// carries the guard on as it stood: patrolling, investigating or engaged, with its
/// ammunition, its reload and its own draw of whether it patrols at all.
struct EnemyAnimState {
    bool Walk = false;
    float Run = 0;
    bool Investigate = false;
    bool IsFlashed = false;
    bool Can_Patrol = true, Patrolling = false, Investigating = false, InvestigateLookat = false,
         LookingAround = false, Flashed = false, ShootingPlayer = false, Moving = false, IsReload = false,
         SeePlayer = false;
    sc::Vec3 MovePos, currentnode, lastseenPlayerPos;
    float currentAmmo = 0, MoveDistance = 0, AccuracyError = 0, shootimer = 0;
    template <class S>
    bool Serialize(S& s) {
        using namespace sc::wire;
        constexpr float kFar = sc::netlimits::kMaxCoordinate;
        bool ok = SerializeBool(s, Walk) && SerializeFloat(s, Run, 0, 1) && SerializeBool(s, Investigate) &&
                  SerializeBool(s, IsFlashed);
        for (bool* b : {&Can_Patrol, &Patrolling, &Investigating, &InvestigateLookat, &LookingAround, &Flashed,
                        &ShootingPlayer, &Moving, &IsReload, &SeePlayer})
            ok = ok && SerializeBool(s, *b);
        return ok && SerializeVec3(s, MovePos, kFar) && SerializeVec3(s, currentnode, kFar) &&
               SerializeVec3(s, lastseenPlayerPos, kFar) && SerializeFloat(s, currentAmmo, -1000, 10000) &&
               SerializeFloat(s, MoveDistance, 0, 1000) && SerializeFloat(s, AccuracyError, 0, 100) &&
               SerializeFloat(s, shootimer, -1000, 1000);
    }
};

class EnemyAI : public sc::Component,
                public SoundAlertReceiver,
                public LookTarget,
                public Flashable,
                public sc::NetSyncedState<EnemyAnimState> {
    SC_COMPONENT(EnemyAI)
public:
    // ---- configuration (template) and state, in the record's order ----
    sc::AudioSource* gunSound = nullptr;
    Ref<MissionProgress> manager;
    bool IsShotgun = false;
    Ref<SoundPlayer> footstep;
    float step_timer = 0.5f;
    float walkspeed = 1.5f;
    float rotate_speed = 5;
    sc::GameObject* GFXRotation = nullptr;
    sc::Rigidbody* rb = nullptr;
    sc::Animator* anim = nullptr;
    sc::GameObject* muzzle = nullptr;
    /// The bullet template, built on every peer at each shot.
    std::string bullet = "Bullet";
    float ShootDistance = 30;
    float AccuracyError = 5;
    float Min_AccuracyError = 1;
    float default_AccuracyError = 5;
    float Error_DecreaseRate = 1;
    float fire_rate = 2;
    float shootimer = 0;
    int shots = 3;
    float time_between_shots = 0.15f;
    float MagSize = 30;
    float currentAmmo = 30;
    bool IsReload = false;
    float ReloadTime = 2;
    float detectUpdateRate = 0.5f;
    float rate_timer = 0;
    bool SeePlayer = false;
    float seeTime = 0;
    DetectObstruction* detect_Ground = nullptr;
    DetectObstruction* detect_Ground_Forward = nullptr;
    DetectObstruction* detect_Wall_Forward = nullptr;
    DetectObsParent* detectPlayer = nullptr;
    sc::LayerMask WallFloorMask;
    bool ShootingPlayer = false;
    bool Moving = false;
    sc::Vec3 MovePos;
    bool Investigating = false;
    bool Patrolling = false;
    bool InvestigateLookat = false;
    bool LookingAround = false;
    bool Flashed = false;
    float MoveDistance = 10;
    /// The share of guards that never patrol, drawn once when the guard wakes.
    float StandStillChance = 0.25f;
    bool Can_Patrol = true;
    float Turn_CD = 0;
    bool TurnBehind = true;
    bool TurnRight = false, TurnLeft = false;
    sc::Vec3 currentnode;
    sc::Vec3 NewMoveDir;
    sc::Vec3 lastseenPlayerPos;
    sc::NetView* pv = nullptr;

    /// Offset of the eye point above the guard's position, metres.
    static constexpr float kEyeHeight = 1.5f;
    /// Offset of the target points above the target's position, metres.
    static constexpr float kTargetHeight = 0.7f;

    // ---- perception ----
    /// The sight test: sets SeePlayer and, on success, lastseenPlayerPos.
    void SeePlayerLineCast();
    void DirectionUpdate();
    void InvestigateThroughWall(sc::Vec3 pos);
    void InvestigateThenLook(sc::Vec3 movePos) override;
    /// Every guard with a collider within `distance` metres of `loc` investigates it.
    void WarnLocation(sc::Vec3 loc, float distance);
    void WarnPlayerLocation();
    /// The death warning, from EnemyHealth.
    void Die();
    /// True when nothing on WallFloorMask lies between the eye point and `pos`.
    bool LineCast(sc::Vec3 pos);

    // ---- looks and flashes ----
    /// Asks the host to make the guard look at `pos` (the gun of a nearby shooter).
    void LookAt(sc::Vec3 pos) override;
    void LookAtRPC(sc::Vec3 pos);
    void LookAt_LookAround(sc::Vec3 pos, float LookTime) override;
    void StopLook();
    void LookAround();
    void LookAroundRPC();
    void LookAroundFunc();
    void StopLookAround();
    void StopAllAction();
    /// Blinds the guard on every peer for `flashtime` seconds.
    void GetFlashed(float flashtime) override;
    /// The longest blinding a device makes: a flashbang's (a breach charge stuns for less).
    static constexpr float kLongestFlash = 3;
    /// Refused (counted, logged once) unless `flashtime` is in (0, kLongestFlash] and its
    /// sender is the host or a peer whose player body is up.
    void FlashedRPC(float flashtime);
    void StopFlashed();

    // ---- combat ----
    void Shoot();
    sc::Routine BurstShoot();
    void ShootAnim();
    void ShootAnimRPC();
    /// One shot on every peer: the "Shoot" state, a rifle's gun sound and this peer's own
    /// copy of the bullet, from `from` along the Euler angles `euler`.
    void ShootRPC(sc::Vec3 from, sc::Vec3 euler);
    /// A shotgun's whole burst on every peer: the "Shoot" state, one gun sound and `shots`
    /// pellets from `from` about the aim's pitch and yaw (`aim`.x, `aim`.y; an aim has no
    /// roll), up to `aim`.z degrees off, drawn from a seed made of the call's own values.
    void ShotgunBurstRPC(sc::Vec3 from, sc::Vec3 aim);
    void ReloadAnim();
    void ReloadAnimRPC();
    void GunSoundRPC();
    void FinishReload();
    void UpdateSounds();
    void stepSound();

    /// The guard the vision sensor holds, or nullptr.
    sc::GameObject* Target() const;
    /// The behaviour step; run by Update on the host once the mission has begun.
    void Step(float dt);

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    static void Reflect(sc::TypeBuilder<EnemyAI>& t);

protected:
    EnemyAnimState CaptureSync() override;
    void ApplySync(const EnemyAnimState& state, bool first) override;

private:
    bool IsHost() const;
    /// Sight and ground sensors on the host's copy only (see the definition).
    void KeepSenses(bool host);
    /// This copy has just become the host's: the timers the old host alone kept (a reload,
    /// a look-at) start again here.
    void TakeOver();
    bool sensesOn_ = true;
    /// The muzzle's orientation towards the target's chest, or the neutral one without one.
    sc::Quat AimRotation(const sc::Transform& muzzleAt) const;
    /// Whether the bullet template exists; warns once when it does not.
    bool BulletReady();
    void NextPatrolLeg();
    /// A step along the current walk, and its end at a wall, an edge or its goal.
    void Walk(float dt);
    void TurnTowards(sc::Vec3 direction, float dt);
    bool warnedNoBullet_ = false;
};

}  // namespace game

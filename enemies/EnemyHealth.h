#pragma once
// A guard's health. Damage reaches every peer as one buffered remote call per hit, so every
// copy (a late joiner's included) reaches the same Health and dies the same way, once: the
// kill is counted on each peer's own copy of the mission, the behaviour stops, the ragdoll
// parts fall, and three seconds later the host removes the body everywhere. The host also
// kills a guard that has stood more than a second with no ground under it: one message per
// guard, never one a frame.
#include <vector>

#include "common/DamageReceiver.h"
#include "common/MissionProgress.h"
#include "common/Mortal.h"
#include "common/Ref.h"
#include "platform/net/NetView.h"
#include "platform/scene/Component.h"

namespace sc {
class Animator;
class CapsuleCollider;
class NetView;
class Rigidbody;
}  // namespace sc

namespace game {

class DetectObstruction;
class EnemyAI;

class EnemyHealth : public sc::Component, public Mortal, public DamageReceiver, public sc::RoomObjectOnly {
    SC_COMPONENT(EnemyHealth)
public:
    /// Configured start value; hit points left (may go below 0).
    float Health = 100;
    bool Dead = false;
    /// Configured: the ragdoll parts, kinematic while the guard lives (children).
    std::vector<sc::Rigidbody*> colliders;
    sc::Animator* anim = nullptr;
    sc::CapsuleCollider* cc = nullptr;
    sc::NetView* pv = nullptr;
    EnemyAI* enemyAI = nullptr;
    DetectObstruction* detectGround = nullptr;
    /// Seconds since the guard started; never reset.
    float groundTimer = 0;

    /// Configured: the most one damage call from a player may carry, the heaviest gun's
    /// headshot (a shipped gun's damage times the headshot factor). A blast carries the
    /// guard's health, at most its start value, which is allowed beside it.
    float MaxHitDamage = 750;

    /// Damage that kills a guard with no ground under it (sent by the host).
    static constexpr float kFallDamage = 10000;
    /// Seconds from death to the removal of the body.
    static constexpr float kBodyTime = 3;

    bool IsDead() const override { return Dead; }
    /// Damages the guard on every peer (one buffered message per call).
    void GetDamage(float DMG) override;
    /// Refused (counted, logged once) unless the damage is finite, positive and at most
    /// what its sender could deal: the host up to kFallDamage, a peer whose player body is
    /// up the larger of MaxHitDamage and the start Health.
    void GetDamageRPC(float DMG);
    void UpdateHealth();
    void BodyGone();

    void Awake() override;
    void Start() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<EnemyHealth>& t);

private:
    Ref<MissionProgress> manager_;
    float startHealth_ = 0;
};

}  // namespace game

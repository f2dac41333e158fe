/*
 * Damage enters through GetDamage, which sends it through the NetView or applies it directly when
 * there is none. GetDamageRPC vets the amount and lowers Health, and UpdateHealth turns the first
 * drop to 0 or below into a death that schedules BodyGone. Update feeds the same path when the
 * ground sensor finds nothing, so a fall ends like a shot.
 */
#include "enemies/EnemyHealth.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/DetectObstruction.h"
#include "common/Tags.h"
#include "enemies/EnemyAI.h"
#include "enemies/RemoteCaller.h"
#include "common/Send.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"

namespace game {

void EnemyHealth::Reflect(sc::TypeBuilder<EnemyHealth>& t) {
    t.field("Health", &EnemyHealth::Health, sc::Range{0, 100000})
        .field("MaxHitDamage", &EnemyHealth::MaxHitDamage, sc::Range{0, 100000, true})
        .field("Dead", &EnemyHealth::Dead)
        .field("groundTimer", &EnemyHealth::groundTimer, sc::Range{0, 600})
        .method("BodyGone", &EnemyHealth::BodyGone);
    Handle<msg::GetDamageRPC>(t, &EnemyHealth::GetDamageRPC, sc::RpcSender::Anyone);
}

// Health falls with each hit, so the start value is kept apart as a limit for GetDamageRPC.
void EnemyHealth::Awake() { startHealth_ = Health; }

void EnemyHealth::Start() {
    if (!pv) pv = GetComponent<sc::NetView>();
    if (!cc) cc = GetComponent<sc::CapsuleCollider>();
    if (!enemyAI) enemyAI = GetComponent<EnemyAI>();
    if (enemyAI) detectGround = enemyAI->detect_Ground;
}

void EnemyHealth::GetDamage(float DMG) {
    if (pv)
        Send<msg::GetDamageRPC>(*pv, DMG);
    else
        GetDamageRPC(DMG);
}

void EnemyHealth::GetDamageRPC(float DMG) {
    const RemoteCaller caller(*this);
    if (!caller.Local()) {
        if (!caller.InPlay()) return caller.Refuse("the sender has no player body that is up");
        const float hit = std::max(MaxHitDamage, startHealth_);
        // With the defaults of 750 and 100, a player's call may carry up to 750 and the host's up
        // to 10000.
        const float most = caller.Host() ? std::max(kFallDamage, hit) : hit;
        // NaN fails both comparisons, so only the isfinite test keeps it out of Health.
        if (!std::isfinite(DMG) || DMG <= 0 || DMG > most)
            return caller.Refuse("damage " + std::to_string(DMG) + " is not within (0, " + std::to_string(most) + "]");
    }
    Health -= DMG;
    UpdateHealth();
}

void EnemyHealth::UpdateHealth() {
    // Hits on a dead guard still lower Health but stop here, so the kill is counted once.
    if (Health > 0 || Dead) return;
    manager_ = scene().FindObjectOfType<MissionProgress>(true);
    if (MissionProgress* m = manager_.get()) m->CountKill();
    ScheduleCall("BodyGone", kBodyTime);
    Dead = true;
    if (anim) anim->SetEnabled(false);
    if (enemyAI) {
        enemyAI->Die();
        enemyAI->SetEnabled(false);
    }
    if (cc) cc->SetEnabled(false);
    if (auto* body = GetComponent<sc::Rigidbody>()) body->isKinematic = true;
    for (sc::Rigidbody* part : colliders) {
        if (!part) continue;
        part->isKinematic = false;
        part->gameObject().SetTag(tags::EnemyDeathCollider);
    }
}

void EnemyHealth::BodyGone() {
    // Ownership is read when the timer fires, not at death, so whoever owns the view by then does
    // the removal.
    if (pv && !pv->IsMine()) return;  // the host removes the body, for every peer
    sc::GameObject& body = gameObject();
    auto* net = runtime().GetService<sc::NetClient>();
    if (pv && pv->viewId() != 0 && net && net->InRoom())
        net->NetDestroy(body);
    else
        scene().Destroy(body);
}

void EnemyHealth::Update() {
    groundTimer += runtime().time().deltaTime();
    // The host's own copy takes its damage as it sends it, so a fallen guard is dead from the
    // next frame on; more lethal messages would only lower Health, yet each is one more
    // buffered call relayed to every peer, one a frame per body for its three seconds.
    if (Dead) return;
    const bool host = !pv || pv->IsMine();
    // groundTimer runs on whether or not there is ground, so it acts as a one-second grace period;
    // after it, the first frame without Obstruction kills, taking a Health of 100 to -9900.
    if (host && detectGround && !detectGround->Obstruction && groundTimer > 1) GetDamage(kFallDamage);
}

}  // namespace game

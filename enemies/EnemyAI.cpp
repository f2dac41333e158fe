#include "enemies/EnemyAI.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/DetectObstruction.h"
#include "common/Layers.h"
#include "common/Send.h"
#include "enemies/RemoteCaller.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"

namespace game {

namespace {
constexpr float kLookAtTime = 2;       // a look-at from a shot or a gun, seconds
constexpr float kLookAroundTime = 3;   // the look-around, seconds
constexpr float kEngageAfter = 0.1f;   // continuous sight before engaging, seconds
constexpr float kLegCooldown = 0.2f;   // a leg may not end again sooner, seconds
constexpr float kWarnShotRadius = 20;  // guards warned around a target that is shot at, metres
constexpr float kWarnDeathRadius = 5;  // guards warned around a fallen guard, metres
constexpr float kSideRay = 2;          // length of the rays that test a leg's side, metres
}  // namespace

void EnemyAI::Reflect(sc::TypeBuilder<EnemyAI>& t) {
    t.field("IsShotgun", &EnemyAI::IsShotgun)
        .field("walkspeed", &EnemyAI::walkspeed, sc::Range{0, 100})
        .field("rotate_speed", &EnemyAI::rotate_speed, sc::Range{0, 100})
        .field("bullet", &EnemyAI::bullet)
        .field("ShootDistance", &EnemyAI::ShootDistance, sc::Range{0, 1000})
        .field("AccuracyError", &EnemyAI::AccuracyError, sc::Range{0, 100})
        .field("Min_AccuracyError", &EnemyAI::Min_AccuracyError, sc::Range{0, 100})
        .field("Error_DecreaseRate", &EnemyAI::Error_DecreaseRate, sc::Range{0, 100})
        .field("fire_rate", &EnemyAI::fire_rate, sc::Range{0, 600})
        .field("shots", &EnemyAI::shots, sc::Range{0, 100})
        .field("time_between_shots", &EnemyAI::time_between_shots, sc::Range{0, 60})
        .field("MagSize", &EnemyAI::MagSize, sc::Range{0, 10000, true})
        .field("ReloadTime", &EnemyAI::ReloadTime, sc::Range{0, 600})
        .field("detectUpdateRate", &EnemyAI::detectUpdateRate, sc::Range{0, 600, true})
        .field("MoveDistance", &EnemyAI::MoveDistance, sc::Range{0, 1000})
        .field("StandStillChance", &EnemyAI::StandStillChance, sc::Range{0, 1})
        .field("Can_Patrol", &EnemyAI::Can_Patrol)
        .field("TurnBehind", &EnemyAI::TurnBehind)
        .field("AccuracyErrorNow", &EnemyAI::AccuracyError, sc::Range{0, 100})
        .field("currentAmmo", &EnemyAI::currentAmmo, sc::Range{0, 10000})
        .field("SeePlayer", &EnemyAI::SeePlayer)
        .field("ShootingPlayer", &EnemyAI::ShootingPlayer)
        .field("Moving", &EnemyAI::Moving)
        .field("Investigating", &EnemyAI::Investigating)
        .field("Patrolling", &EnemyAI::Patrolling)
        .field("InvestigateLookat", &EnemyAI::InvestigateLookat)
        .field("LookingAround", &EnemyAI::LookingAround)
        .field("Flashed", &EnemyAI::Flashed)
        .field("IsReload", &EnemyAI::IsReload)
        .method("StopLook", &EnemyAI::StopLook)
        .method("LookAround", &EnemyAI::LookAround)
        .method("StopLookAround", &EnemyAI::StopLookAround)
        .method("StopFlashed", &EnemyAI::StopFlashed)
        .method("FinishReload", &EnemyAI::FinishReload)
        .method("stepSound", &EnemyAI::stepSound);
    Handle<msg::LookAtRPC>(t, &EnemyAI::LookAtRPC, sc::RpcSender::Anyone);
    Handle<msg::LookAroundRPC>(t, &EnemyAI::LookAroundRPC, sc::RpcSender::Anyone);
    Handle<msg::FlashedRPC>(t, &EnemyAI::FlashedRPC, sc::RpcSender::Anyone);
    Handle<msg::ShootAnimRPC>(t, &EnemyAI::ShootAnimRPC, sc::RpcSender::Host);
    Handle<msg::ReloadAnimRPC>(t, &EnemyAI::ReloadAnimRPC, sc::RpcSender::Host);
    Handle<msg::GunSoundRPC>(t, &EnemyAI::GunSoundRPC, sc::RpcSender::Host);
    Handle<msg::ShootRPC>(t, &EnemyAI::ShootRPC, sc::RpcSender::Host);
    Handle<msg::ShotgunBurstRPC>(t, &EnemyAI::ShotgunBurstRPC, sc::RpcSender::Host);
}

// ---- creation ----

void EnemyAI::Awake() {
    sc::Random& rnd = runtime().random();
    if (rnd.Chance(StandStillChance)) Can_Patrol = false;
    currentAmmo = MagSize;
    shootimer = fire_rate;
    default_AccuracyError = AccuracyError;
    if (GFXRotation)
        currentnode = GFXRotation->transform().position() + GFXRotation->transform().forward() * MoveDistance;
    if (!pv) pv = GetComponent<sc::NetView>();
    manager = scene().FindObjectOfType<MissionProgress>(true);
    if (MissionProgress* m = manager.get())
        WallFloorMask = m->WallFloorMask();
    else
        WallFloorMask = sc::LayerMask::Layer(layers::Ground);
}

bool EnemyAI::IsHost() const {
    // A guard is a room object: its controlling copy is the host's (or the only one, offline).
    return !pv || pv->IsMine();
}

void EnemyAI::KeepSenses(bool host) {
    // The sight and ground sensors feed only the host's behaviour step (and its fall check):
    // on a copy their trigger volumes leave the physics world, and a copy that becomes the
    // host takes them up afresh, listing again what is inside.
    if (host == sensesOn_) return;
    sensesOn_ = host;
    // The ground sensor under the guard stays on everywhere: the fall check of a copy that
    // becomes the host reads it at once, and a sensor only just switched on is empty until
    // the next physics step, which would drop every guard dead at a hand-over.
    DetectObstruction* sensors[] = {detect_Ground_Forward, detect_Wall_Forward,
                                    detectPlayer ? detectPlayer->obs1.get() : nullptr,
                                    detectPlayer ? detectPlayer->obs2.get() : nullptr,
                                    detectPlayer ? detectPlayer->obs3.get() : nullptr};
    for (DetectObstruction* d : sensors) {
        if (!d) continue;
        d->ClearReport();
        d->gameObject().SetActive(host);
    }
}

void EnemyAI::TakeOver() {
    // What every peer runs (flashes, look-arounds) has its timers on every copy already.
    if (IsReload) ScheduleCall("FinishReload", ReloadTime);
    if (InvestigateLookat) ScheduleCall("StopLook", kLookAtTime);
    rate_timer = 0;  // a fresh look, with senses that have only just come on
}

// Ends both kinds of deferred work: the calls scheduled by name and a burst still waiting between
// its shots.
void EnemyAI::OnDisable() {
    CancelAllScheduledCalls();
    StopAllRoutines();
}

void EnemyAI::Update() {
    const bool host = IsHost();
    if (host && !sensesOn_) TakeOver();
    KeepSenses(host);
    if (!host) return;
    const MissionProgress* m = manager.get();
    if (!m || !m->GameStarted()) return;
    Step(runtime().time().deltaTime());
}

// ---- perception ----

sc::GameObject* EnemyAI::Target() const {
    // The sensor's flag and its object are read separately, so callers must still handle a null
    // result when the flag is set.
    if (!detectPlayer || !detectPlayer->Obstruction) return nullptr;
    return detectPlayer->Object.get();
}

bool EnemyAI::LineCast(sc::Vec3 pos) {
    const sc::Vec3 eye = transform().position() + sc::Vec3{0, kEyeHeight, 0};
    return !scene().system<sc::PhysicsWorld>().Linecast(eye, pos, WallFloorMask);
}

// Starts from "not seen" so that each early return leaves SeePlayer false. lastseenPlayerPos is
// left alone on failure, because Step sends the guard there once sight is lost. One clear line out
// of three is enough: the target point, or the points half a metre to either side of it.
void EnemyAI::SeePlayerLineCast() {
    SeePlayer = false;
    if (!detectPlayer || !detectPlayer->Obstruction || Flashed) return;
    sc::GameObject* target = Target();
    if (!target) return;
    const sc::Vec3 at = target->transform().position() + sc::Vec3{0, kTargetHeight, 0};
    // Side points along the world X axis, whatever the guard's or the target's facing.
    if (!LineCast(at) && !LineCast(at + sc::Vec3{0.5f, 0, 0}) && !LineCast(at + sc::Vec3{-0.5f, 0, 0})) return;
    SeePlayer = true;
    lastseenPlayerPos = target->transform().position();
}

// Height is dropped, so turning and arrival work on horizontal distance only. The vector is not
// normalised: Step reads its length as the distance left to walk.
void EnemyAI::DirectionUpdate() {
    const sc::Vec3 p = transform().position();
    NewMoveDir = {MovePos.x - p.x, 0, MovePos.z - p.z};
}

// Needs no clear line to the place, unlike InvestigateThenLook, as it is used when the target has
// just gone out of sight. The goal is shifted by up to a metre on X and Z, so guards sent to one
// spot do not all pick the same point.
void EnemyAI::InvestigateThroughWall(sc::Vec3 pos) {
    if (ShootingPlayer || Flashed) return;
    sc::Random& rnd = runtime().random();
    const float a = rnd.Range(-1.0f, 1.0f);
    const float b = rnd.Range(-1.0f, 1.0f);
    MovePos = {pos.x + a, pos.y, pos.z + b};
    DirectionUpdate();
    Investigating = true;
    Moving = true;
}

void EnemyAI::InvestigateThenLook(sc::Vec3 movePos) {
    if (ShootingPlayer || Flashed) return;
    sc::Random& rnd = runtime().random();
    const float a = rnd.Range(-1.0f, 1.0f);
    const float b = rnd.Range(-1.0f, 1.0f);
    // The line is tested to the exact place, not to the shifted goal, and a guard that cannot see
    // the place keeps doing what it did.
    if (!LineCast(movePos)) return;  // the draws are spent all the same
    MovePos = {movePos.x + a, movePos.y, movePos.z + b};
    DirectionUpdate();
    Investigating = true;
    Moving = true;
}

void EnemyAI::WarnLocation(sc::Vec3 loc, float distance) {
    // The guards' bodies and hit colliders only, and each guard told once: a sight volume
    // reaching into the sphere is not its guard being there, and a second call would only
    // draw new offsets and cast the same line again.
    std::vector<EnemyAI*> told;
    const auto bodies = sc::LayerMask::Layer(layers::Enemy);
    for (sc::Collider* c : scene().system<sc::PhysicsWorld>().OverlapSphere(loc, distance, bodies)) {
        if (c->isTrigger) continue;
        auto* guard = c->gameObject().GetComponentInParent<EnemyAI>();
        if (!guard || std::find(told.begin(), told.end(), guard) != told.end()) continue;
        told.push_back(guard);
        guard->InvestigateThenLook(loc);
    }
}

void EnemyAI::WarnPlayerLocation() {
    if (sc::GameObject* target = Target()) WarnLocation(target->transform().position(), kWarnShotRadius);
}

// The place is raised to eye height so that the other guards' line tests run to a point above the
// floor. The extra height does not affect their walk, because DirectionUpdate ignores it.
void EnemyAI::Die() { WarnLocation(transform().position() + sc::Vec3{0, kEyeHeight, 0}, kWarnDeathRadius); }

// ---- looks and flashes ----

void EnemyAI::LookAt(sc::Vec3 pos) { if (pv) Send<msg::LookAtRPC>(*pv, pos); }

void EnemyAI::LookAtRPC(sc::Vec3 pos) {
    if (const RemoteCaller caller(*this); !caller.InPlay())
        return caller.Refuse("the sender has no player body that is up");
    if (ShootingPlayer || Flashed) return;
    StopAllAction();
    MovePos = pos;
    DirectionUpdate();
    InvestigateLookat = true;
    ScheduleCall("StopLook", kLookAtTime);
}

void EnemyAI::LookAt_LookAround(sc::Vec3 pos, float LookTime) {
    if (ShootingPlayer) return;  // a flashed guard is not excluded
    StopAllAction();
    MovePos = pos;
    DirectionUpdate();
    InvestigateLookat = true;
    ScheduleCall("StopLook", LookTime);
    ScheduleCall("LookAround", LookTime);
}

void EnemyAI::StopLook() { InvestigateLookat = false; }

void EnemyAI::LookAround() {
    if (Flashed || ShootingPlayer || SeePlayer || LookingAround) return;
    if (pv) Send<msg::LookAroundRPC>(*pv);
}

void EnemyAI::LookAroundRPC() {
    if (const RemoteCaller caller(*this); !caller.InPlay())
        return caller.Refuse("the sender has no player body that is up");
    StopAllAction();
    if (anim) anim->Play("Investigate");
    LookAroundFunc();
}

void EnemyAI::LookAroundFunc() {
    LookingAround = true;
    if (anim) anim->SetBool("Investigate", true);
    ScheduleCall("StopLookAround", kLookAroundTime);
}

void EnemyAI::StopLookAround() {
    LookingAround = false;
    if (anim) anim->SetBool("Investigate", false);
}

// Leaves Flashed and SeePlayer untouched. Clearing IsReload does not refill the magazine, so a
// guard interrupted with no ammunition meets the reload test again in the next step. The half
// second put in shootimer is the least delay before a burst if nothing else resets it.
void EnemyAI::StopAllAction() {
    InvestigateLookat = Investigating = Patrolling = ShootingPlayer = Moving = IsReload = false;
    shootimer = 0.5f;
    StopAllRoutines();
    StopLookAround();
}

void EnemyAI::GetFlashed(float flashtime) { if (pv) Send<msg::FlashedRPC>(*pv, flashtime); }

void EnemyAI::FlashedRPC(float flashtime) {
    const RemoteCaller caller(*this);
    if (!caller.InPlay()) return caller.Refuse("the sender has no player body that is up");
    if (!caller.Local() && !(flashtime > 0 && flashtime <= kLongestFlash))  // NaN fails too
        return caller.Refuse("a flash of " + std::to_string(flashtime) + " s is not within (0, " +
                             std::to_string(kLongestFlash) + "]");
    Flashed = true;
    if (anim) {
        anim->CrossFade("Flashed", 0.1f);
        anim->SetBool("IsFlashed", true);
    }
    StopAllAction();
    ScheduleCall("StopFlashed", flashtime);
}

void EnemyAI::StopFlashed() {
    // Cleared before LookAround, which refuses to start while the guard is flashed.
    Flashed = false;
    if (anim) anim->SetBool("IsFlashed", false);
    LookAround();
}

// ---- combat ----

sc::Routine EnemyAI::BurstShoot() {
    if (IsShotgun && time_between_shots <= 0) {
        // The pellets leave together: the burst is announced once, and every peer draws the
        // same pellets from its seed.
        WarnPlayerLocation();  // one alert for the burst: the pellets share the spot
        currentAmmo -= shots;
        shootimer = fire_rate;
        sc::Transform* m = muzzle ? &muzzle->transform() : &transform();
        m->SetRotation(AimRotation(*m));
        const sc::Vec3 e = m->eulerAngles();
        if (pv) Send<msg::ShotgunBurstRPC>(*pv, m->position(), sc::Vec3{e.x, e.y, AccuracyError});
        co_return;
    }
    for (int i = 0; i < shots; ++i) {
        Shoot();
        co_await sc::WaitSeconds{time_between_shots};
    }
}

sc::Quat EnemyAI::AimRotation(const sc::Transform& muzzleAt) const {
    if (sc::GameObject* target = Target()) {
        const sc::Vec3 d = target->transform().position() + sc::Vec3{0, kTargetHeight, 0} - muzzleAt.position();
        // A direction of almost no length gives no usable rotation, so a target at the muzzle is
        // treated like no target. The target may also have left the sensor since the burst began.
        if (d.sqrMagnitude() > 1e-8f) return sc::Quat::LookRotation(d);
    }
    return sc::Quat::identity();
}

void EnemyAI::Shoot() {
    WarnPlayerLocation();
    shootimer = fire_rate;
    currentAmmo -= 1;
    sc::Transform* m = muzzle ? &muzzle->transform() : &transform();
    m->SetRotation(AimRotation(*m));
    sc::Random& rnd = runtime().random();
    const float ex = rnd.Range(-AccuracyError, AccuracyError);
    const float ey = rnd.Range(-AccuracyError, AccuracyError);
    const float ez = rnd.Range(-AccuracyError, AccuracyError);
    const sc::Vec3 e = m->eulerAngles();
    // The animation, a rifle's sound and the bullet go as one call: every peer flies and
    // removes its own copy, so a shot costs the host one message, not a spawn, a removal
    // and two calls (a fight of two dozen guards would go over the service's rate).
    if (pv) Send<msg::ShootRPC>(*pv, m->position(), sc::Vec3{e.x + ex, e.y + ey, e.z + ez});
}

void EnemyAI::ShootRPC(sc::Vec3 from, sc::Vec3 euler) {
    if (!sc::IsFinite(from) || !sc::IsFinite(euler)) {
        runtime().log().Warning("EnemyAI '" + gameObject().name + "': a shot with a non-finite pose; ignored");
        return;
    }
    // Calls the handler directly, not ShootAnim: this code already runs on each peer, and sending
    // again would multiply the messages. Animation and sound come before the template check, so a
    // missing bullet template costs only the bullet.
    ShootAnimRPC();
    if (!IsShotgun) GunSoundRPC();
    if (!BulletReady()) return;
    scene().Instantiate(bullet, from, sc::Quat::Euler(euler.x, euler.y, euler.z));
}

// warnedNoBullet_ keeps a guard that goes on shooting from writing the same warning at each shot.
bool EnemyAI::BulletReady() {
    if (runtime().templates().Has(bullet)) return true;
    if (!warnedNoBullet_)
        runtime().log().Warning("EnemyAI '" + gameObject().name + "': no bullet template at \"" + bullet +
                                "\"; the guard fires no bullets. Register the guard bullet template.");
    warnedNoBullet_ = true;
    return false;
}

void EnemyAI::ShotgunBurstRPC(sc::Vec3 from, sc::Vec3 aim) {
    if (!sc::IsFinite(from) || !sc::IsFinite(aim)) {
        runtime().log().Warning("EnemyAI '" + gameObject().name + "': a burst with a non-finite pose; ignored");
        return;
    }
    ShootAnimRPC();
    GunSoundRPC();
    if (!BulletReady()) return;
    // Limits the received spread and keeps it non-negative, so that the interval from -error to
    // error is never reversed.
    const float error = std::clamp(aim.z, 0.0f, 100.0f);
    // Every peer gets the same bits, so every peer draws the same pellets.
    uint64_t seed = 1469598103934665603ull;
    // Folds in the raw bits of the six floats, in this order, with unsigned arithmetic that wraps
    // the same way everywhere. Changing the order, or rounding a value first, would change the
    // pellets.
    for (float f : {from.x, from.y, from.z, aim.x, aim.y, aim.z}) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        seed = (seed ^ bits) * 1099511628211ull;
    }
    sc::Random pellets(seed);
    // The count comes from this peer's own configuration and not from the message, so peers draw
    // equal bursts only if their templates agree on shots. The cap of 64 bounds what one call can
    // create.
    for (int i = 0; i < std::clamp(shots, 0, 64); ++i) {
        // The three draws are separate statements because their order must be fixed; as function
        // arguments they could be evaluated in a different order by different compilers.
        const float ex = pellets.Range(-error, error);
        const float ey = pellets.Range(-error, error);
        const float ez = pellets.Range(-error, error);
        scene().Instantiate(bullet, from, sc::Quat::Euler(aim.x + ex, aim.y + ey, ez));
    }
}

void EnemyAI::ShootAnim() { if (pv) Send<msg::ShootAnimRPC>(*pv); }
void EnemyAI::ShootAnimRPC() {
    if (anim) anim->Play("Shoot");
}
void EnemyAI::ReloadAnim() { if (pv) Send<msg::ReloadAnimRPC>(*pv); }
void EnemyAI::ReloadAnimRPC() {
    if (anim) anim->Play("Reload");
}
void EnemyAI::GunSoundRPC() {
    if (gunSound) gunSound->Play();
}

void EnemyAI::FinishReload() {
    IsReload = false;
    currentAmmo = MagSize;
}

// Reads the Walk parameter that stage 12 wrote in the previous step. Standing still resets the
// timer to 0.5, so the first footstep comes about half a second after a walk starts, and later
// ones 0.4 to 0.6 s apart.
void EnemyAI::UpdateSounds() {
    const float dt = runtime().time().deltaTime();
    if (anim && anim->GetBool("Walk")) {
        step_timer -= dt;
        if (step_timer < 0) {
            step_timer = runtime().random().Range(0.4f, 0.6f);
            if (SoundPlayer* f = footstep.get()) f->PlaySound();
        }
    } else {
        step_timer = 0.5f;
    }
}

void EnemyAI::stepSound() {
    if (SoundPlayer* f = footstep.get()) f->PlaySound();
}

// ---- the behaviour step ----

void EnemyAI::TurnTowards(sc::Vec3 direction, float dt) {
    if (!GFXRotation) return;
    sc::Transform& g = GFXRotation->transform();
    const sc::Quat look =
        direction.sqrMagnitude() > 1e-12f ? sc::Quat::LookRotation(direction, sc::Vec3::up()) : sc::Quat::identity();
    // Covers a fraction of the remaining turn, so the turn slows as it nears its end: at
    // rotate_speed 5 and a 0.02 s frame it is a tenth. The cap at 1 stops a long frame from
    // overshooting.
    g.SetRotation(sc::Quat::Lerp(g.rotation(), look, std::min(1.0f, dt * rotate_speed)));
}

void EnemyAI::NextPatrolLeg() {
    sc::Random& rnd = runtime().random();
    Turn_CD = kLegCooldown;
    // The leg length drifts from one leg to the next but stays within 5 to 15 m: 14 plus a draw of
    // 1.8 gives 15.8, which is cut to 15.
    MoveDistance = std::clamp(MoveDistance + rnd.Range(-2.0f, 2.0f), 5.0f, 15.0f);
    if (rnd.Range(0, 2) == 1) {
        TurnRight = true;
        TurnLeft = false;
    } else {
        TurnRight = false;
        TurnLeft = true;
    }
    if (!GFXRotation) return;
    // Directions come from the visible model, which is what TurnTowards rotates, while the rays
    // start one unit above the guard's own position.
    sc::Transform& g = GFXRotation->transform();
    auto& physics = scene().system<sc::PhysicsWorld>();
    const sc::Vec3 from = transform().position() + transform().up();
    const bool rightBlocked = physics.Raycast(from, g.right(), kSideRay, WallFloorMask);
    const bool leftBlocked = physics.Raycast(from, g.right() * -1.0f, kSideRay, WallFloorMask);
    // Later assignments win: the node behind is the fallback, replaced when the drawn side is
    // open. With TurnBehind off and that side blocked, currentnode keeps its old value.
    if (TurnBehind) currentnode = g.position() - g.forward() * MoveDistance;
    if (TurnLeft && !leftBlocked) currentnode = g.position() - g.right() * MoveDistance;
    if (TurnRight && !rightBlocked) currentnode = g.position() + g.right() * MoveDistance;
}

void EnemyAI::Step(float dt) {
    // 1-3
    UpdateSounds();
    DirectionUpdate();
    // The body stays kinematic through every walk, investigations included: the walk sets
    // the position itself, and a dynamic body would be driven by physics all the same. Its
    // own hit parts (kinematic bodies enclosing it, carried along) push it out every step,
    // which threw a lone guard off a flat floor at tens of metres a second; bodies, wall
    // pieces and crowds lifted it off its ground sensor, and the fall check killed it.
    if (rb) rb->isKinematic = true;

    // 4. sight tick
    rate_timer -= dt;
    if (rate_timer < 0) {
        rate_timer = detectUpdateRate;
        SeePlayerLineCast();
    }

    // 5. reaction
    if (SeePlayer) {
        seeTime += dt;
        if (seeTime > kEngageAfter && !ShootingPlayer && !Flashed) {
            ShootingPlayer = true;
            AccuracyError = default_AccuracyError;
            shootimer = fire_rate * 0.5f;
        }
    } else {
        seeTime = 0;
    }

    // 6. engagement
    sc::GameObject* target = Target();
    if (ShootingPlayer) {
        if (!SeePlayer) {
            ShootingPlayer = false;
            InvestigateThroughWall(lastseenPlayerPos);
        } else if (target &&
                   (target->transform().position() - transform().position()).magnitude() < ShootDistance) {
            Patrolling = false;
            InvestigateLookat = false;
            shootimer -= dt;
            AccuracyError = std::max(Min_AccuracyError, std::min(100.0f, AccuracyError - dt * Error_DecreaseRate));
        }
    }

    // 7. firing
    if (currentAmmo > 0 && shootimer < 0) {
        StartRoutine(BurstShoot());
        // A burst whose pellets leave together carries its own sound.
        if (IsShotgun && time_between_shots > 0 && pv) Send<msg::GunSoundRPC>(*pv);
    }

    // 8. reload
    if (currentAmmo <= 0 && !IsReload && !(anim && anim->IsInState(0, "Shoot"))) {
        IsReload = true;
        ReloadAnim();
        ScheduleCall("FinishReload", ReloadTime);
    }

    // 9. facing
    sc::Vec3 aim;
    if (target) {
        const sc::Vec3 t = target->transform().position();
        const sc::Vec3 p = transform().position();
        aim = {t.x - p.x, 0, t.z - p.z};
    }
    if (!IsReload && Moving && !ShootingPlayer) TurnTowards(NewMoveDir, dt);
    if (ShootingPlayer) TurnTowards(aim, dt);
    if (InvestigateLookat && !ShootingPlayer) TurnTowards(NewMoveDir, dt);

    // 10. catching sight during a look-around
    if (anim && anim->IsInState(0, "Investigate") && seeTime > 0 && !InvestigateLookat) {
        if (target) LookAt(target->transform().position());
        anim->SetBool("Investigate", false);
    }

    // 11. idle patrol start
    if (Can_Patrol && !Investigating && !ShootingPlayer && !InvestigateLookat && !LookingAround && !Flashed &&
        !Patrolling) {
        MovePos = currentnode;
        DirectionUpdate();
        Patrolling = true;
        Moving = true;
    }

    // 12. animation
    if (anim) {
        anim->SetBool("Walk", false);
        if (Moving) {
            anim->SetBool("Walk", true);
            anim->SetBool("Investigate", false);
        }
        anim->SetFloat("Run", Investigating ? 1.0f : 0.0f, 0.2f, dt);
    }

    // 13
    if (ShootingPlayer) Moving = false;
    Turn_CD -= dt;
    if (!Moving || IsReload || ShootingPlayer) return;
    Walk(dt);
}

void EnemyAI::Walk(float dt) {
    // 14. walking: only with ground under and ahead
    const bool groundUnder = detect_Ground && detect_Ground->Obstruction;
    const bool groundAhead = detect_Ground_Forward && detect_Ground_Forward->Obstruction;
    if (groundUnder && groundAhead) {
        const float len = NewMoveDir.magnitude();
        const sc::Vec3 d = len > 0.00001f ? NewMoveDir * (1.0f / len) : sc::Vec3::zero();
        const float speed = Patrolling ? walkspeed : 2 * walkspeed;
        transform().SetPosition(transform().position() + d * (speed * dt));
    }

    // 15. end of a walk
    const bool wallAhead = detect_Wall_Forward && detect_Wall_Forward->Obstruction;
    if (NewMoveDir.magnitude() >= 0.2f && groundAhead && !wallAhead) return;
    if (Turn_CD < 0) {
        Moving = false;
        if (Patrolling) {
            NextPatrolLeg();
            Patrolling = false;
        }
        if (Investigating) {
            Investigating = false;
            LookAround();
        }
    }
}

// ---- replication ----

EnemyAnimState EnemyAI::CaptureSync() {
    EnemyAnimState s;
    if (anim) {
        s.Walk = anim->GetBool("Walk");
        s.Run = std::clamp(anim->GetFloat("Run"), 0.0f, 1.0f);
        s.Investigate = anim->GetBool("Investigate");
        s.IsFlashed = anim->GetBool("IsFlashed");
    }
    s.Can_Patrol = Can_Patrol;
    s.Patrolling = Patrolling;
    s.Investigating = Investigating;
    s.InvestigateLookat = InvestigateLookat;
    s.LookingAround = LookingAround;
    s.Flashed = Flashed;
    s.ShootingPlayer = ShootingPlayer;
    s.Moving = Moving;
    s.IsReload = IsReload;
    s.SeePlayer = SeePlayer;
    // Clamped to what travels: a burst may take the magazine below zero, and the shot timer
    // runs down without end while an engaged guard has nothing to fire.
    constexpr float kFar = sc::netlimits::kMaxCoordinate;
    auto clampPoint = [&](sc::Vec3 v) {
        return sc::Vec3{std::clamp(v.x, -kFar, kFar), std::clamp(v.y, -kFar, kFar), std::clamp(v.z, -kFar, kFar)};
    };
    s.MovePos = clampPoint(MovePos);
    s.currentnode = clampPoint(currentnode);
    s.lastseenPlayerPos = clampPoint(lastseenPlayerPos);
    s.currentAmmo = std::clamp(currentAmmo, -1000.0f, 10000.0f);
    s.MoveDistance = std::clamp(MoveDistance, 0.0f, 1000.0f);
    s.AccuracyError = std::clamp(AccuracyError, 0.0f, 100.0f);
    s.shootimer = std::clamp(shootimer, -1000.0f, 1000.0f);
    return s;
}

void EnemyAI::ApplySync(const EnemyAnimState& s, bool) {
    if (anim) {
        anim->SetBool("Walk", s.Walk);
        anim->SetFloat("Run", s.Run);
        anim->SetBool("Investigate", s.Investigate);
        anim->SetBool("IsFlashed", s.IsFlashed);
    }
    Can_Patrol = s.Can_Patrol;
    Patrolling = s.Patrolling;
    Investigating = s.Investigating;
    InvestigateLookat = s.InvestigateLookat;
    LookingAround = s.LookingAround;
    Flashed = s.Flashed;
    ShootingPlayer = s.ShootingPlayer;
    Moving = s.Moving;
    IsReload = s.IsReload;
    SeePlayer = s.SeePlayer;
    MovePos = s.MovePos;
    currentnode = s.currentnode;
    lastseenPlayerPos = s.lastseenPlayerPos;
    currentAmmo = s.currentAmmo;
    MoveDistance = s.MoveDistance;
    AccuracyError = s.AccuracyError;
    shootimer = s.shootimer;
}

}  // namespace game

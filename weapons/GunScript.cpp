/*
 * Runs a carried gun frame by frame, from input to shots, aiming and reloads. Update counts the
 * timers down, fires, then handles the aim toggle, the aim blend and the reload that fits the
 * gun's kind; these steps share Aiming, Reloading, t and the ammunition counts, so their order
 * matters. Fire spends one round and calls Shoot for each ray. Shoot casts through the viewport
 * point (a, b) and leaves its result in hit, which Impact and SurfaceLook read. Reloads finish
 * later through calls scheduled by name, and ammunition changes only when those calls run.
 */
#include "weapons/GunScript.h"

#include <algorithm>

#include "common/BodyInput.h"
#include "common/BotBody.h"
#include "common/DamageReceiver.h"
#include "common/DetectObstruction.h"
#include "common/HitFeedback.h"
#include "common/Mortal.h"
#include "common/PlayerBody.h"
#include "common/Tags.h"
#include "common/Targets.h"
#include "enemies/SoundCamshakeRadius.h"
#include "frontend/AudioManager.h"
#include "frontend/CanvasHolder.h"
#include "frontend/StoredKeys.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/camshake/CameraShaker.h"
#include "platform/input/Input.h"
#include "platform/net/NetClient.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "scenery/EffectPool.h"
#include "weapons/Props.h"

namespace game {
namespace {

constexpr float kCrossFade = 0.1f;  // seconds
constexpr float kRayLength = 500;   // metres
constexpr int kShotgunPellets = 9;
constexpr float kTracerSpeed = 250;  // m/s: a streak crosses a room in a few frames
constexpr float kTracerReach = 150;  // metres drawn of a shot that hits nothing

// A surface that keeps a hole: static, and neither a body nor a wall that can break away.
bool KeepsHoles(const sc::GameObject& o) {
    const std::string& tag = o.tag();
    if (tag == tags::Player || tag == tags::EnemyCollider || tag == tags::EnemyHeadCollider) return false;
    // The parents are searched too, so a collider nested under a moving body or a breakable wall
    // is refused like the body itself.
    return !o.GetComponentInParent<sc::Rigidbody>() && !o.GetComponentInParent<Breakable>() &&
           !o.GetComponentInParent<PlayerBody>();
}

// Rifle sights by "CurrentScope": the object shown and its aimed field of view.
struct Sight { sc::Handle<sc::GameObject> GunScript::*object; float GunScript::*fov; };
// The position in this table is the "CurrentScope" number, which Awake uses as the index, so the
// order must stay ironsights, ACOG, RDS, HOLO.
constexpr Sight kSights[] = {
    {&GunScript::ironSights, &GunScript::IronSights_FOV}, {&GunScript::scopeACOG_GO, &GunScript::ACOG_FOV},
    {&GunScript::ScopeRDS_GO, &GunScript::RDS_FOV}, {&GunScript::ScopeHOLO_GO, &GunScript::HOLO_FOV},
};

void Show(const sc::Handle<sc::GameObject>& o, bool on) {
    if (sc::GameObject* g = o.get()) g->SetActive(on);
}

// The HUD is the person's: a bot's gun leaves it alone.
void ShowHud(const sc::GameObject& gun, const sc::Handle<sc::GameObject>& o, bool on) {
    if (PersonHere(gun)) Show(o, on);
}

}  // namespace

void GunScript::Reflect(sc::TypeBuilder<GunScript>& t) {
    using G = GunScript;
    using R = sc::Range;
    const R seconds{0, 600}, fov{1, 179}, kick{0, 10}, offset{-5, 5};
    const char* countdown = "a countdown that keeps running below zero once it has passed";
    t.field("IsShotgun", &G::IsShotgun)
        .field("IsSniper", &G::IsSniper)
        .field("IsSniperNormal", &G::IsSniperNormal)
        .field("FireRate", &G::FireRate, R{0, 60, true})
        .field("fire_rate", &G::fire_rate).unranged(countdown)
        .field("MagazineSize", &G::MagazineSize, R{1, 999})
        .field("currentammo", &G::currentammo, R{0, 1000})
        .field("magazines", &G::magazines, R{0, 999})
        .field("default_magazines", &G::default_magazines, R{0, 999})
        .field("speeddivision", &G::speeddivision, R{0, 100, true})
        .field("IsShooting", &G::IsShooting)
        .field("aimIndex", &G::aimIndex, R{0, 3})
        .field("reloadBullet", &G::reloadBullet)
        .field("reload_first", &G::reload_first)
        .field("GunSound", &G::GunSound)
        .field("ReloadSound", &G::ReloadSound)
        .field("ReloadNoAmmoLeftSound", &G::ReloadNoAmmoLeftSound)
        .field("soundRange", &G::soundRange, R{0, 1000})
        .field("GunDamage", &G::GunDamage, R{0, 10000})
        .field("HeadshotMultiplier", &G::HeadshotMultiplier, R{0, 100})
        .field("ReloadDuration", &G::ReloadDuration, seconds)
        .field("ReloadFullDuration", &G::ReloadFullDuration, seconds)
        .field("Reloading", &G::Reloading)
        .field("SmokeMuzzleClient", &G::SmokeMuzzleClient)
        .field("BulletImpact", &G::BulletImpact)
        .field("BloodImpact", &G::BloodImpact)
        .field("a", &G::a, R{-1, 2})
        .field("b", &G::b, R{-1, 2})
        .field("move_error", &G::move_error, R{0, 1})
        .field("hipfire_error", &G::hipfire_error, R{0, 1})
        .field("Recoil_Vertical_Max", &G::Recoil_Vertical_Max, kick)
        .field("Recoil_Vertical_Buildup", &G::Recoil_Vertical_Buildup, kick)
        .field("Recoil_Vertical_Refresh_Time", &G::Recoil_Vertical_Refresh_Time, kick)
        .field("Recoil_Horizontal_Max", &G::Recoil_Horizontal_Max, kick)
        .field("Recoil_Horizontal_Buildup", &G::Recoil_Horizontal_Buildup, kick)
        .field("Recoil_Horizontal_Refresh_Time", &G::Recoil_Horizontal_Refresh_Time, kick)
        // The kicks decay without a clamp, so they end a little below zero.
        .field("verticalRecoil", &G::verticalRecoil, R{-10, 10})
        .field("horizontalRecoil", &G::horizontalRecoil, R{-10, 10})
        .field("Shake", &G::Shake, R{0, 100})
        .field("Frequency", &G::Frequency, R{0, 100})
        .field("PlayShootAnimation", &G::PlayShootAnimation)
        .field("Aiming", &G::Aiming)
        .field("ADSpos", &G::ADSpos, offset)
        .field("inipos", &G::inipos, offset)
        .field("ADStime", &G::ADStime, seconds)
        .field("t", &G::t, R{0, 1})
        .field("ADS_FOV", &G::ADS_FOV, fov)
        .field("BaseFOV", &G::BaseFOV, fov)
        .field("IronSights_FOV", &G::IronSights_FOV, fov)
        .field("ACOG_FOV", &G::ACOG_FOV, fov)
        .field("RDS_FOV", &G::RDS_FOV, fov)
        .field("HOLO_FOV", &G::HOLO_FOV, fov)
        .field("initialFOV", &G::initialFOV, fov)
        .field("ADS_NV_FOV", &G::ADS_NV_FOV, fov)
        .field("ADS_NV_pos", &G::ADS_NV_pos, offset)
        .field("ADS_NV_rot", &G::ADS_NV_rot, R{-360, 360})
        .field("SoundAlert_timer", &G::SoundAlert_timer).unranged(countdown)
        .field("ImpactHit_Timer", &G::ImpactHit_Timer).unranged(countdown)
        .field("disabled", &G::disabled)
        .method("Holster", &G::Holster)
        .method("CancelReload", &G::CancelReload)
        .method("RefillAmmo", &G::RefillAmmo)
        .method("SniperOpen", &G::SniperOpen)
        .method("Reload", &G::Reload)
        .method("ReloadFull", &G::ReloadFull)
        .method("ShotgunReload", &G::ShotgunReload)
        .method("ShotgunReloadFinish", &G::ShotgunReloadFinish);
}

// ---- creation and enabling ----

void GunScript::Awake() {
    anim = GetComponentInChildren<sc::Animator>(true);
    player = GetComponentInParent<GunHolder>();
    rbfps = GetComponentInParent<BodyController>();
    rb = GetComponentInParent<sc::Rigidbody>();
    if (GunHolder* p = player.get()) p->HoldGun(gameObject(), *this);
    if (sc::Animator* an = anim.get()) an->Play("draw");
    // A new gun starts with a full magazine, whatever value currentammo held before.
    currentammo = MagazineSize;
    // Remembers the configured reserve before any reload lowers it; RefillAmmo goes back to this
    // number.
    default_magazines = magazines;
    // The resting pose is taken before any aiming has moved the gun. AimBlend starts from it and
    // returns to it, so a pose captured in mid-aim would shift the gun for good.
    inipos = transform().localPosition;
    inirot = transform().localRotation;
    // The view returns to this value when aiming ends, while the aimed blend itself starts from
    // BaseFOV.
    if (sc::Camera* c = cam.get()) initialFOV = c->fieldOfView;
    soundEmit = GetComponent<SoundCamshakeRadius>();
    a = b = 0.5f;
    if (sc::GameObject* o = scene().FindWithTag(tags::CanvasMag)) magazinesText = o->GetComponent<sc::Text>();
    crosshair = scene().FindWithTag(tags::CanvasCrosshair);
    // The reticle dots live on the scene's HUD, which a template cannot point at.
    if (!canvasHolder.get()) canvasHolder = scene().FindObjectOfType<CanvasHolder>(true);
    if (IsSniperKind()) {
        ScopeCanvas = scene().FindWithTag(tags::CanvasScope);
        if (sc::GameObject* s = ScopeCanvas.get()) {
            s->SetActive(false);
            // The overlay may be drawn in several pieces: all of it turns opaque black.
            for (sc::Graphic* image : s->GetComponentsInChildren<sc::Graphic>(true)) image->color = sc::Color(0, 0, 0, 1);
        }
    }
    if (GunHolder* p = player.get()) p->AnnounceGun(FireRate, GunSound);
    // A stored scope outside 0 to 3 leaves all four sight objects hidden and ADS_FOV at its
    // configured value. For 1, only scopeACOG_GO is shown and ADS_FOV becomes ACOG_FOV.
    if (IsRifle()) {
        const int scope = Get(runtime().prefs(), keys::CurrentScope);
        aimIndex = static_cast<float>(scope);
        for (const Sight& s : kSights) Show(this->*s.object, false);
        if (scope >= 0 && scope < 4) {
            Show(this->*kSights[scope].object, true);
            ADS_FOV = this->*kSights[scope].fov;
        }
    }
}

void GunScript::OnEnable() {
    anim = GetComponentInChildren<sc::Animator>(true);
    // Holster sets this flag, so a gun that was put away plays "draw2" when its object is enabled
    // again. The first draw is played by Awake.
    if (disabled) {
        if (sc::Animator* an = anim.get()) an->Play("draw2");
    }
}

// ---- operations ----

void GunScript::Holster() {
    Aiming = false;
    disabled = true;
    if (sc::Animator* an = anim.get()) an->Play("holster");
    // Ammunition is exchanged only when Reload or ReloadFull runs, so a magazine reload cut short
    // here costs nothing.
    CancelReload();
}

int GunScript::ReserveRounds() const {
    // One-at-a-time loaders count cartridges; magazine guns count whole magazines.
    const bool cartridges = IsShotgun || IsSniper;
    // Four spare magazines of 30 give 120, while a gun loaded one at a time with magazines at 4
    // has 4. IsSniperNormal alone counts as a magazine gun.
    return std::max(0, cartridges ? magazines : magazines * static_cast<int>(MagazineSize));
}

std::string GunScript::AmmoText() const {
    return std::to_string(std::max(0, static_cast<int>(currentammo))) + " / " + std::to_string(ReserveRounds());
}

void GunScript::CancelReload() {
    CancelScheduledCall("Reload");
    CancelScheduledCall("ReloadFull");
    Reloading = false;
}

void GunScript::Reload() {
    Reloading = false;
    magazines -= 1;
    // The rounds left in the old magazine are not carried over: a gun with 12 of 30 left ends with
    // 31, and the reserve drops by one whole magazine.
    currentammo = MagazineSize + 1;  // the chambered cartridge stays
}

void GunScript::ReloadFull() {
    Reloading = false;
    magazines -= 1;
    // MagazineReload picks this call when the gun was empty, so there is no chambered round to add
    // and a magazine of 30 gives 30.
    currentammo = MagazineSize;
}

void GunScript::ShotgunReload() {
    // Clearing the flag lets CartridgeReload schedule the next cartridge; while it is set, no
    // further one is started.
    reloadBullet = false;
    magazines -= 1;
    currentammo += 1;
}

void GunScript::ShotgunReloadFinish() { Reloading = false; }

void GunScript::SniperOpen() {
    // Hiding the meshes is also the record that the overlay is open: Update looks at the first
    // entry of rend2 to decide whether to call SniperClose.
    for (auto& r : rend) if (sc::Renderer* x = r.get()) x->SetEnabled(false);
    for (auto& r : rend2) if (sc::Renderer* x = r.get()) x->SetEnabled(false);
    ShowHud(gameObject(), ScopeCanvas, true);
}

void GunScript::SniperClose() {
    for (auto& r : rend) if (sc::Renderer* x = r.get()) x->SetEnabled(true);
    for (auto& r : rend2) if (sc::Renderer* x = r.get()) x->SetEnabled(true);
    ShowHud(gameObject(), ScopeCanvas, false);
}

bool GunScript::NightVision() const {
    const GunHolder* p = player.get();
    return p && p->NightVisionOn();
}

bool GunScript::CanFireInState() const {
    const sc::Animator* an = anim.get();
    // The gun cannot fire while it is being put away or drawn. Without an animator the answer is
    // no as well.
    return an && !an->IsInState(0, "holster") && !an->IsInState(0, "draw") && !an->IsInState(0, "draw2");
}

// ---- the frame ----

void GunScript::Update() {
    sc::Rigidbody* body = rb.get();
    sc::Animator* an = anim.get();
    // The methods called from here use the animator without testing it, so they rely on this
    // return.
    if (!body || !an) return;
    const float dt = runtime().time().deltaTime();
    const sc::Input& in = InputOf(*this);
    const GunHolder* p = player.get();
    const BodyController* fps = rbfps.get();

    // 1-3: walk animation, magazine text, horizontal velocity.
    const sc::Vec3 v = body->velocity();
    const bool grounded = fps && fps->Grounded();
    // With speeddivision at 5 the walk animation starts above 1 m/s. The vertical part of the
    // velocity counts too, which is why the body must also be grounded, unless it walks on a rope.
    an->SetBool("Walk", (v.magnitude() / speeddivision > 0.2f && grounded) || (p && p->WalkingOnRope()));
    if (sc::Text* text = magazinesText.get(); text && PersonHere(gameObject())) {
        if (std::string shown = AmmoText(); text->text != shown) text->text = std::move(shown);
    }
    // Kept for DrawNextPoint, where horizontal speed widens the spread; falling or jumping
    // straight up does not.
    newVel = sc::Vec3(v.x, 0, v.z);

    // 4: countdowns; the kicks decay until they reach zero, without a clamp.
    fire_rate -= dt;
    if (horizontalRecoil > 0) horizontalRecoil -= dt * Recoil_Horizontal_Refresh_Time;
    if (verticalRecoil > 0) verticalRecoil -= dt * Recoil_Vertical_Refresh_Time;

    // 5: fire.
    if (fire_rate < 0 && in.GetButton("Fire1") && currentammo > 0 && (!Reloading || IsShotgun) && CanFireInState())
        Fire();

    // 6: rate limits and the presentation's firing flag.
    SoundAlert_timer -= dt;
    ImpactHit_Timer -= dt;
    // Set after firing, so a shot shows in the same frame. The flag outlasts the countdown by 0.1
    // s: with a FireRate of 0.1 it holds for about 0.2 s after a shot and stays on through steady
    // fire.
    IsShooting = fire_rate >= -0.1f;

    // 7: the reticle dot of a rifle's sight follows last frame's blend.
    if (IsRifle()) {
        an->SetFloat("Sights", aimIndex);
        if (CanvasHolder* holder = canvasHolder.get(); holder && PersonHere(gameObject())) {
            if (t >= 0.7f) holder->EnableDot(static_cast<int>(aimIndex));
            else holder->DisableDot();
        }
    }
    // 8: a sniper's overlay closes once the gun is neither aimed nor shown.
    if (IsSniperKind() && !Aiming && !rend2.empty()) {
        // This also catches an overlay that opened late. If aiming ends before the scheduled
        // SniperOpen runs, the call still hides the meshes, and the next Update brings them back
        // here.
        const sc::Renderer* first = rend2.front().get();
        if (first && !first->enabled()) SniperClose();
    }
    // 9: aim toggle.
    if (in.GetButtonDown("Fire2") && !Reloading) {
        // Each press flips the state, so aiming lasts until a second press or until a reload, a
        // holster or a bolt sniper's shot ends it.
        Aiming = !Aiming;
        if (Aiming && !NightVision()) {
            an->Play("Aim");
            // The overlay appears halfway through the blend: with an ADStime of 0.2 it opens after
            // 0.1 s, while the gun is still moving towards the eye.
            if (IsSniperKind()) ScheduleCall("SniperOpen", ADStime * 0.5f);
        }
    }
    // 10: the aim blend.
    AimBlend();
    // 11: reloads.
    if (IsShotgun || IsSniper) CartridgeReload();
    else MagazineReload();
}

void GunScript::Fire() {
    sc::Animator& an = *anim.get();
    // A shotgun may fire in mid-reload, and this ends that reload. A cartridge already scheduled
    // still arrives, because only the two magazine calls are cancelled.
    CancelReload();
    // The countdown restarts from the full interval and must drop below zero. At 0.016 s a frame,
    // a FireRate of 0.1 is passed on the seventh frame, so shots come 0.112 s apart.
    fire_rate = FireRate;
    // Cleared before the branch below, so a bolt sniper gets the full shake and the "fire"
    // animation, and its overlay closes in this same Update.
    if (IsSniper) Aiming = false;
    currentammo -= 1;
    if (!IsShotgun) {
        if (Aiming) {
            // The point in (a, b) was drawn after the previous shot, perhaps from the hip, so it
            // is centred again before an aimed ray.
            a = b = 0.5f;
            ShakeView(Shake * 0.5f, Frequency * 0.5f);
            if (PlayShootAnimation) an.Play("fire");
        } else {
            an.Play("fire");
            ShakeView(Shake, Frequency);
        }
        Shoot();
    } else {
        ShakeView(Shake, Frequency);
        if (!Aiming) an.Play("fire");
        CancelReload();
        // The blast costs one round, but each pellet is a ray of its own with its own scatter and
        // full GunDamage: nine body hits at 20 make 180.
        for (int i = 0; i < kShotgunPellets; ++i) Shoot();
    }
    if (const sc::GameObject* muzzle = muzzlePos.get())
        EffectPool::Of(scene()).Play(EffectKind::MuzzleFlash, muzzle->transform().position(), transform().rotation());
    SpawnLocal(GunSound, transform().position(), {});

    // Recoil edits the look's raw targets: the pitch target is kept with w = 1 and
    // x = tan(pitch / 2), so subtracting from x kicks the camera upwards.
    if (BodyController* fps = rbfps.get()) {
        // The limit is tested before the addition, so a kick may end up to one buildup above its
        // maximum: 0.019 is below 0.02 and becomes 0.023.
        if (verticalRecoil < Recoil_Vertical_Max) verticalRecoil += Recoil_Vertical_Buildup;
        if (horizontalRecoil < Recoil_Horizontal_Max) horizontalRecoil += Recoil_Horizontal_Buildup;
        // The kick passed on is the accumulated one, so later shots of a burst kick harder than
        // the first. The sideways part falls at random on either side, within the current
        // horizontal recoil.
        fps->KickLook(verticalRecoil, runtime().random().Range(-horizontalRecoil, horizontalRecoil));
    }
    // Guards are alerted about once a second at most, not at each shot; at ten shots a second,
    // most of them skip this block.
    if (SoundAlert_timer < 0) {
        SoundAlert_timer = 1;
        if (SoundCamshakeRadius* emit = soundEmit.get()) emit->SoundAlert(soundRange);
        if (DetectObstruction* sensor = detectEnemy.get()) {
            for (sc::GameObject* o : sensor->Objects())
                if (auto* guard = o->GetComponent<LookTarget>()) guard->LookAt(transform().position());
        }
    }
}

void GunScript::ShakeView(float magnitude, float roughness) {
    if (sc::CameraShaker* s = camshake.get()) s->ShakeOnce(magnitude, roughness, 0, 0.5f);
}

void GunScript::DrawNextPoint(bool aimed) {
    sc::Random& rng = runtime().random();
    // Aiming halves only the standing error; the part that comes from movement stays whole. From
    // the hip at 5 m/s, the defaults give up to 0.02 plus 5 * 0.01, so each coordinate lies
    // between 0.43 and 0.57.
    const float e = aimed ? hipfire_error * 0.5f : hipfire_error;
    const float s = newVel.magnitude();
    // Draw order: x deviation, x speed term, y deviation, y speed term.
    const float dx = rng.Range(-e, e);
    const float sx = s * rng.Range(-move_error, move_error);
    a = 0.5f + dx + sx;
    const float dy = rng.Range(-e, e);
    const float sy = s * rng.Range(-move_error, move_error);
    b = 0.5f + dy + sy;
}

void GunScript::Shoot() {
    // Each pellet needs a new point before its ray. The other kinds draw theirs at the end of this
    // method, ready for the next shot.
    if (IsShotgun) DrawNextPoint(Aiming);
    sc::Camera* c = cam.get();
    if (!c) return;
    const sc::Ray ray = c->ViewportPointToRay(sc::Vec3(a, b, 0));
    auto& world = scene().system<sc::PhysicsWorld>();
    // The result goes into the member hit, not a local. Impact and SurfaceLook read it from there,
    // so they may be called only after a ray that struck.
    const bool struck = world.Raycast(ray.origin, ray.direction, hit, kRayLength, enemylayer);
    const sc::GameObject* muzzle = muzzlePos.get();
    // The ray starts at the camera but the streak starts at the muzzle; both end at the hit point,
    // so the streak leads to what was really struck.
    EffectPool::Of(scene()).Tracer(muzzle ? muzzle->transform().position() : ray.origin,
                                   struck ? hit.point : ray.origin + ray.direction * kTracerReach, kTracerSpeed);
    if (struck) {
        sc::GameObject& target = *hit.gameObject;
        // The tag comes from the collider's own object, which lets the head and the body of one
        // character be told apart.
        const std::string& tag = hit.collider->gameObject().tag();
        HitFeedback* feedback = PersonHere(gameObject()) ? FeedbackOf(scene()) : nullptr;
        if (tag == tags::EnemyCollider || tag == tags::EnemyHeadCollider) {
            Impact(true);
            // With the defaults a head hit deals 20 * 5 = 100, a body hit 20.
            const float damage = tag == tags::EnemyHeadCollider ? GunDamage * HeadshotMultiplier : GunDamage;
            // A body already down takes the shot without a marker.
            const Mortal* mortal = target.GetComponentInParent<Mortal>();
            // Read before the damage is dealt, because the test after it tells whether this shot
            // was the one that killed. A target without Mortal counts as alive and is not reported
            // as a kill.
            const bool wasAlive = !mortal || !mortal->IsDead();
            if (auto* health = target.GetComponentInParent<DamageReceiver>()) {
                health->GetDamage(damage);
                if (feedback && wasAlive) feedback->ShotLanded(mortal && mortal->IsDead());
            }
        } else if (tag == tags::Wall) {
            Impact(false);
            if (auto* decoy = target.GetComponent<ShotTarget>()) decoy->GetShot(transform().position());
            // A prop whose collider sits on the prop itself takes the damage twice per ray.
            if (auto* prop = target.GetComponentInParent<Props>()) prop->GetDamage(GunDamage);
            if (auto* prop = target.GetComponent<Props>()) prop->GetDamage(GunDamage);
            // A breakable wall that is not glass is left standing by a bullet; it still gets the
            // impact look.
            if (auto* wall = target.GetComponentInParent<Breakable>(); wall && wall->IsGlass()) wall->Fragment();
        } else if (tag != tags::Player && tag != tags::EnemyCam && tag != tags::Mine && tag != tags::Minicam) {
            SurfaceLook();  // floors and other untagged surfaces: the look without the sound
        }
        // A separate chain, since these tags were kept out of the surface look above: devices
        // react through their own component and show no sparks or hole.
        if (tag == tags::EnemyCam || tag == tags::Mine) {
            if (auto* d = target.GetComponent<Disableable>()) {
                d->Disable();
                if (feedback) feedback->ShotLanded(false);
            }
        } else if (tag == tags::Minicam) {
            if (auto* m = target.GetComponent<MinicamTarget>()) m->DestroyMinicam();
        }
    }
    if (!IsShotgun) {
        // An aimed gun goes back to the exact centre; otherwise the next point is drawn now, using
        // the speed of this frame.
        if (Aiming) a = b = 0.5f;
        else DrawNextPoint(false);
    }
}

void GunScript::Impact(bool blood) {
    const sc::Quat facing = sc::Quat::LookRotation(hit.normal, sc::Vec3(0, 1, 0));
    // The networked impact is limited to one per 0.3 s, with blood and concrete sharing the timer.
    // The first pellet of a blast that gets here may send one and the others do not, though each
    // still plays its local look below.
    if (ImpactHit_Timer < 0) {
        ImpactHit_Timer = 0.3f;
        if (auto* net = runtime().GetService<sc::NetClient>())
            net->NetSpawn(blood ? "Blood Impact Prefab" : "Concrete Impact Prefab", hit.point, facing, 0);
    }
    if (blood) EffectPool::Of(scene()).Play(EffectKind::Blood, hit.point, facing);
    else SurfaceLook();
}

void GunScript::SurfaceLook() {
    const sc::Quat facing = sc::Quat::LookRotation(hit.normal, sc::Vec3(0, 1, 0));
    EffectPool& fx = EffectPool::Of(scene());
    fx.Play(EffectKind::Spark, hit.point, facing);
    fx.Play(EffectKind::Dust, hit.point, facing);
    // Sparks and dust appear on whatever was struck, but a hole would be left hanging in the air
    // once a moving or breakable surface went away.
    if (hit.collider && KeepsHoles(hit.collider->gameObject())) fx.Play(EffectKind::Hole, hit.point, facing);
}

void GunScript::AimBlend() {
    sc::Camera* c = cam.get();
    sc::Animator& an = *anim.get();
    // The flag and the crosshair are first put in their unaimed state, then changed below if the
    // gun is aimed. With night vision on, "Aim" stays false and only the pose and the view move.
    an.SetBool("Aim", false);
    ShowHud(gameObject(), crosshair, true);
    // The share of the blend covered in this frame: 0.02 s of an ADStime of 0.2 gives 0.1. An
    // ADStime of zero completes the blend at once instead of dividing by zero.
    const float step = ADStime > 0 ? runtime().time().deltaTime() / ADStime : 1.f;
    const bool nv = NightVision();
    if (Aiming) {
        ShowHud(gameObject(), crosshair, false);
        if (!nv) an.SetBool("Aim", true);
        t = sc::Mathf::Clamp01(t + step);
        if (!nv) {
            transform().localPosition = inipos + (ADSpos - inipos) * t;
            // Computed from fixed ends, so it depends on t alone: from 60 to 50, a t of 0.5 gives
            // 55.
            if (c) c->fieldOfView = BaseFOV + (ADS_FOV - BaseFOV) * t;
        } else {
            transform().localPosition = inipos + (ADS_NV_pos - inipos) * t;
            transform().localRotation = sc::Quat::Slerp(inirot, sc::Quat::Euler(ADS_NV_rot), t);
            if (c) c->fieldOfView = BaseFOV + (ADS_NV_FOV - BaseFOV) * t;
        }
    } else {
        t = sc::Mathf::Clamp01(t - step);
        const float f = 1 - t;
        // This starts from the current pose, not the aimed one, so it works from either aimed
        // position. The moves add up: with steps of 0.1 from t = 1, three frames leave 0.9 * 0.8 *
        // 0.7, about half the distance. At t = 0 the gun is exactly at inipos.
        transform().localPosition = sc::Vec3::Lerp(transform().localPosition, inipos, f);
        // The night vision pose also turns the gun, so the rotation is brought back here even if
        // night vision was switched off meanwhile.
        transform().localRotation = sc::Quat::Slerp(transform().localRotation, inirot, f);
        if (c) c->fieldOfView = sc::Mathf::Lerp(c->fieldOfView, initialFOV, f);
    }
}

void GunScript::MagazineReload() {
    const sc::Input& in = InputOf(*this);
    // Pressing the key again during a reload does nothing, and neither does pressing it without a
    // spare magazine.
    if (!in.GetKeyDown(sc::KeyCode::R) || Reloading || magazines <= 0) return;
    Reloading = true;
    Aiming = false;
    if (GunHolder* p = player.get()) p->StopLeaning();
    sc::Animator& an = *anim.get();
    // A round still in the gun selects the shorter reload that ends with one extra round; an empty
    // gun takes ReloadFullDuration and its own sound and animation.
    if (currentammo > 0) {
        CancelScheduledCall("Reload");
        ScheduleCall("Reload", ReloadDuration);
        an.CrossFadeInFixedTime("reload", kCrossFade);
        PlaySound(ReloadSound);
    } else {
        CancelScheduledCall("ReloadFull");
        ScheduleCall("ReloadFull", ReloadFullDuration);
        an.CrossFadeInFixedTime("reloadfull", kCrossFade);
        PlaySound(ReloadNoAmmoLeftSound);
    }
    if (GunHolder* p = player.get()) p->AnnounceReload();
}

// Works as a small state machine, called each frame: the key opens the reload, cartridges go in
// one by one, and a closing animation ends it. Reloading marks the whole sequence, reloadBullet
// the cartridge on its way.
void GunScript::CartridgeReload() {
    const sc::Input& in = InputOf(*this);
    sc::Animator& an = *anim.get();
    if (in.GetKeyDown(sc::KeyCode::R) && !Reloading && magazines >= 1 && currentammo < MagazineSize) {
        Aiming = false;
        reloadBullet = false;
        Reloading = true;
        if (GunHolder* p = player.get()) p->StopLeaning();
        an.CrossFadeInFixedTime("reloadfull", kCrossFade);
        // The cross-fade above already plays the animation for the first cartridge, so the step
        // below must not restart it; from the second one on it is played again.
        reload_first = false;
    }
    if (currentammo < MagazineSize && Reloading && magazines >= 1 && !reloadBullet) {
        // Holds the step back until ShotgunReload clears it, so only one insertion is started at a
        // time. Three missing cartridges take about 1.5 s.
        reloadBullet = true;
        if (reload_first) an.Play("reloadfull");
        reload_first = true;
        PlaySound(ReloadNoAmmoLeftSound);
        ScheduleCall("ShotgunReload", 0.5f);
    }
    // Reached when the gun is full or the reserve has run out. The state test keeps the closing
    // animation from being restarted while it plays; Reloading stays set until ShotgunReloadFinish
    // runs a second later.
    if (Reloading && (currentammo >= MagazineSize || magazines < 1) && !an.IsInState(0, "reload")) {
        PlaySound(ReloadSound);
        an.Play("reload");
        ScheduleCall("ShotgunReloadFinish", 1);
    }
}

void GunScript::PlaySound(const std::string& name) {
    // The manager is looked up at each call, and a scene without one simply stays silent.
    if (AudioManager* audio = scene().FindObjectOfType<AudioManager>()) audio->Play(name);
}

void GunScript::SpawnLocal(const std::string& path, sc::Vec3 position, sc::Quat rotation) {
    // An empty or unknown template path is skipped, so a gun without a sound template still fires.
    if (path.empty() || !runtime().templates().Has(path)) return;
    scene().Instantiate(path, position, rotation);
}

}  // namespace game

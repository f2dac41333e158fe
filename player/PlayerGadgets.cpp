// The player's gadgets: the knife, the riot shield, thermal vision, the throws, the drone and
// the mini-camera with their views and pick-up, and the two breach charges. Each key step
// tests its own key field; keys 1 and 2 may be bound to several gadgets, and the first step
// that accepts a press marks the player busy, so later steps that need it idle refuse it.
#include <string>
#include <vector>

#include "common/DamageReceiver.h"
#include "common/DetectObstruction.h"
#include "common/Messages.h"
#include "frontend/ThermalVisionTargets.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "player/FirstPersonController.h"
#include "player/GadgetBelt.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"

namespace game {
namespace {

bool Reports(const sc::Handle<DetectObstruction>& sensor) {
    const DetectObstruction* s = sensor.get();
    return s && s->Obstruction;
}

void Show(const sc::Handle<sc::GameObject>& object, bool on) {
    if (sc::GameObject* o = object.get()) o->SetActive(on);
}

void Launch(sc::GameObject* object, sc::Vec3 velocity) {
    if (!object) return;
    if (auto* body = object->GetComponent<sc::Rigidbody>()) body->SetVelocity(velocity);
}

template <class I>
Ref<I> Find(sc::GameObject* object) {
    return object ? Ref<I>(object->GetComponent<I>()) : Ref<I>();
}


}  // namespace

// ---- the frame ----

void Player::Knife() {
    if (!Reports(KnifeDetect) || !GunDrawn() || IsAction || GunAiming()) return;
    sc::GameObject* first = KnifeDetect->First();
    if (!first) return;
    auto& world = scene().system<sc::PhysicsWorld>();
    if (world.Linecast(body().transform().position(), first->transform().position() + sc::Vec3{0, 1, 0},
                       WallsFloors))
        return;
    ShakeCamera(2, 5, 0, 0.5f);
    HolsterWeaponNoGadget(times.knifeHolster);
    Show(KnifeGO, true);
    if (sc::Animator* knife = KnifeAnim.get()) knife->Play(runtime().random().Range(0, 2) == 1 ? "knife" : "knife2");
    ScheduleCall("KnifeHit", times.knifeHit);
    if (PlayerGFX* gfx = playerGFX.get()) gfx->KnifeAnimationGFX();
}

void Player::KnifeHit() {
    // Every guard in reach now takes the blow; only the first one was tested for a clear line.
    if (const DetectObstruction* reach = KnifeDetect.get()) {
        for (sc::GameObject* guard : reach->Objects())
            if (auto* health = guard->GetComponentInParent<DamageReceiver>()) health->GetDamage(KnifeDamage);
    }
    const sc::Transform& t = body().transform();
    const sc::Vec3 from = t.position();
    auto& world = scene().system<sc::PhysicsWorld>();
    for (sc::Collider* c : world.OverlapSphere(from + t.forward(), 1)) {
        auto* pushed = c->gameObject().GetComponent<sc::Rigidbody>();
        if (!pushed) continue;
        const sc::Vec3 offset = c->gameObject().transform().position() - from;
        const sc::Vec3 away = offset.magnitude() < 0.00001f ? sc::Vec3::zero() : offset.normalized();
        pushed->SetVelocity(sc::Vec3::up() * 2 + away * 5);
    }
}

void Player::GadgetKeys() {
    if (GadgetBelt* belt = belt_.get()) belt->KeysStep();
}

// ---- riot shield ----

void Player::RiotShieldStep(bool pressed) {
    if (ShieldOn && (ShieldHp <= 0 || Downed)) CloseRiotShield();
    if (!pressed) return;
    if (ShieldOn) {
        CloseRiotShield();
        return;
    }
    if (IsAction || ShieldHp <= 10) return;
    IsAction = true;
    ShieldOn = true;
    ShakeCamera(2, 5, 0, 0.5f);
    HolsterNoTimer();
    RigPlay("OpenShield");
    if (PlayerGFX* gfx = playerGFX.get()) gfx->OpenShield();
    ScheduleCall("RiotShieldOpen", times.shieldRaise);
}

void Player::RiotShieldOpen() {
    if (PlayerGFX* gfx = playerGFX.get()) gfx->RiotShieldOpen();
    ShieldOn = true;
}

void Player::CloseRiotShield() {
    ShieldOn = false;
    // A raise still under way would otherwise switch the blocking collider on afterwards.
    CancelScheduledCall("RiotShieldOpen");
    ShakeCamera(2, 5, 0, 0.5f);
    HolsterWeapon(times.shieldLower);
    if (PlayerGFX* gfx = playerGFX.get()) gfx->RiotShieldClose();
    RigPlay("CloseShield");
}

// ---- thermal vision ----

void Player::ThermalVisionStep(bool pressed) {
    // Not gated on being idle: it may start beside another action on the same key.
    if (pressed && !RigInState("NightVision") && !RigInState("NightVisionClose") && GunDrawn() &&
        ThermalVisionAmount > 0) {
        HolsterWeapon(times.visionHolster);
        IsUsingThermalVision = !IsUsingThermalVision;
        if (IsUsingThermalVision) {
            RigPlay("NightVision");
            ScheduleCall("OpenNV", times.visionOn);
        } else {
            RigPlay("NightVisionClose");
            ScheduleCall("CloseNV", times.visionOff);
        }
    }
    if (!IsUsingThermalVision) return;
    ThermalVisionAmount -= runtime().time().deltaTime();
    if (ThermalVisionAmount <= 0) {
        IsUsingThermalVision = false;
        HolsterWeapon(times.visionHolster);
        RigPlay("NightVisionClose");
        ScheduleCall("CloseNV", times.visionOff);
    }
}

void Player::OpenNV() {
    HudPlay("OrangeVignette", 4);
    IsUsingNightVision = true;  // goggles on: the gun aims into its night-vision pose
    // Copied: an outline's owner may come or go while being switched.
    const std::vector<ThermalVisionTargets*> targets = sc::Registry<ThermalVisionTargets>::Of(scene()).items();
    for (ThermalVisionTargets* t : targets) t->OpenNV();
}

void Player::CloseNV() {
    HudPlay("IdleOrange", 4);
    IsUsingNightVision = false;
    const std::vector<ThermalVisionTargets*> targets = sc::Registry<ThermalVisionTargets>::Of(scene()).items();
    for (ThermalVisionTargets* t : targets) t->CloseNV();
}

// ---- throws ----

void Player::Throw() { RigPlay("FlashBang"); }

void Player::FlashbangStep(bool pressed) {
    if (!pressed || RigInState("Flashbang") || !GunDrawn() || IsAction || FlashAmount < 1) return;
    FlashAmount -= 1;
    Show(FlashBangMesh, true);
    HolsterWeapon(times.flashbangHolster);
    RigPlay("Flash_Hold");
    ScheduleCall("Throw", times.throwSwing);
    ShakeCamera(1, 2, 0, 0.5f);
    ScheduleCall("InstantiateFlashbang", times.throwRelease);
}

void Player::EMPStep(bool pressed) {
    if (!pressed || !GunDrawn() || IsAction || EMPAmount < 1) return;
    EMPAmount -= 1;
    HolsterWeapon(times.empHolster);
    Show(EMPMesh, true);
    RigPlay("Flash_Hold");
    ScheduleCall("Throw", times.throwSwing);
    ShakeCamera(1, 2, 0, 0.5f);
    ScheduleCall("InstantiateEMP", times.throwRelease);
}

sc::GameObject* Player::Throwable(const std::string& name, float speed, const sc::Handle<sc::GameObject>& heldMesh) {
    Show(heldMesh, false);
    return ThrowGadget(name, speed);
}

sc::GameObject* Player::ThrowGadget(const std::string& name, float speed) {
    const sc::Vec3 at = flashbanglaunch ? flashbanglaunch->transform().position() : body().transform().position();
    sc::GameObject* thrown = SpawnGadget(name, at, RandomRotation());
    Launch(thrown, CameraForward() * speed);
    return thrown;
}

void Player::InstantiateFlashbang() {
    if (PlayerGFX* gfx = playerGFX.get()) gfx->ThrowAnimationGFX();
    Throwable(flashbang, FlashbangSpeed, FlashBangMesh);
}

void Player::InstantiateEMP() {
    if (PlayerGFX* gfx = playerGFX.get()) gfx->ThrowAnimationGFX();
    Throwable(EMPTemplate, EMPSpeed, EMPMesh);
}

void Player::GrenadeStep(bool pressed, bool held) {
    // Cooked in the hand: the fuse runs from the press, and the grenade leaves no earlier
    // than 0.5 s after it, at once on release after that, by itself with 0.3 s left.
    if (HoldGrenade) holdTimer -= runtime().time().deltaTime();
    if (pressed && GunDrawn() && !IsAction && GrenadeAmount >= 1) {
        Show(GrenadeMesh, true);
        HoldGrenade = true;
        holdTimer = times.grenadeFuse;
        HolsterNoTimer();
        RigPlay("Flash_Hold");
    }
    if (HoldGrenade && holdTimer <= times.grenadeFuse - times.grenadeCook &&
        (!held || holdTimer <= times.grenadeLastMoment)) {
        GrenadeAmount -= 1;
        HoldGrenade = false;
        HolsterWeapon(times.grenadeHolster);
        RigPlay("FlashBang");
        ShakeCamera(1, 2, 0, 0.5f);
        if (PlayerGFX* gfx = playerGFX.get()) gfx->ThrowAnimationGFX();
        ScheduleCall("InstantiateGrenade", times.grenadeRelease);
    }
}

void Player::InstantiateGrenade() {
    sc::GameObject* grenade = Throwable(GrenadeTemplate, GrenadeSpeed, GrenadeMesh);
    if (FusedCharge* fuse = Find<FusedCharge>(grenade).get()) fuse->SetFuse(holdTimer);
}

void Player::NoiseMakerStep(bool pressed) {
    if (!pressed || !GunDrawn() || IsAction || NoiseMakerAmount < 1) return;
    NoiseMakerAmount -= 1;
    HolsterWeapon(times.lureHolster);
    RigPlay("FlashBang");
    // The lure exists on this peer only.
    const sc::Vec3 at = flashbanglaunch ? flashbanglaunch->transform().position() : body().transform().position();
    sc::GameObject* lure = scene().Instantiate(std::string(spawn::Gadgets) + NoiseMakerTemplate, at, RandomRotation());
    Launch(lure, CameraForward() * NoiseMakerSpeed);
}

void Player::AmmoBagStep(bool pressed) {
    if (!pressed || !GunDrawn() || IsAction || ammoBag_amount < 1) return;
    ammoBag_amount -= 1;
    HolsterWeapon(times.bagHolster);
    RigPlay("ThrowBag");
    ShakeCamera(2, 5, 0, 0.5f);
    ScheduleCall("InstantiateAmmoBag", times.bagRelease);
}

void Player::InstantiateAmmoBag() {
    const sc::Camera* camera = cam.get();
    const sc::Transform& from = camera ? camera->transform() : body().transform();
    sc::GameObject* bag = SpawnGadget(ammoBagTemplate, from.position() + CameraForward(), from.rotation());
    Launch(bag, CameraForward() * AmmoBagSpeed);
}

// ---- drone and mini-camera ----

void Player::DroneStep(bool pressed) {
    if (!pressed) return;
    const bool free = GunDrawn() && rbfps && rbfps->canrotate && !IsAction;
    if (free && !DroneActive) {
        HolsterWeapon(times.deviceHolster);
        RigPlay("ThrowDrone");
        ScheduleCall("ThrowDrone", times.droneRelease);
        if (PlayerGFX* gfx = playerGFX.get()) gfx->ThrowAnimationGFX();
    }
    // Tests of the same press, in order: a throw just accepted has set IsAction.
    if (GunDrawn() && rbfps && rbfps->canrotate && DroneActive && !IsAction && !IsDroning && !IsRappelling) {
        rbfps->canrotate = false;
        HolsterNoTimer();
        ScheduleCall("OpenDrone", times.tabletOpen);
        RigPlay("OpenTablet");
        return;  // the view opens 0.5 s later; this press cannot also close it
    }
    if (IsDroning) {
        IsDroning = false;
        if (RemoteDevice* d = Currentdrone.get()) d->SetViewActive(false);
        HolsterWeapon(times.tabletClose);
        RigPlay("CloseTablet");
        if (PlayerGFX* gfx = playerGFX.get()) gfx->GFXOFF();
    }
}

void Player::ThrowDrone() {
    const sc::Vec3 at = dronelaunch ? dronelaunch->transform().position() : body().transform().position();
    const sc::Quat yaw = sc::Quat::Euler(0, body().transform().eulerAngles().y, 0);
    sc::GameObject* drone = SpawnGadget(Drone, at, yaw);
    Launch(drone, CameraForward() * DroneSpeed);
    Currentdrone = Find<RemoteDevice>(drone);
    DroneActive = true;
}

void Player::OpenDrone() {
    RemoteDevice* d = Currentdrone.get();
    if (!d) {
        LostWhileOpening();
        return;
    }
    IsDroning = true;
    d->SetViewActive(true);
    if (PlayerGFX* gfx = playerGFX.get()) gfx->GFXON();
}

void Player::LostWhileOpening() {
    // The device went (shot, picked up) while the tablet opened: no view of nothing, and
    // the look and the gun come back as from a closed view.
    HolsterWeapon(times.tabletClose);
    RigPlay("CloseTablet");
}

void Player::MinicamStep(bool pressed) {
    if (!pressed) return;
    const bool free = GunDrawn() && rbfps && rbfps->canrotate && !IsAction;
    if (free && !MinicamActive && MinicamAmount > 0) {
        HolsterWeapon(times.deviceHolster);
        MinicamAmount -= 1;
        ScheduleCall("ThrowMinicam", times.minicamRelease);
        RigPlay("FlashBang");
        if (PlayerGFX* gfx = playerGFX.get()) gfx->ThrowAnimationGFX();
    }
    if (GunDrawn() && rbfps && rbfps->canrotate && MinicamActive && !IsAction && !IsUsingMinicam && !IsRappelling) {
        rbfps->canrotate = false;
        HolsterNoTimer();
        ScheduleCall("OpenMinicam", times.tabletOpen);
        RigPlay("OpenTablet");
        return;
    }
    if (IsUsingMinicam) {
        IsUsingMinicam = false;
        if (RemoteDevice* d = CurrentMinicam.get()) d->SetViewActive(false);
        HolsterWeapon(times.tabletClose);
        RigPlay("CloseTablet");
        if (PlayerGFX* gfx = playerGFX.get()) gfx->GFXOFF();
    }
}

void Player::ThrowMinicam() {
    const sc::Vec3 at = flashbanglaunch ? flashbanglaunch->transform().position() : body().transform().position();
    const sc::Quat yaw = sc::Quat::Euler(0, body().transform().eulerAngles().y, 0);
    sc::GameObject* camera = SpawnGadget(Minicam, at, yaw);
    Launch(camera, CameraForward() * MinicamSpeed);
    CurrentMinicam = Find<RemoteDevice>(camera);
    MinicamActive = true;
}

void Player::OpenMinicam() {
    RemoteDevice* d = CurrentMinicam.get();
    if (!d) {
        LostWhileOpening();
        return;
    }
    IsUsingMinicam = true;
    d->SetViewActive(true);
    if (PlayerGFX* gfx = playerGFX.get()) gfx->GFXON();
}

void Player::PickUpOwnDevices() {
    const DetectObstruction* reach = MinicamDetect.get();
    if (!reach || !reach->Obstruction || IsAction || !(MinicamActive || DroneActive) || reach->Object.empty()) return;
    sc::GameObject* first = reach->First();
    // Another player's device is never taken.
    const sc::NetView* owner = reach->PV.get();
    if (!first || !owner || !owner->IsMine()) return;
    RemoteDevice* device = first->GetComponent<RemoteDevice>();
    if (!device) return;
    // The device tells this player that it is gone (DeviceDestroyed).
    if (device->DeviceKind() == RemoteDevice::Kind::Minicam) {
        device->DestroyDevice();
        MinicamAmount += 1;
    } else {
        device->DestroyDevice();
        DroneAmount += 1;
    }
    HolsterWeapon(times.pickUpHolster);
    RigPlay("Take");
}

void Player::DeviceDestroyed(RemoteDevice::Kind kind) {
    // A device shot or picked up while looked through takes its view with it: leave the
    // view as its key would, or the player would stay frozen on a camera that is gone.
    const bool drone = kind == RemoteDevice::Kind::Drone;
    if (drone ? IsDroning : IsUsingMinicam) {
        (drone ? IsDroning : IsUsingMinicam) = false;
        HolsterWeapon(times.tabletClose);
        RigPlay("CloseTablet");
        if (PlayerGFX* gfx = playerGFX.get()) gfx->GFXOFF();
    }
    if (drone) {
        DroneActive = false;
        Currentdrone.reset();
    } else {
        MinicamActive = false;
        CurrentMinicam.reset();
    }
}

void Player::ForceGetOutDrone() {
    if (IsDroning) {
        IsDroning = false;
        if (RemoteDevice* d = Currentdrone.get()) d->SetViewActive(false);
        // A hit that downs the player leaves the view without drawing the gun.
        if (health > 0) {
            HolsterWeapon(times.tabletClose);
            RigPlay("CloseTablet");
        }
        if (PlayerGFX* gfx = playerGFX.get()) gfx->GFXOFF();
    }
    if (IsUsingMinicam) {
        IsUsingMinicam = false;
        if (RemoteDevice* d = CurrentMinicam.get()) d->SetViewActive(false);
        if (health > 0) {
            HolsterWeapon(times.tabletClose);
            RigPlay("CloseTablet");
        }
        if (PlayerGFX* gfx = playerGFX.get()) gfx->GFXOFF();
    }
}

// ---- breach charges ----

void Player::ChargeStep(bool pressed, bool wall) {
    const int stock = wall ? WallBreach_Amount : Breach_Amount;
    const bool rigShown = Gadgets && Gadgets->activeSelf();
    if (!pressed || RigInState("Breach") || rigShown || stock < 1 || IsAction) return;
    if (breachplaced) {
        // Either key sets off the one charge placed, and spends its own kind's stock.
        breachplaced = false;
        HolsterWeapon(times.detonateHolster);
        RigPlay("Detonate");
        if (PlayerGFX* gfx = playerGFX.get()) gfx->Detonate();
        ScheduleCall(wall ? "ExplodeWallBreach" : "ExplodeBreach", times.detonate);
        return;
    }
    const sc::Camera* camera = cam.get();
    if (!camera || !(Grounded() || OnRappel)) return;
    const sc::Ray ray = camera->ViewportPointToRay({0.5f, 0.5f, 0});
    sc::RaycastHit hit;
    if (!scene().system<sc::PhysicsWorld>().Raycast(ray.origin, ray.direction, hit, ChargeReach, WallsFloors)) return;
    if (rbfps) rbfps->canrotate = false;
    HolsterWeapon(times.chargeHolster);
    RigPlay(wall ? "WallCharge" : "BreachCharge");
    ScheduleCall(wall ? "PlaceWallBreach" : "PlaceBreach", times.chargePlace);
    breachpos = hit.point + hit.normal * 0.02f;
    // Facing out of the surface, rolled a quarter turn about that axis; on a floor the
    // look direction is tilted a hair so that it has a heading.
    sc::Vec3 d = hit.normal;
    if (sc::Vec3::Angle(d, sc::Vec3::up()) == 0) d = d - body().transform().forward() * 0.001f;
    const sc::Vec3 e = sc::Quat::LookRotation(d, sc::Vec3::up()).eulerAngles();
    breachrot = sc::Quat::Euler(e.x, e.y, 90);
    if (PlayerGFX* gfx = playerGFX.get()) gfx->Place();
}

void Player::PlaceBreach() {
    breachplaced = true;
    currentBreachPlaced = Find<Detonatable>(SpawnGadget(BreachTemplate, breachpos, breachrot));
}

void Player::PlaceWallBreach() {
    breachplaced = true;
    currentBreachPlaced = Find<Detonatable>(SpawnGadget(WallBreachTemplate, breachpos, breachrot));
}

void Player::ExplodeBreach() {
    Breach_Amount -= 1;
    if (Detonatable* charge = currentBreachPlaced.get()) charge->Explode();
}

void Player::ExplodeWallBreach() {
    WallBreach_Amount -= 1;
    if (Detonatable* charge = currentBreachPlaced.get()) charge->Explode();
}

// ---- helpers ----

bool Player::GunDrawn() const {
    const sc::GameObject* gun = currentGun.get();
    return gun && gun->activeSelf();
}

bool Player::RigInState(const char* state) const {
    const sc::Animator* rig = GadgetsAnim.get();
    return rig && rig->IsInState(0, state);
}

void Player::RigPlay(const char* state) {
    if (sc::Animator* rig = GadgetsAnim.get()) rig->Play(state);
}

sc::Vec3 Player::CameraForward() const {
    if (const sc::Camera* camera = cam.get()) return camera->transform().forward();
    return body().transform().forward();
}

sc::Quat Player::RandomRotation() {
    sc::Random& r = runtime().random();
    const float a = r.Range(0.0f, 360.0f);
    const float b = r.Range(0.0f, 360.0f);
    const float c = r.Range(0.0f, 360.0f);
    return sc::Quat::Euler(a, b, c);
}

sc::GameObject* Player::SpawnGadget(const std::string& name, sc::Vec3 position, sc::Quat rotation) {
    const std::string path = std::string(spawn::Gadgets) + name;
    auto* net = runtime().GetService<sc::NetClient>();
    // Both log an unknown path and give null; the action then simply throws nothing.
    return net && net->InRoom() ? net->NetSpawn(path, position, rotation)
                                : scene().Instantiate(path, position, rotation);
}

}  // namespace game

// The drone and the mini-camera with their views and pick-up, and the two breach charges.
#include <algorithm>
#include <string>
#include <vector>

#include "common/DetectObstruction.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetView.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "player/FirstPersonController.h"
#include "player/GadgetActions.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"

namespace game {
namespace {

template <class I>
Ref<I> Find(sc::GameObject* object) {
    return object ? Ref<I>(object->GetComponent<I>()) : Ref<I>();
}

// The look is free: the device keys need it, since a view takes it over.
bool LookFree(const Player& p) { return p.GunDrawn() && p.rbfps && p.rbfps->canrotate; }

void CloseTablet(Player& p, float seconds) {
    p.HolsterWeapon(seconds);
    p.RigPlay("CloseTablet");
}

void GfxOff(Player& p) {
    if (PlayerGFX* gfx = p.playerGFX.get()) gfx->GFXOFF();
}

// A holster or a delay, seconds.
const sc::Range kDelay{0, 60};

}  // namespace

// ---- drone and mini-camera ----

void DeviceAction::OnEnable() { sc::Registry<DeviceOwner>::Of(scene()).Add(*this); }
void DeviceAction::OnDisable() { sc::Registry<DeviceOwner>::Of(scene()).Remove(*this); }

void DeviceAction::DeviceKey(Player& p, bool pressed) {
    if (!pressed) return;
    if (LookFree(p) && !p.IsAction && !active && CanThrow()) StartThrow(p);
    // Tests of the same press, in order: a throw just accepted has set IsAction.
    if (LookFree(p) && active && !p.IsAction && !viewing && !p.IsRappelling) {
        p.rbfps->canrotate = false;
        p.HolsterNoTimer();
        ScheduleCall(Kind() == RemoteDevice::Kind::Drone ? "OpenDrone" : "OpenMinicam", tabletOpen);
        p.RigPlay("OpenTablet");
        return;  // the view opens a moment later; this press cannot also close it
    }
    if (viewing) {
        viewing = false;
        if (RemoteDevice* d = device.get()) d->SetViewActive(false);
        CloseTablet(p, tabletClose);
        GfxOff(p);
    }
}

void DeviceAction::Launch(Player& p) {
    const sc::Vec3 at = launchPoint ? launchPoint->transform().position() : p.body().transform().position();
    const sc::Quat yaw = sc::Quat::Euler(0, p.body().transform().eulerAngles().y, 0);
    sc::GameObject* thrown = p.SpawnGadget(spawn, at, yaw);
    if (auto* body = thrown ? thrown->GetComponent<sc::Rigidbody>() : nullptr)
        body->SetVelocity(p.CameraForward() * speed);
    device = Find<RemoteDevice>(thrown);
    active = true;
}

void DeviceAction::Open() {
    Player* p = player();
    if (!p) return;
    RemoteDevice* d = device.get();
    if (!d) {
        // The device went (shot, picked up) while the tablet opened: no view of nothing, and
        // the look and the gun come back as from a closed view.
        CloseTablet(*p, tabletClose);
        return;
    }
    viewing = true;
    d->SetViewActive(true);
    if (PlayerGFX* gfx = p->playerGFX.get()) gfx->GFXON();
}

void DeviceAction::PickUpOwnDevices(Player& p) {
    const DetectObstruction* reach = pickUpReach.get();
    if (!reach || !reach->Obstruction || p.IsAction || reach->Object.empty()) return;
    const std::vector<DeviceAction*> devices = gameObject().GetComponents<DeviceAction>();
    if (std::none_of(devices.begin(), devices.end(), [](const DeviceAction* a) { return a->active; })) return;
    sc::GameObject* first = reach->First();
    // Another player's device is never taken.
    const sc::NetView* owner = reach->PV.get();
    if (!first || !owner || !owner->IsMine()) return;
    RemoteDevice* found = first->GetComponent<RemoteDevice>();
    if (!found) return;
    const RemoteDevice::Kind kind = found->DeviceKind();
    // The device tells its action that it is gone (DeviceDestroyed).
    found->DestroyDevice();
    for (DeviceAction* a : devices)
        if (a->PutsOut(kind)) a->amount += 1;
    p.HolsterWeapon(pickUpHolster);
    p.RigPlay("Take");
}

void DeviceAction::DeviceDestroyed(RemoteDevice::Kind kind) {
    if (kind != Kind()) return;
    // A device shot or picked up while looked through takes its view with it: leave the
    // view as its key would, or the player would stay frozen on a camera that is gone.
    Player* p = player();
    if (viewing) {
        viewing = false;
        if (p) {
            CloseTablet(*p, tabletClose);
            GfxOff(*p);
        }
    }
    active = false;
    device.reset();
}

void DeviceAction::LeaveDeviceView() {
    if (!viewing) return;
    viewing = false;
    if (RemoteDevice* d = device.get()) d->SetViewActive(false);
    Player* p = player();
    if (!p) return;
    // A hit that downs the player leaves the view without drawing the gun.
    if (p->health > 0) CloseTablet(*p, tabletClose);
    GfxOff(*p);
}

template <class T>
void DeviceAction::ReflectDevice(sc::TypeBuilder<T>& t) {
    ReflectBelt(t);
    t.field("amount", &DeviceAction::amount, sc::Range{0, 99})
        .field("holster", &DeviceAction::holster, kDelay)
        .field("release", &DeviceAction::release, kDelay)
        .field("tabletOpen", &DeviceAction::tabletOpen, kDelay)
        .field("tabletClose", &DeviceAction::tabletClose, kDelay)
        .field("pickUpHolster", &DeviceAction::pickUpHolster, kDelay)
        .field("active", &DeviceAction::active)
        .field("viewing", &DeviceAction::viewing);
}

void DroneLaunch::Run(Player& p, bool pressed, bool) {
    DeviceKey(p, pressed);
    // Either device is picked up between the two devices' keys.
    PickUpOwnDevices(p);
}

void DroneLaunch::StartThrow(Player& p) {
    p.HolsterWeapon(holster);
    p.RigPlay("ThrowDrone");
    ScheduleCall("ThrowDrone", release);
    if (PlayerGFX* gfx = p.playerGFX.get()) gfx->ThrowAnimationGFX();
}

void DroneLaunch::ThrowDrone() {
    if (Player* p = player()) Launch(*p);
}

void DroneLaunch::Reflect(sc::TypeBuilder<DroneLaunch>& t) {
    ReflectDevice(t);
    t.method("ThrowDrone", &DroneLaunch::ThrowDrone).method("OpenDrone", &DroneLaunch::OpenDrone);
}

void MinicamThrow::Run(Player& p, bool pressed, bool) {
    PickUpOwnDevices(p);  // once a frame: a pick-up makes the player busy
    DeviceKey(p, pressed);
}

void MinicamThrow::StartThrow(Player& p) {
    p.HolsterWeapon(holster);
    amount -= 1;
    ScheduleCall("ThrowMinicam", release);
    p.RigPlay("FlashBang");
    if (PlayerGFX* gfx = p.playerGFX.get()) gfx->ThrowAnimationGFX();
}

void MinicamThrow::ThrowMinicam() {
    if (Player* p = player()) Launch(*p);
}

void MinicamThrow::Reflect(sc::TypeBuilder<MinicamThrow>& t) {
    ReflectDevice(t);
    t.method("ThrowMinicam", &MinicamThrow::ThrowMinicam).method("OpenMinicam", &MinicamThrow::OpenMinicam);
}

// ---- breach charges ----

ChargePlacing& ChargePlacing::Detonator() const {
    ChargePlacing* first = gameObject().GetComponent<ChargePlacing>();
    return first ? *first : const_cast<ChargePlacing&>(*this);
}

void ChargePlacing::ChargeKey(Player& p, bool pressed, bool wall) {
    const bool rigShown = p.Gadgets && p.Gadgets->activeSelf();
    if (!pressed || p.RigInState("Breach") || rigShown || amount < 1 || p.IsAction) return;
    ChargePlacing& detonator = Detonator();
    if (detonator.placed) {
        // Either key sets off the one charge placed, and spends its own kind's stock.
        detonator.placed = false;
        p.HolsterWeapon(detonateHolster);
        p.RigPlay("Detonate");
        if (PlayerGFX* gfx = p.playerGFX.get()) gfx->Detonate();
        ScheduleCall(wall ? "ExplodeWallBreach" : "ExplodeBreach", detonate);
        return;
    }
    const sc::Camera* camera = p.cam.get();
    if (!camera || !(p.Grounded() || p.OnRappel)) return;
    const sc::Ray ray = camera->ViewportPointToRay({0.5f, 0.5f, 0});
    sc::RaycastHit hit;
    if (!scene().system<sc::PhysicsWorld>().Raycast(ray.origin, ray.direction, hit, reach, p.WallsFloors))
        return;
    if (p.rbfps) p.rbfps->canrotate = false;
    p.HolsterWeapon(holster);
    p.RigPlay(wall ? "WallCharge" : "BreachCharge");
    ScheduleCall(wall ? "PlaceWallBreach" : "PlaceBreach", place);
    chargePos = hit.point + hit.normal * 0.02f;
    // Facing out of the surface, rolled a quarter turn about that axis; on a floor the
    // look direction is tilted a hair so that it has a heading.
    sc::Vec3 d = hit.normal;
    if (sc::Vec3::Angle(d, sc::Vec3::up()) == 0) d = d - p.body().transform().forward() * 0.001f;
    const sc::Vec3 e = sc::Quat::LookRotation(d, sc::Vec3::up()).eulerAngles();
    chargeRot = sc::Quat::Euler(e.x, e.y, 90);
    if (PlayerGFX* gfx = p.playerGFX.get()) gfx->Place();
}

void ChargePlacing::Place() {
    Player* p = player();
    if (!p) return;
    ChargePlacing& detonator = Detonator();
    detonator.placed = true;
    detonator.charge = Find<Detonatable>(p->SpawnGadget(spawn, chargePos, chargeRot));
}

void ChargePlacing::Explode() {
    amount -= 1;
    if (Detonatable* c = Detonator().charge.get()) c->Explode();
}

void ChargePlacing::PlayerDowned() {
    // A detonation just cancelled leaves the charge placed, to be set off after a revive,
    // instead of stuck on its wall for good.
    ChargePlacing& detonator = Detonator();
    if (!detonator.placed && detonator.charge.get()) detonator.placed = true;
}

template <class T>
void ChargePlacing::ReflectCharge(sc::TypeBuilder<T>& t) {
    ReflectBelt(t);
    const char* kAnywhere = "a position anywhere in a map";
    t.field("reach", &ChargePlacing::reach, sc::Range{0, 20})
        .field("holster", &ChargePlacing::holster, kDelay)
        .field("place", &ChargePlacing::place, kDelay)
        .field("detonateHolster", &ChargePlacing::detonateHolster, kDelay)
        .field("detonate", &ChargePlacing::detonate, kDelay)
        .field("chargePos", &ChargePlacing::chargePos)
        .unranged(kAnywhere)
        .field("chargeRot", &ChargePlacing::chargeRot)
        .field("placed", &ChargePlacing::placed);
}

void BreachPlacing::Reflect(sc::TypeBuilder<BreachPlacing>& t) {
    ReflectCharge(t);
    t.method("PlaceBreach", &BreachPlacing::PlaceBreach).method("ExplodeBreach", &BreachPlacing::ExplodeBreach);
}

void WallBreachPlacing::Reflect(sc::TypeBuilder<WallBreachPlacing>& t) {
    ReflectCharge(t);
    t.method("PlaceWallBreach", &WallBreachPlacing::PlaceWallBreach)
        .method("ExplodeWallBreach", &WallBreachPlacing::ExplodeWallBreach);
}

}  // namespace game

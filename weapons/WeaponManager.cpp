/*
 * Gun selection and follow rotation each use the stored gun index as a position in their own list,
 * so Weapons and FollowCams must keep the same order. The ammo bag works apart from them, polling
 * its sensor until a player takes it.
 */
#include "weapons/WeaponManager.h"

#include "common/DetectObstruction.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "player/Player.h"
#include "weapons/GunScript.h"

namespace game {

void WeaponManager::SetWeapon() {
    for (auto& w : Weapons)
        if (sc::GameObject* o = w.get()) o->SetActive(false);
    const int gun = Get(runtime().prefs(), keys::CurrentGun);
    sc::GameObject* chosen = gun >= 0 && gun < static_cast<int>(Weapons.size()) ? Weapons[gun].get() : nullptr;
    if (!chosen) {
        runtime().log().Warning(gameObject().path() + ": WeaponManager has no gun " + std::to_string(gun) +
                                " (\"CurrentGun\"); give the class table's gun indices a model each");
        return;
    }
    chosen->SetActive(true);
}

void AmmoBag::Update() {
    const DetectObstruction* sensor = PlayerDetect.get();
    if (IsTaken || !sensor || !sensor->Obstruction) return;
    sc::GameObject* first = sensor->First();
    Player* p = first ? first->GetComponentInChildren<Player>() : nullptr;
    if (!p) return;
    if (auto* gun = dynamic_cast<GunScript*>(p->currentGunScript.component())) gun->magazines = gun->default_magazines;
    // Reached even when the current gun is not a GunScript, so such a player uses up the bag
    // without a refill.
    IsTaken = true;
}

void FollowRotation::Start() {
    const int gun = Get(runtime().prefs(), keys::CurrentGun);
    if (gun >= 0 && gun < static_cast<int>(FollowCams.size())) followObject = FollowCams[gun];
}

void FollowRotation::Update() {
    // The blend starts at identity, not at the object's own rotation: at t = 0.25 it is a quarter
    // of the way. Past 1 the clamp makes it copy the target every frame.
    t += runtime().time().deltaTime();
    if (const sc::GameObject* f = followObject.get())
        transform().localRotation = sc::Quat::Slerp(sc::Quat::identity(), f->transform().localRotation, sc::Mathf::Clamp01(t));
}

}  // namespace game

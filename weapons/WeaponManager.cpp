#include "weapons/WeaponManager.h"

#include "common/DetectObstruction.h"
#include "common/GunHolder.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetView.h"
#include "platform/physics/Rigidbody.h"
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

void AmmoBag::Awake() {
    const sc::NetView* view = GetComponent<sc::NetView>();
    if (auto* body = GetComponent<sc::Rigidbody>(); body && view && !view->IsMine()) {
        body->isKinematic = true;
        body->useGravity = false;
    }
}

void AmmoBag::Update() {
    const DetectObstruction* sensor = PlayerDetect.get();
    if (IsTaken || !sensor || !sensor->Obstruction) return;
    // Only this peer's own player is active below its body. Looking past the
    // first body listed keeps a team-mate's copy standing in the bag from holding it up.
    for (sc::GameObject* listed : sensor->Objects()) {
        GunHolder* p = listed->GetComponentInChildren<GunHolder>();
        if (!p) continue;
        if (auto* gun = dynamic_cast<GunScript*>(p->HeldGun())) gun->RefillAmmo();
        IsTaken = true;
        return;
    }
}

void FollowRotation::Start() {
    const int gun = Get(runtime().prefs(), keys::CurrentGun);
    if (gun >= 0 && gun < static_cast<int>(FollowCams.size())) followObject = FollowCams[gun];
}

void FollowRotation::Update() {
    t += runtime().time().deltaTime();
    if (const sc::GameObject* f = followObject.get())
        transform().localRotation = sc::Quat::Slerp(sc::Quat::identity(), f->transform().localRotation, sc::Mathf::Clamp01(t));
}

}  // namespace game

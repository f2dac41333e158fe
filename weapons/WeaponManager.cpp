/*
 * Shows the gun whose index is stored under CurrentGun, sways the holder of the guns, refills
 * ammunition from a bag and turns an object with the selected gun's follow object. SetWeapon and
 * FollowRotation read the same stored index, but FollowRotation reads it just once, in Start, so a
 * later SetWeapon changes the model and not the follow object. GunSway measures its offsets from
 * the rest position taken in Start.
 */
#include "weapons/WeaponManager.h"

#include <algorithm>
#include <cmath>

#include "common/BodyInput.h"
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
    // The range test comes before the lookup, so a negative or too large index gives null, as does
    // an empty handle.
    sc::GameObject* chosen = gun >= 0 && gun < static_cast<int>(Weapons.size()) ? Weapons[gun].get() : nullptr;
    if (!chosen) {
        runtime().log().Warning(gameObject().path() + ": WeaponManager has no gun " + std::to_string(gun) +
                                " (\"CurrentGun\"); give the class table's gun indices a model each");
        return;
    }
    chosen->SetActive(true);
}

void GunSway::Reflect(sc::TypeBuilder<GunSway>& t) {
    t.field("mouseamount", &GunSway::mouseamount, sc::Range{0, 10})
        .field("amount", &GunSway::amount, sc::Range{0, 10})
        .field("amountZ", &GunSway::amountZ, sc::Range{0, 10})
        .field("Smooth", &GunSway::Smooth, sc::Range{0, 100})
        .field("maxOffset", &GunSway::maxOffset, sc::Range{0, 0.3f})
        .field("restTime", &GunSway::restTime, sc::Range{0.02f, 3});
}

void GunSway::Start() {
    def = transform().localPosition;
    body_ = gameObject().GetComponentInParent<BodyMotion>();
}

const GunScript* GunSway::Held() {
    const GunScript* g = held_.get();
    // SetWeapon switches guns by activation, so a cached gun that has gone inactive is looked up
    // again.
    if (!g || !g->isActiveAndEnabled()) {
        held_ = gameObject().GetComponentInChildren<GunScript>();
        g = held_.get();
    }
    return g;
}

float GunSway::Offset() const { return (transform().localPosition - def).magnitude(); }

void GunSway::Update() {
    const float dt = runtime().time().deltaTime();
    // A frame without elapsed time would divide by zero below; the negated test turns NaN away
    // too.
    if (!(dt > 0)) return;
    // The raw look delta, as a 60th of a second's worth: the smoothed axis keeps its value
    // for as long after a fast turn as it took to build up, and held the gun off the view.
    const sc::Input& in = InputOf(*this);
    // At 120 frames a second the factor is 2, so a delta of 3 counts as 6.
    const float perFrame = 1.0f / (60.0f * dt);
    const float mx = in.GetAxisRaw("Mouse X") * perFrame, my = in.GetAxisRaw("Mouse Y") * perFrame;
    const BodyMotion* body = body_.get();
    const sc::Vec3 v = body ? body->RelativeVelocity() : sc::Vec3{};
    sc::Vec3 lag{-v.x * amount - mx * mouseamount, -v.y * amount - my * mouseamount, -v.z * amountZ};
    const GunScript* gun = Held();
    lag = lag * (1 - (gun ? sc::Mathf::Clamp01(gun->t) : 0));
    // Written negated so that NaN enters the branch and becomes zero lag instead of reaching the
    // position. A finite lag of 0.12 with a limit of 0.06 is halved, keeping its direction.
    if (!(lag.sqrMagnitude() <= maxOffset * maxOffset)) {
        const float m = lag.magnitude();
        lag = std::isfinite(m) && m > 0 ? lag * (maxOffset / m) : sc::Vec3{};
    }
    const sc::Vec3 target = def + lag;
    const sc::Vec3 p = transform().localPosition;
    const sc::Vec3 gap = target - p;
    const float distance = gap.magnitude();
    if (distance <= 0) return;
    const float eased = distance * sc::Mathf::Clamp01(dt * Smooth);
    // With the default settings and a dt of 0.02 the floor is 0.002: a gap of 0.05 closes by the
    // eased 0.003, a gap of 0.01 by the floor. The min below stops the step from overshooting the
    // target.
    const float floor = restTime > 0 ? maxOffset / restTime * dt : distance;
    const float step = std::min(distance, std::max(eased, floor));
    transform().localPosition = p + gap * (step / distance);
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

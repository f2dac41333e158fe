// The knife, the gadget keys' place in the frame, and the hands the gadget actions
// (player/GadgetActions.h) work with.
#include <string>

#include "common/DamageReceiver.h"
#include "common/DetectObstruction.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "player/GadgetBelt.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"

namespace game {
namespace {

// An unset or vanished sensor reads as seeing nothing, so a true result also proves that the
// handle resolves.
bool Reports(const sc::Handle<DetectObstruction>& sensor) {
    const DetectObstruction* s = sensor.get();
    return s && s->Obstruction;
}

// Accepts null because a spawn can fail; an object without a Rigidbody is left as it was spawned.
void Launch(sc::GameObject* object, sc::Vec3 velocity) {
    if (!object) return;
    if (auto* body = object->GetComponent<sc::Rigidbody>()) body->SetVelocity(velocity);
}

}  // namespace

// ---- the frame ----

void Player::Knife() {
    // The sensor test comes first, and the direct use of KnifeDetect below relies on it having
    // passed.
    if (!Reports(KnifeDetect) || !GunDrawn() || IsAction || GunAiming()) return;
    sc::GameObject* first = KnifeDetect->First();
    if (!first) return;
    auto& world = scene().system<sc::PhysicsWorld>();
    // The line ends 1 above the target's origin. A wall or floor in between cancels the stab
    // before the gun is holstered or the other peers are told.
    if (world.Linecast(body().transform().position(), first->transform().position() + sc::Vec3{0, 1, 0},
                       WallsFloors))
        return;
    ShakeCamera(2, 5, 0, 0.5f);
    HolsterWeaponNoGadget(times.knifeHolster);
    if (sc::GameObject* knife = KnifeGO.get()) knife->SetActive(true);
    if (sc::Animator* knife = KnifeAnim.get()) knife->Play(runtime().random().Range(0, 2) == 1 ? "knife" : "knife2");
    // The blow is scheduled by name, so renaming KnifeHit means changing this string too. Damage
    // goes to whoever is in reach when the delay ends, not to the guard found here.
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
    // A radius of 1 centred 1 ahead covers from the body's own position to 2 in front of it. This
    // push is independent of the damage above and happens even when no guard was hit.
    for (sc::Collider* c : world.OverlapSphere(from + t.forward(), 1)) {
        auto* pushed = c->gameObject().GetComponent<sc::Rigidbody>();
        if (!pushed) continue;
        const sc::Vec3 offset = c->gameObject().transform().position() - from;
        // An object at the body's own position has no direction to be pushed in, so it only gets
        // the upward part.
        const sc::Vec3 away = offset.magnitude() < 0.00001f ? sc::Vec3::zero() : offset.normalized();
        // The velocity is replaced, not added to, so a body found through several colliders is not
        // pushed harder. With the offset along +z the result is (0, 2, 5), whatever the distance.
        pushed->SetVelocity(sc::Vec3::up() * 2 + away * 5);
    }
}

void Player::GadgetKeys() {
    if (GadgetBelt* belt = belt_.get()) belt->KeysStep();
}

// ---- the hands, as the gadget actions use them ----

sc::GameObject* Player::ThrowGadget(const std::string& name, float speed) {
    const sc::Vec3 at = flashbanglaunch ? flashbanglaunch->transform().position() : body().transform().position();
    sc::GameObject* thrown = SpawnGadget(name, at, RandomRotation());
    // A failed spawn passes through Launch unharmed and is returned as null, so callers must check
    // before using the result.
    Launch(thrown, CameraForward() * speed);
    return thrown;
}

void Player::ForceGetOutDrone() {
    if (GadgetState* gadgets = gadgets_.get()) gadgets->LeaveDeviceViews();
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
    // Throws follow the view; without a camera the body's facing stands in.
    if (const sc::Camera* camera = cam.get()) return camera->transform().forward();
    return body().transform().forward();
}

sc::Quat Player::RandomRotation() {
    sc::Random& r = runtime().random();
    // Drawn in separate statements because C++ leaves the evaluation order of call arguments open;
    // this way the same random sequence gives the same rotation.
    const float a = r.Range(0.0f, 360.0f);
    const float b = r.Range(0.0f, 360.0f);
    const float c = r.Range(0.0f, 360.0f);
    return sc::Quat::Euler(a, b, c);
}

sc::GameObject* Player::SpawnGadget(const std::string& name, sc::Vec3 position, sc::Quat rotation) {
    const std::string path = std::string(spawn::Gadgets) + name;
    // In a room the gadget is spawned through the network client; with no client, or outside a
    // room, it is a local instance.
    auto* net = runtime().GetService<sc::NetClient>();
    // Both log an unknown path and give null; the action then simply throws nothing.
    return net && net->InRoom() ? net->NetSpawn(path, position, rotation)
                                : scene().Instantiate(path, position, rotation);
}

}  // namespace game

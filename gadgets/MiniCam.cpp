#include "gadgets/MiniCam.h"

#include <algorithm>

#include "common/Tags.h"
#include "gadgets/CameraThrowable.h"
#include "common/MissionAccess.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/net/NetView.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace game {
namespace {

constexpr float kLookDegreesPerUnit = 2;  // per unit of look input, each frame
constexpr float kLookRate = 20;           // share of the turn taken per second
constexpr float kWallOffset = 0.1f;       // metres out of the wall along its normal

}  // namespace

void MiniCam::Reflect(sc::TypeBuilder<MiniCam>& t) {
    t.field("hitpoint", &MiniCam::hitpoint)
        .unranged("a point anywhere in a map")
        .method("DestroyMinicam", &MiniCam::DestroyMinicam);
}

void MiniCam::Awake() {
    pv = GetComponent<sc::NetView>();
    mission = scene().FindObjectOfType<MissionAccess>();
    ShowDeviceView(cam.get(), isactive);
    // Only the owner's copy flies and sticks; the others are put where the owner's pose says.
    if (sc::Rigidbody* body = rb.get(); body && pv && !pv->IsMine()) {
        body->isKinematic = true;
        body->useGravity = false;
    }
}

void MiniCam::Update() {
    ShowDeviceView(cam.get(), isactive);
    if (!isactive) return;
    // The mission's HUD trades the gun's figures for the view's frame and way out.
    if (MissionAccess* m = mission.get()) m->DeviceViewed(Kind::Minicam);
    Look(runtime().time().deltaTime());
}

void MiniCam::Look(float dt) {
    sc::Camera* c = cam.get();
    if (!c) return;
    const sc::Input& in = sc::Input::Of(runtime());
    sc::Transform& t = c->transform();
    const sc::Quat current = t.rotation();
    const sc::Quat target = current * sc::Quat::Euler(-kLookDegreesPerUnit * in.GetAxisRaw("Mouse Y"), 0, 0) *
                            sc::Quat::Euler(0, kLookDegreesPerUnit * in.GetAxisRaw("Mouse X"), 0);
    t.SetRotation(sc::Quat::Slerp(current, target, std::min(dt * kLookRate, 1.0f)));
}

void MiniCam::OnCollisionEnter(const sc::Collision& collision) {
    sc::Rigidbody* body = rb.get();
    // Stuck already, or another peer's copy: the owner's pose decides where it is.
    if (!body || body->isKinematic) return;
    if (!collision.gameObject || !collision.gameObject->CompareTag(tags::Wall) || collision.contacts.empty()) return;
    const sc::ContactPoint& contact = collision.GetContact(0);
    hitpoint = contact.point;
    // The contact's normal points out of the wall, towards the mini-camera.
    const sc::Quat facing = sc::Quat::LookRotation(contact.normal, sc::Vec3::up());
    body->Teleport(hitpoint + facing * sc::Vec3::forward() * kWallOffset, facing);
    body->isKinematic = true;
}

void MiniCam::DestroyMinicam() {
    if (!removed_) removed_ = RemoveRemoteDevice(*this, *this);
}

}  // namespace game

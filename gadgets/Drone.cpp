#include "gadgets/Drone.h"

#include <cmath>

#include "common/DetectObstruction.h"
#include "gadgets/CameraThrowable.h"
#include "common/MissionAccess.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/net/NetView.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace game {
namespace {

constexpr float kForwardDeadZone = 0.3f;  // "Vertical", either way
constexpr float kSideDeadZone = 0.5f;     // "Horizontal", either way
constexpr float kHopSpeed = 2;            // m/s along the drone's forward and up axes each

}  // namespace

void Drone::Reflect(sc::TypeBuilder<Drone>& t) {
    t.field("y_rotspeed", &Drone::y_rotspeed, sc::Range{0, 1000})
        .field("drone_speed", &Drone::drone_speed, sc::Range{0, 100000})
        .method("DestroyDrone", &Drone::DestroyDrone);
}

void Drone::Awake() {
    pv = GetComponent<sc::NetView>();
    // The owner's copy flies; the others are put where the owner's pose says.
    if (sc::Rigidbody* body = rb.get(); body && pv && !pv->IsMine()) {
        body->isKinematic = true;
        body->useGravity = false;
    }
    ShowDeviceView(dronecam.get(), isactive);
}

void Drone::Start() {
    mission = scene().FindObjectOfType<MissionAccess>();
}

void Drone::Update() {
    ShowDeviceView(dronecam.get(), isactive);
    if (!isactive) return;
    // The mission's HUD trades the gun's figures for the view's frame and way out.
    if (MissionAccess* m = mission.get()) m->DeviceViewed(Kind::Drone);
    Drive(runtime().time().deltaTime());
}

void Drone::Drive(float dt) {
    sc::Rigidbody* body = rb.get();
    if (!body) return;
    const sc::Input& in = sc::Input::Of(runtime());
    // The vertical look axis turns nothing: the drone only yaws.
    body->AddTorque(sc::Vec3(0, in.GetAxisRaw("Mouse X") * y_rotspeed, 0));

    const float rawH = in.GetAxisRaw("Horizontal");
    const float rawV = in.GetAxisRaw("Vertical");
    float h = rawH, v = rawV;
    // A diagonal at full deflection is no faster than a straight push.
    if (const float len2 = h * h + v * v; len2 > 1) {
        const float len = std::sqrt(len2);
        h /= len;
        v /= len;
    }
    // Scaled by the frame time because it is added once per frame, not per physics step.
    const float push = dt * drone_speed * 0.5f;
    const sc::Transform& t = transform();
    if (rawV > kForwardDeadZone) {
        body->AddForce(t.forward() * (push * std::fabs(v)));
        const DetectObstruction* low = wall.get();
        const DetectObstruction* high = wallforward.get();
        if (low && low->Obstruction && !(high && high->Obstruction))
            body->SetVelocity(t.forward() * kHopSpeed + t.up() * kHopSpeed);
    }
    if (rawV < -kForwardDeadZone) body->AddForce(t.forward() * (-push * std::fabs(v)));
    if (rawH > kSideDeadZone) body->AddForce(t.right() * (push * std::fabs(h)));
    else if (rawH < -kSideDeadZone) body->AddForce(t.right() * (-push * std::fabs(h)));
}

void Drone::DestroyDrone() {
    if (!removed_) removed_ = RemoveRemoteDevice(*this, *this);
}

}  // namespace game

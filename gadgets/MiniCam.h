#pragma once
// The mini-camera: thrown, it sticks where it hits a wall, facing out of it, and its owner
// looks around from it. Its owner's peer simulates it; the other peers' copies are
// kinematic and follow the owner's pose. A shot removes it like a pick-up.
#include "common/Gadgets.h"
#include "common/MissionAccess.h"
#include "common/Ref.h"
#include "common/Targets.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc { class Camera; class NetView; class Rigidbody; }

namespace game {


class MiniCam : public sc::Component, public RemoteDevice, public MinicamTarget {
    SC_COMPONENT(MiniCam)
public:
    // ---- configured ----
    sc::Handle<sc::Camera> cam;  // on a child; only it turns when looked around
    sc::Handle<sc::Rigidbody> rb;

    // ---- state ----
    /// The owner looks through the mini-camera.
    bool isactive = false;
    /// Where it stuck: the first point of its contact with the wall.
    sc::Vec3 hitpoint;
    Ref<MissionAccess> mission;  // the mission controller, told while the view is on
    sc::NetView* pv = nullptr;  // on its own object

    /// Picked up or shot: on the owner's peer, the view ends, the owner is told and the
    /// mini-camera is removed everywhere; other peers ignore it.
    void DestroyMinicam() override;

    Kind DeviceKind() const override { return Kind::Minicam; }
    void SetViewActive(bool active) override { isactive = active; }
    void DestroyDevice() override { DestroyMinicam(); }

    void Awake() override;
    void Update() override;
    void OnCollisionEnter(const sc::Collision& collision) override;
    static void Reflect(sc::TypeBuilder<MiniCam>& t);

private:
    void Look(float dt);
    bool removed_ = false;  // DestroyMinicam ran here: a shot after a pick-up is ignored
};

}  // namespace game

#pragma once
// The drone: a small scout body its owner drives through the map while looking through its
// camera. Its owner's peer simulates it; the other peers' copies follow the owner's pose.
#include "common/Gadgets.h"
#include "common/MissionAccess.h"
#include "common/Ref.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc { class Camera; class NetView; class Rigidbody; }

namespace game {


class DetectObstruction;

class Drone : public sc::Component, public RemoteDevice {
    SC_COMPONENT(Drone)
public:
    // ---- configured ----
    float y_rotspeed = 1;   // yaw torque per unit of horizontal look input
    float drone_speed = 1;  // drive force factor
    sc::Handle<sc::Camera> dronecam;
    sc::Handle<sc::Rigidbody> rb;
    /// Two obstacle sensors in front: `wall` low, `wallforward` above it. An obstacle that
    /// `wall` sees and `wallforward` does not is low enough to hop onto.
    sc::Handle<DetectObstruction> wallforward;
    sc::Handle<DetectObstruction> wall;

    // ---- state ----
    /// The owner looks through the drone: it takes the controls and its camera shows.
    bool isactive = false;
    Ref<MissionAccess> mission;  // the mission controller, told while the view is on
    sc::NetView* pv = nullptr;  // on its own object

    /// Picked up: on the owner's peer, the view ends, the owner is told and the drone is
    /// removed everywhere; other peers ignore it.
    void DestroyDrone();

    Kind DeviceKind() const override { return Kind::Drone; }
    void SetViewActive(bool active) override { isactive = active; }
    void DestroyDevice() override { DestroyDrone(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<Drone>& t);

private:
    void Drive(float dt);
    bool removed_ = false;  // DestroyDrone ran here: a second pick-up in the frame is ignored
};

}  // namespace game

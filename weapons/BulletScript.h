#pragma once
// A guard's bullet. Every peer flies its own copy: a player is hurt by the copy on the
// peer where that player's own body is touched, and the host's copy removes the bullet
// everywhere at its first contact or at the end of its lifetime.
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace sc { class Rigidbody; }

namespace game {

class BulletScript : public sc::Component {
    SC_COMPONENT(BulletScript)
public:
    float destroyAfter = 3;  // seconds
    float speed = 10;        // m/s along its forward axis
    int damage = 10;         // to a player hit

    void Start() override;
    void OnCollisionEnter(const sc::Collision& collision) override;
    static void Reflect(sc::TypeBuilder<BulletScript>& t);

private:
    sc::Routine Expire();
    sc::Rigidbody* rb = nullptr;  // on its own object
};

}  // namespace game

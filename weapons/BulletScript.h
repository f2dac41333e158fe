#pragma once
// A guard's bullet. Every peer flies its own copy, made by the guard's shot call: a player
// is hurt by the copy on the peer where that player's own body is touched, and each copy
// removes itself at its first contact or at the end of its lifetime, so no removal crosses
// the network. A copy that does arrive networked is still removed by the host. Each copy
// shows its looks on its own peer: the muzzle flash where it starts, a tracer along its
// path, sparks, dust and a hole where it meets a static surface, and on the hit player's
// HUD where it came from.
#include "platform/core/Math.h"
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
    /// The host's copy (or the only one): it alone counts a hit on a raised shield.
    bool HostCopy() const;
    sc::Rigidbody* rb = nullptr;  // on its own object
    sc::Vec3 launched;            // its direction of flight when fired: where a hit came from
};

}  // namespace game

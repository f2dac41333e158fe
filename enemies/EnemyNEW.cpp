/*
 * Each frame the deciding copy takes its target from the vision sensor and tests the line from its
 * eye point to it. While that line is clear SeeTimer grows, and past the reaction time SeePlayer
 * is set and the guard turns towards the target. A lost target or a blocked line resets both
 * fields, so the wait starts again.
 */
#include "enemies/EnemyNEW.h"

#include <algorithm>

#include "common/DetectObstruction.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetView.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"

namespace game {

void EnemyNEW::Reflect(sc::TypeBuilder<EnemyNEW>& t) {
    t.field("RotateSpeed", &EnemyNEW::RotateSpeed, sc::Range{0, 100})
        .field("SeePlayer", &EnemyNEW::SeePlayer)
        .field("SeeTimer", &EnemyNEW::SeeTimer, sc::Range{0, 600});
}

void EnemyNEW::Start() {
    if (!pv) pv = GetComponent<sc::NetView>();
    health_ = GetComponent<Mortal>();
}

void EnemyNEW::Update() {
    // A room object: the host's copy (or the only one, offline) decides.
    if (pv && !pv->IsMine()) return;
    if (const Mortal* m = health_.get(); m && m->IsDead()) return;
    const float dt = runtime().time().deltaTime();
    const DetectObsParent* vision = PlayerDetect.get();
    sc::GameObject* target = vision ? vision->Object.get() : nullptr;
    const sc::Vec3 at = transform().position();
    if (target) {
        const sc::Vec3 to = target->transform().position();
        if (!scene().system<sc::PhysicsWorld>().Linecast(at + sc::Vec3{0, kEyeHeight, 0}, to, WallFloorMask)) {
            SeeTimer += dt;
            if (SeeTimer <= kReactTime) {
                SeePlayer = false;
                return;
            }
            SeePlayer = true;
            const sc::Vec3 flat{to.x - at.x, 0, to.z - at.z};
            // A target straight above or below leaves no horizontal direction to look along, so
            // the facing is kept.
            if (flat.sqrMagnitude() > 1e-12f) {
                const sc::Quat look = sc::Quat::LookRotation(flat, sc::Vec3::up());
                // At RotateSpeed 5 and a 0.02 s frame the blend covers a tenth of the remaining
                // turn; the cap of 1 stops a long frame from overshooting.
                transform().SetRotation(sc::Quat::Lerp(transform().rotation(), look, std::min(1.0f, dt * RotateSpeed)));
            }
            return;
        }
    }
    SeeTimer = 0;
    SeePlayer = false;
}

}  // namespace game

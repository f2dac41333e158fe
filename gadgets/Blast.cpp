/*
 * Stateless helpers over the scene and its physics world. BreakWalls sweeps one sphere twice,
 * shattering walls first so that debris already out can be found by the second query. ClearLine
 * tests a segment against a mask the caller supplies, which WallFloorMask can provide.
 */
#include "gadgets/Blast.h"

#include "common/Layers.h"
#include "common/PlayerFlash.h"
#include "common/Tags.h"
#include "common/Targets.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"

namespace game::blast {

sc::Vec3 KnockBack(sc::Vec3 center, sc::Vec3 at, float power, float up_power) {
    // Distance affects only the direction, not the strength. A body 2 m along x from the centre
    // has u = (1, 0, 0), so power 10 and up_power 3 give (10, 3, 0).
    const sc::Vec3 away = at - center;
    const float d = away.magnitude();
    const sc::Vec3 u = d > 1e-5f ? away / d : sc::Vec3::zero();
    return sc::Vec3::up() * up_power + u * power;
}

void Effect(sc::Scene& scene, const std::string& name, sc::Vec3 at, sc::Quat rotation) {
    if (!name.empty()) scene.Instantiate(name, at, rotation);
}

void BreakWalls(sc::Scene& scene, sc::Vec3 center, float radius) {
    auto& world = scene.system<sc::PhysicsWorld>();
    for (sc::Collider* c : world.OverlapSphere(center, radius))
        if (auto* wall = c->gameObject().GetComponentInParent<Breakable>()) wall->Fragment();
    // Offline the pieces are out already; in a room they come with the wall's own call, and
    // the blast clears what is out by then.
    for (sc::Collider* c : world.OverlapSphere(center, radius))
        if (c->gameObject().tag() == tags::Fragments) c->gameObject().SetActive(false);
}

PlayerFlash* PlayerOf(sc::Collider& c) { return c.gameObject().GetComponentInChildren<PlayerFlash>(); }

bool ClearLine(sc::Scene& scene, sc::Vec3 from, sc::Vec3 to, sc::LayerMask mask) {
    return !scene.system<sc::PhysicsWorld>().Linecast(from, to, mask);
}

sc::LayerMask WallFloorMask(const Ref<MissionProgress>& manager) {
    if (const MissionProgress* m = manager.get()) return m->WallFloorMask();
    return sc::LayerMask::Layer(layers::Ground);
}

bool IsHost(const sc::Component& c) {
    auto* net = c.runtime().GetService<sc::NetClient>();
    // The null test must come first; a missing client or no room counts as deciding alone.
    return !net || !net->InRoom() || net->IsHost();
}

}  // namespace game::blast

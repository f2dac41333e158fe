/*
 * Rebuilds what a bot perceives around its eye point: guards, team-mates and intel bags. Refresh
 * replaces all three lists, but the old guard list feeds the new one, so a guard who steps behind
 * cover is remembered for a while. Guards and bags pass the cheap distance tests first and the
 * wall ray last. Leader reads the mates list, so it answers for the last Refresh, and its pointer
 * goes stale at the next one.
 */
#include "bots/BotSenses.h"

#include <algorithm>
#include <cmath>

#include "bots/BotData.h"
#include "common/BotBody.h"
#include "enemies/BagIntel.h"
#include "enemies/EnemyHealth.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"
#include "player/PlayerGFX.h"

namespace game {
namespace {

constexpr float kChest = 1.45f;  // above a guard's feet: the upper chest, below the head
constexpr float kHeard = 3.0f;  // this near a guard is noticed whichever way the bot looks

}  // namespace

bool BotSenses::ClearLine(sc::Scene& scene, sc::Vec3 eye, sc::Vec3 point, sc::LayerMask walls) {
    return !scene.system<sc::PhysicsWorld>().Linecast(eye, point, walls);
}

void BotSenses::Refresh(const sc::GameObject& self, sc::Vec3 eye, sc::Vec3 facing, sc::LayerMask walls,
                        const BotSettings& s, float now, bool alert) {
    sc::Scene& scene = self.scene();
    // Comparing cosines saves an acos per guard: 140 degrees across gives cos 70, about 0.34, and
    // a smaller dot product lies outside the cone. This needs `facing` at unit length.
    const float cosHalf = std::cos(0.5f * s.fieldOfView * sc::Mathf::Deg2Rad);

    std::vector<SeenGuard> seen;
    for (const EnemyHealth* g : scene.FindObjectsOfType<EnemyHealth>()) {
        if (g->Dead) continue;
        const sc::Vec3 feet = g->transform().position();
        const sc::Vec3 chest = feet + sc::Vec3(0, kChest, 0);
        const sc::Vec3 d = chest - eye;
        const float dist = d.magnitude();
        // The lower bound also keeps the division by `dist` below from dividing by zero.
        if (dist > s.sightRange || dist < 1e-3f) continue;
        if (!alert && dist > kHeard && sc::Vec3::Dot(d / dist, facing) < cosHalf) continue;
        if (!ClearLine(scene, eye, chest, walls)) continue;
        seen.push_back({g->gameObject().id(), feet, chest, dist, now, true});
    }
    // Remembered where they were last seen, for a while.
    for (SeenGuard& old : guards) {
        old.inSight = false;
        const bool again = std::any_of(seen.begin(), seen.end(), [&](const SeenGuard& n) { return n.id == old.id; });
        // A guard seen again already has a fresh entry. The others keep their old seenAt, so the
        // memory runs out instead of renewing itself.
        if (again || now - old.seenAt > s.memorySeconds) continue;
        const sc::GameObject* o = scene.Get(old.id);
        const EnemyHealth* h = o ? o->GetComponent<EnemyHealth>() : nullptr;
        if (!h || h->Dead) continue;
        // Feet and chest stay where the guard was last seen; only the distance is new, since the
        // bot itself moves.
        old.distance = (old.chest - eye).magnitude();
        seen.push_back(old);
    }
    std::sort(seen.begin(), seen.end(), [](const SeenGuard& a, const SeenGuard& b) {
        // Sight outranks distance: a visible guard at 30 m sorts before a remembered one at 2 m.
        if (a.inSight != b.inSight) return a.inSight;
        return a.distance < b.distance;
    });
    guards = std::move(seen);

    mates.clear();
    for (PlayerGFX* body : scene.FindObjectsOfType<PlayerGFX>()) {
        sc::GameObject& o = body->gameObject();
        if (&o == &self) continue;
        mates.push_back({&o, o.transform().position(), body->IsDowned(), !BotDriven(o)});
    }

    bags.clear();
    for (const BagIntel* bag : scene.FindObjectsOfType<BagIntel>()) {
        if (bag->isTaken) continue;
        const sc::Vec3 at = bag->transform().position();
        if ((at - eye).magnitude() > s.bagReach) continue;
        if (!ClearLine(scene, eye, at + sc::Vec3(0, 0.3f, 0), walls)) continue;
        bags.push_back(at);
    }
    std::sort(bags.begin(), bags.end(),
              [&](sc::Vec3 a, sc::Vec3 b) { return (a - eye).sqrMagnitude() < (b - eye).sqrMagnitude(); });
}

const SeenMate* BotSenses::Leader() const {
    const SeenMate* first = nullptr;
    for (const SeenMate& m : mates) {
        if (!m.person) continue;
        const sc::GameObject* o = m.body.get();
        if (o && PersonHere(*o)) return &m;
        if (!first) first = &m;
    }
    return first;
}

}  // namespace game

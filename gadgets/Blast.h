#pragma once
// What the explosives and the stun devices do alike on this peer's copy: local effects,
// the sphere queries of a blast and the reactions of what they find. Every peer runs these
// on its own copy; the objects reached send their own remote calls.
#include <string>

#include "common/MissionProgress.h"
#include "common/Ref.h"
#include "platform/core/Math.h"
#include "platform/physics/LayerMask.h"

namespace sc {
class Collider;
class Component;
class GameObject;
class Scene;
}  // namespace sc

namespace game {

class PlayerFlash;

namespace blast {

/// Speed given to a loose body at `at` by a blast at `center`: up × `up_power` plus
/// `power` away from the centre (nothing sideways within 1e-5 m of it).
sc::Vec3 KnockBack(sc::Vec3 center, sc::Vec3 at, float power, float up_power);

/// A local copy of effect template `name` at `at`; nothing when the name is empty.
void Effect(sc::Scene& scene, const std::string& name, sc::Vec3 at, sc::Quat rotation = sc::Quat::identity());

/// Shatters every breakable wall with a collider within `radius` of `center` (the nearest
/// Breakable on the collider's object or above), then hides the debris (colliders tagged
/// "Fragments") in the same sphere.
void BreakWalls(sc::Scene& scene, sc::Vec3 center, float radius);

/// The active player of a body collider: only the local body carries one, so each peer
/// reaches its own player.
PlayerFlash* PlayerOf(sc::Collider& c);

/// True when nothing on `mask` lies on the segment.
bool ClearLine(sc::Scene& scene, sc::Vec3 from, sc::Vec3 to, sc::LayerMask mask);

/// The walls and floors of the running mission (those blocking sight and throws), or the
/// ground layer when there is no mission.
sc::LayerMask WallFloorMask(const Ref<MissionProgress>& manager);

/// True on the peer that decides for room objects: the host, or this device alone.
bool IsHost(const sc::Component& c);

}  // namespace blast
}  // namespace game

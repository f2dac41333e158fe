/*
 * Turns a look's name and a size into one call on the scene's effect pool, when the object starts.
 * The position is handed over by value and nothing is kept, so the look plays on in the pool
 * without this object.
 */
#include "scenery/EffectCue.h"

#include "platform/app/Runtime.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "scenery/EffectPool.h"

namespace game {
namespace {
constexpr float kFloorSearch = 4;  // metres below a blast where its debris may land
}

void EffectCue::Start() {
    const sc::Vec3 at = transform().position();
    EffectPool& fx = EffectPool::Of(scene());
    if (look == "flash") {
        fx.Play(EffectKind::FlashBurst, at, sc::Quat::identity(), size);
    } else if (look == "muzzle") {
        fx.Play(EffectKind::MuzzleFlash, at, transform().rotation(), size);
    } else if (look == "blast") {
        sc::RaycastHit floor;
        // The ray starts 0.1 m above the blast, so one lying exactly on a floor still finds it
        // below.
        const bool found = scene().system<sc::PhysicsWorld>().Raycast(at + sc::Vec3::up() * 0.1f, sc::Vec3::down(), floor,
                                                                      kFloorSearch);
        fx.Blast(at, size, found ? floor.point.y : at.y - kFloorSearch);
    } else {
        runtime().log().Warning(gameObject().name + ": EffectCue.look \"" + look +
                                "\" is no look; use \"blast\", \"flash\" or \"muzzle\"");
    }
}

}  // namespace game

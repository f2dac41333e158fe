#include "player/OutOfBoundTrigger.h"

#include "mission/Manager.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Scene.h"
#include "player/Player.h"

namespace game {

void OutOfBoundTrigger::Awake() { manager = scene().FindObjectOfType<Manager>(true); }

void OutOfBoundTrigger::OnTriggerEnter(sc::Collider& other) {
    // A body carries an active Player only on its owner's peer: a team-mate's copy falling
    // through here is that team-mate's business, on its own peer.
    if (!other.gameObject().GetComponentInChildren<Player>()) return;
    Manager* m = manager.get();
    if (!m) return;
    if (auto* local = dynamic_cast<Player*>(m->player.component())) local->DieOutOfBounds();
}

}  // namespace game

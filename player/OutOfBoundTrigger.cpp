#include "player/OutOfBoundTrigger.h"

#include "common/LocalPlayer.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"

namespace game {

void OutOfBoundTrigger::OnTriggerEnter(sc::Collider& other) {
    // A body carries an active local player only on its owner's peer: a team-mate's copy
    // falling through here is that team-mate's business, on its own peer.
    if (LocalPlayer* local = other.gameObject().GetComponentInChildren<LocalPlayer>()) local->DieOutOfBounds();
}

}  // namespace game

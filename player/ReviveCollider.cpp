#include "player/ReviveCollider.h"

#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/scene/Scene.h"
#include "common/DetectObstruction.h"
#include "player/Player.h"

namespace game {

void ReviveCollider::Awake() {
    pv = GetComponent<sc::NetView>();
    ScheduleCall("DestroyNow", 1.0f);
}

void ReviveCollider::Update() {
    if (HasRevived || !PlayerDetect || !PlayerDetect->Obstruction) return;
    sc::GameObject* first = PlayerDetect->First();
    if (!first) return;
    // Only the downed player's own peer has an active Player on that body.
    Player* target = first->GetComponentInChildren<Player>();
    if (!target) return;
    // Through the method table: reviving belongs to the player's health, which lists it.
    target->CallMethod("Revive");
    HasRevived = true;
}

void ReviveCollider::DestroyNow() {
    if (!pv || !pv->IsMine()) return;
    if (auto* net = runtime().GetService<sc::NetClient>(); net && pv->viewId() != 0)
        net->NetDestroy(gameObject());
    else
        scene().Destroy(gameObject());
}

void NameTag::FindPlayer() { player = scene().FindWithTag("MainCamera"); }

void NameTag::Update() {
    if (!player || player->destroyed()) return;
    transform().LookAt(player->transform().position());
}

}  // namespace game

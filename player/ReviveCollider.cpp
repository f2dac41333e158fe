/*
 * Two small components. The pulse asks its sensor each frame for a downed player and revives the
 * first one found, while a timer set on waking removes it; the label finds its camera once by tag,
 * then turns to it every frame.
 */
#include "player/ReviveCollider.h"

#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/scene/Scene.h"
#include "common/DetectObstruction.h"
#include "common/Revivable.h"
#include "common/Tags.h"

namespace game {

void ReviveCollider::Awake() {
    pv = GetComponent<sc::NetView>();
    ScheduleCall("DestroyNow", 1.0f);
}

void ReviveCollider::Update() {
    const DetectObstruction* sensor = PlayerDetect.get();
    if (HasRevived || !sensor || !sensor->Obstruction) return;
    sc::GameObject* first = sensor->First();
    if (!first) return;
    // Only the downed player's own peer has an active player component on that body.
    Revivable* target = first->GetComponentInChildren<Revivable>();
    // Without an active player component HasRevived stays unset, so the search repeats next frame
    // until the timer ends it.
    if (!target) return;
    target->Revive();
    HasRevived = true;
}

void ReviveCollider::DestroyNow() {
    if (!pv || !pv->IsMine()) return;
    // With no net client or a view id of 0, only the scene's own destroy is left.
    if (auto* net = runtime().GetService<sc::NetClient>(); net && pv->viewId() != 0)
        net->NetDestroy(gameObject());
    else
        scene().Destroy(gameObject());
}

void NameTag::FindPlayer() { player = scene().FindWithTag(tags::MainCamera); }

void NameTag::Update() {
    if (sc::GameObject* camera = player.get()) transform().LookAt(camera->transform().position());
}

}  // namespace game

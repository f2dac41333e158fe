#include "player/PlayerGFX.h"

#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/ui/Graphic.h"

namespace game {

void PlayerGFX::Reflect(sc::TypeBuilder<PlayerGFX>& t) {
    t.field("Downed", &PlayerGFX::Downed).method("SetName", &PlayerGFX::SetName);
    Handle<msg::DownedRPC>(t, &PlayerGFX::DownedRPC);
    Handle<msg::ReviveRPC>(t, &PlayerGFX::ReviveRPC);
}

void PlayerGFX::Start() {
    tarnelview = GetComponent<sc::NetView>();
    auto* net = runtime().GetService<sc::NetClient>();
    const bool mine = !tarnelview || tarnelview->IsMine();
    if (mine && net) net->SetNickName(Get(runtime().prefs(), keys::Name));
    ScheduleCall("SetName", 1.0f);
    if (mine) {
        if (nametag) nametag->SetActive(false);
        if (Controller) Controller->SetActive(true);
        if (GFXMesh) GFXMesh->SetActive(false);
        if (cc) cc->SetEnabled(false);
    } else {
        if (nametag) nametag->SetActive(true);
        if (Controller) Controller->SetActive(false);
        if (GFXMesh) GFXMesh->SetActive(true);
        if (cc) cc->SetEnabled(true);
    }
}

void PlayerGFX::SetName() {
    if (!Name) return;
    const std::string nick = tarnelview ? tarnelview->OwnerNickName() : std::string();
    Name->text = nick.empty() ? "Guest" : nick;
}

void PlayerGFX::DownedRPC() {
    gameObject().SetTag("DownedPlayer");
    Downed = true;
}

void PlayerGFX::ReviveRPC() {
    gameObject().SetTag("Player");
    Downed = false;
}

}  // namespace game

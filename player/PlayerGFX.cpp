/*
 * Fits a player body to the peer it runs on and plays the owner's actions on its third-person
 * model. The announcing methods, such as Reload and DownedGFX, change no state themselves: they
 * send a message through tarnelview, which Start must have filled, and the matching handler
 * registered in Reflect does the work on each copy that receives it. The handlers share GFXAnim,
 * whose upper layers are weighted down for whole-body poses and raised again later, and the
 * Downed, IsShoot and Reloading flags. Delayed steps are scheduled by name, hence the plain method
 * entries in Reflect.
 */
#include "player/PlayerGFX.h"

#include "common/Tags.h"
#include "frontend/StoredKeys.h"
#include "common/Send.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/ui/Graphic.h"

namespace game {

void PlayerGFX::Reflect(sc::TypeBuilder<PlayerGFX>& t) {
    t.field("Downed", &PlayerGFX::Downed)
        .field("IsShoot", &PlayerGFX::IsShoot)
        .method("SetName", &PlayerGFX::SetName)
        .method("Vault", &PlayerGFX::Vault)
        .method("DownedGFX", &PlayerGFX::DownedGFX)
        .method("ReviveGFX", &PlayerGFX::ReviveGFX)
        .method("LayerBack", &PlayerGFX::LayerBack);
    Handle<msg::DownedRPC>(t, &PlayerGFX::DownedRPC, sc::RpcSender::Owner);
    Handle<msg::ReviveRPC>(t, &PlayerGFX::ReviveRPC, sc::RpcSender::Owner);
    Handle<msg::VaultRPC>(t, &PlayerGFX::VaultRPC, sc::RpcSender::Owner);
    Handle<msg::SetFireRateRPC>(t, &PlayerGFX::SetFireRateRPC, sc::RpcSender::Owner);
    Handle<msg::ReloadRPC>(t, &PlayerGFX::ReloadRPC, sc::RpcSender::Owner);
    t.method("FinishReload", &PlayerGFX::FinishReload);
}

void PlayerGFX::Start() {
    tarnelview = GetComponent<sc::NetView>();
    auto* net = runtime().GetService<sc::NetClient>();
    // A body without a net view counts as this peer's own, so it still gets its controller outside
    // a networked game.
    const bool mine = !tarnelview || tarnelview->IsMine();
    if (mine && net) net->SetNickName(Get(runtime().prefs(), keys::Name));
    ScheduleCall("SetName", 1.0f);
    if (mine) {
        if (nametag) nametag->SetActive(false);
        if (Controller) Controller->SetActive(true);
        if (GFXMesh) GFXMesh->SetActive(false);
        // The capsule is switched the opposite way to Controller, so a copy does not run both at
        // once.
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
    // An empty nick, whether from a missing view or an owner without a name, shows as "Guest".
    Name->text = nick.empty() ? "Guest" : nick;
}

void PlayerGFX::Vault() {
    if (tarnelview) Send<msg::VaultRPC>(*tarnelview);
}

void PlayerGFX::VaultRPC() {
    if (GFXAnim) {
        GFXAnim->Play("Vault");
        // At weight 0 layer 1 adds nothing to the vault pose; LayerBack restores it a second
        // later.
        GFXAnim->SetLayerWeight(1, 0);
    }
    ScheduleCall("LayerBack", 1.0f);
}

void PlayerGFX::SetGunVariables(float FireRate, const std::string& gunsound) {
    if (tarnelview) Send<msg::SetFireRateRPC>(*tarnelview, FireRate, gunsound);
}

void PlayerGFX::Reload() {
    if (tarnelview) Send<msg::ReloadRPC>(*tarnelview);
}

void PlayerGFX::SetFireRateRPC(float FireRate, const std::string& gunsound) {
    fireRate = FireRate;
    gunSound = gunsound;
}

void PlayerGFX::ReloadRPC() {
    Reloading = true;
    // FinishReload clears just Reloading, so shooting stays off after the reload until something
    // sets IsShoot again.
    IsShoot = false;
    if (GFXAnim) GFXAnim->Play("Reload");
    ScheduleCall("FinishReload", 1.0f);
}

void PlayerGFX::LayerBack() {
    if (!GFXAnim) return;
    GFXAnim->SetLayerWeight(1, 1);
    GFXAnim->SetLayerWeight(2, 1);
}

void PlayerGFX::DownedGFX() {
    if (tarnelview) Send<msg::DownedRPC>(*tarnelview);
}

void PlayerGFX::ReviveGFX() {
    if (tarnelview) Send<msg::ReviveRPC>(*tarnelview);
}

void PlayerGFX::DownedRPC() {
    IsShoot = false;
    if (GFXAnim) {
        GFXAnim->Play("Downed", 0);
        GFXAnim->Play("Downed", 1);
        // Both upper layers go to 0 so that nothing blends over the downed pose on layer 0.
        GFXAnim->SetLayerWeight(1, 0);
        GFXAnim->SetLayerWeight(2, 0);
    }
    // The tag and the flag change even without an animator, and they must change together:
    // IsDowned reads the flag, while other code can look bodies up by tag.
    gameObject().SetTag(tags::DownedPlayer);
    Downed = true;
}

void PlayerGFX::ReviveRPC() {
    if (GFXAnim) {
        // Blends out of the downed pose over half a second instead of cutting, with a separate
        // state for each of the two layers.
        GFXAnim->CrossFadeInFixedTime("Idle", 0.5f, 0);
        GFXAnim->CrossFadeInFixedTime("Movement", 0.5f, 1);
        GFXAnim->SetLayerWeight(1, 1);
        GFXAnim->SetLayerWeight(2, 1);
    }
    gameObject().SetTag(tags::Player);
    Downed = false;
}

// Played on this copy only until the presentation sends them to every peer.
void PlayerGFX::ThrowAnimationGFX() { if (GFXAnim) GFXAnim->Play("Throw", 0, 0.01f); }
void PlayerGFX::KnifeAnimationGFX() { if (GFXAnim) GFXAnim->Play("Knife", 0, 0.01f); }
void PlayerGFX::Place() { if (GFXAnim) GFXAnim->Play("Place", 0, 0.01f); }
void PlayerGFX::Detonate() { if (GFXAnim) GFXAnim->Play("Detonate", 0, 0.01f); }
void PlayerGFX::OpenShield() { if (GFXAnim) GFXAnim->Play("OpenShield", 0, 0.01f); }
void PlayerGFX::RiotShieldOpen() {}
void PlayerGFX::RiotShieldClose() { if (GFXAnim) GFXAnim->Play("CloseShield", 0, 0.01f); }
void PlayerGFX::GFXON() {}
void PlayerGFX::GFXOFF() {}
void PlayerGFX::ShootGrapple() { if (GFXAnim) GFXAnim->Play("ShootGrapple", 0, 0.01f); }
void PlayerGFX::HookStart(sc::Vec3) {}
void PlayerGFX::HookEnd() {}

}  // namespace game

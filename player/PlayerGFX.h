#pragma once
// The player body's two faces: on the owner's peer it switches on the first-person
// controller and hides its own third-person model; on every other peer it shows the model
// and the name tag. The downed flag and its tags are what the mission controller counts.
#include <string>

#include "common/PlayerBody.h"
#include "common/Messages.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Handle.h"

namespace sc {
class Animator;
class CapsuleCollider;
class NetView;
class TextMesh;
}

namespace game {

class Player;

class PlayerGFX : public sc::Component, public PlayerBody {
    SC_COMPONENT(PlayerGFX)
public:
    // Configured; the parts below the player are children of this object.
    sc::Handle<Player> player;
    sc::Animator* GFXAnim = nullptr;
    sc::GameObject* GFXMesh = nullptr;
    sc::CapsuleCollider* cc = nullptr;
    sc::GameObject* Controller = nullptr;
    sc::GameObject* nametag = nullptr;
    sc::TextMesh* Name = nullptr;

    // State
    sc::NetView* tarnelview = nullptr;
    bool Downed = false;
    bool IsShoot = false;
    bool Reloading = false;
    /// The owner's gun, as announced when it was created: seconds between shots and the
    /// shot sound's name (under "Sounds/").
    float fireRate = 0;
    std::string gunSound;

    bool IsDowned() const override { return Downed; }

    /// Creation, once the body is networked (ownership is known from the first frame on).
    void Start() override;
    void SetName();
    /// The owner's vault, shown on every copy.
    void Vault();
    void LayerBack();

    /// The owner went down / was revived: every copy shows it and carries the tag.
    void DownedGFX();
    void ReviveGFX();
    void DownedRPC();
    void ReviveRPC();
    void VaultRPC();
    /// The owner's gun was created: tells every copy, late joiners included.
    void SetGunVariables(float FireRate, const std::string& gunsound);
    /// The owner started a magazine reload.
    void Reload();
    void SetFireRateRPC(float FireRate, const std::string& gunsound);
    void ReloadRPC();
    void FinishReload() { Reloading = false; }

    // The owner's discrete actions, each played on every copy (the player's gadget and
    // hook steps call these on the owner's peer).
    void ThrowAnimationGFX();
    void KnifeAnimationGFX();
    void Place();
    void Detonate();
    void OpenShield();
    /// The raised shield's blocking collider, on every peer.
    void RiotShieldOpen();
    void RiotShieldClose();
    /// The owner looks through a drone or mini-camera (its own body shows to itself) / stops.
    void GFXON();
    void GFXOFF();
    void ShootGrapple();
    /// The third-person rope from the model to the hook point, on every copy.
    void HookStart(sc::Vec3 hitPoint);
    void HookEnd();

    static void Reflect(sc::TypeBuilder<PlayerGFX>& t);
};

}  // namespace game

#pragma once
// The player body's two faces: on the owner's peer it switches on the first-person
// controller and hides its own third-person model; on every other peer it shows the model,
// its gun and the name tag. It is also the channel through which the owner tells the other
// peers what it does: each discrete action is one catalogued remote call that plays on
// every copy, and the model's continuous pose parameters travel as synced state (owner
// writes, other copies apply). The downed flag and its tags are what the mission
// controller counts.
#include <string>
#include <vector>

#include "common/GunFiring.h"
#include "common/Messages.h"
#include "common/PlayerBody.h"
#include "common/ShieldHitReceiver.h"
#include "common/Ref.h"
#include "platform/net/NetSync.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Handle.h"

namespace sc {
class Animator;
class CapsuleCollider;
class LineRenderer;
class NetView;
class Renderer;
class TextMesh;
}

namespace game {

class Player;

/// The third-person model's continuous parameters, as the owner's pose step wrote them.
struct PlayerPoseState {
    float lean = 0;
    float moveX = 0;
    float moveY = 0;
    float chestLook = 0.5f;
    bool InAir = false;
    /// Bounds of what travels; the owner clamps to them before sending.
    static constexpr float kMaxMove = 20;
    static constexpr float kMinChest = -2, kMaxChest = 3;
    template <class S>
    bool Serialize(S& s) {
        return sc::wire::SerializeFloat(s, lean, -1, 1) && sc::wire::SerializeFloat(s, moveX, -kMaxMove, kMaxMove) &&
               sc::wire::SerializeFloat(s, moveY, -kMaxMove, kMaxMove) &&
               sc::wire::SerializeFloat(s, chestLook, kMinChest, kMaxChest) && sc::wire::SerializeBool(s, InAir);
    }
};

class PlayerGFX : public sc::Component,
                  public PlayerBody,
                  public ShieldHitReceiver,
                  public sc::NetSyncedState<PlayerPoseState> {
    SC_COMPONENT(PlayerGFX)
public:
    // ---- configured; the parts below the player are children of this object ----
    sc::Handle<Player> player;
    /// The name tag of a bot's body ("BOT 2"); empty: the owner's nickname.
    std::string botName;
    /// Shows the model and the name tag unless the person here plays the body (again when a
    /// bot takes or gives up the seat).
    void ShowFaces();
    sc::Animator* GFXAnim = nullptr;
    sc::GameObject* GFXMesh = nullptr;
    /// Further third-person renderers, off on the owner's copy except in a device view.
    std::vector<sc::Renderer*> OtherGFX;
    sc::CapsuleCollider* cc = nullptr;
    sc::GameObject* MuzzlePos = nullptr;
    /// Template path of the muzzle smoke made at each third-person shot.
    std::string SmokeMuzzle = "MuzzleSmoke";
    sc::GameObject* Controller = nullptr;
    sc::GameObject* nametag = nullptr;
    sc::TextMesh* Name = nullptr;
    /// The third-person gun models, indexed by gun index.
    std::vector<sc::GameObject*> CurrentWeapon;

    // ---- state ----
    sc::NetView* tarnelview = nullptr;
    bool IsShoot = false;
    /// Seconds between third-person shots: the owner's gun's fire rate, as announced.
    float fireRate = 0;
    /// Countdown to the next third-person shot; runs down while idle too.
    float fire_timer = 0;
    /// Template path of the shot sound ("Sounds/" and the gun's sound name); empty until
    /// the owner's gun is announced.
    std::string GunSoundObj;
    bool Downed = false;
    bool Reloading = false;
    // configured: the third-person rope and its start on the model
    sc::LineRenderer* lineRend = nullptr;
    sc::GameObject* startpos = nullptr;
    /// Configured: the raised shield's blocking collider, tagged "RiotShield".
    sc::GameObject* RiotShieldCollider = nullptr;
    /// The rope's end, the hook point.
    sc::Vec3 endpos;

    bool IsDowned() const override { return Downed; }

    /// Creation, once the body is networked (ownership is known from the first frame on).
    void Start() override;
    /// The firing announcement (owner) and the third-person shot stream (every copy).
    void Update() override;
    /// The third-person rope follows the model.
    void LateUpdate() override;

    /// Sets the local peer's display name; the tag shows its owner's a second later.
    void Naming(const std::string& name);
    void SetName();
    /// One third-person shot: smoke and sound on the other peers' copies, "Shoot" on all.
    void Shoot();

    // ---- the owner's announcements, each one remote call through tarnelview ----
    void DownedGFX();
    void ReviveGFX();
    void Vault();
    /// The owner's gun was created: tells every copy, late joiners included.
    void SetGunVariables(float FireRate, const std::string& gunsound);
    /// The owner started a magazine reload.
    void Reload();
    /// Shows the stored "CurrentGun" on the other copies, late joiners included.
    void WeaponSwitch();
    /// Hides the whole body on every copy, late joiners included. Nothing calls it.
    void GFXDisable();
    void InvincibleOn();
    void InvincibleOff();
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
    /// The third-person rope from the model to the hook point, on the other copies.
    void HookStart(sc::Vec3 hitPoint);
    void HookEnd();
    /// A bullet met the raised shield on this peer, which decides the bullet's fate (the
    /// host): the shield owner's player counts the hit on its own peer.
    void ShieldHit() override;

    // ---- handlers, run on every copy that receives the call ----
    void DownedRPC();
    void ReviveRPC();
    void VaultRPC();
    void LayerBack();
    void SetFireRateRPC(float FireRate, const std::string& gunsound);
    void ReloadRPC();
    void FinishReload() { Reloading = false; }
    void WeaponSwitchRPC(int index);
    void IsShootTrue() { IsShoot = true; }
    void IsShootFalse() { IsShoot = false; }
    void ShootGrappleRPC();
    void HookStartRPC(sc::Vec3 point);
    void HookEndRPC();
    void KnifeAnimationGFXRP();
    void ThrowAnimationGFXRP();
    void PlaceRPC();
    void DetonateRPC();
    void OpenShieldRPC();
    void RiotShieldOpenRPC();
    void RiotShieldCloseRPC();
    void PhoneOpenRPC();
    void PhoneCloseRPC();
    void RiotShieldHitRPC();
    /// "GFXOff": hides the whole body object.
    void GFXOffRPC();

    static void Reflect(sc::TypeBuilder<PlayerGFX>& t);

protected:
    PlayerPoseState CaptureSync() override;
    void ApplySync(const PlayerPoseState& state, bool first) override;

private:
    bool Mine() const;
    void PlayState(const char* state);
    void ShowOtherGFX(bool on);
    /// The owner's drawn gun, found again whenever the player draws another.
    GunFiring* Gun();

    Ref<GunFiring> gun_;
    bool silentWarned_ = false;  // the announced gun sound has no template: said once
    sc::Handle<sc::GameObject> gunObject_;
};

}  // namespace game

#pragma once
// The local player's own controller: its creation, the fixed order of its per-frame work,
// its speed rules, gravity, drag, capsule height, leaning, vaulting, the last-grounded
// position with fall damage, and footsteps. It sits on the player template's controller
// object beside `FirstPersonController`; that object is active on the owner's peer only,
// so a body's `Player` is found with `GetComponentInChildren<Player>()` on the body and
// is absent on every other peer's copy.
//
// The health, gadget and presentation steps of the frame keep their place in the order as
// private steps. The gadget keys are tested by the GadgetBelt beside it, whose actions
// (player/GadgetActions.h) keep each gadget's state, numbers and steps and use the body
// through the hands section below; the knife and the hands are in PlayerGadgets.cpp. The
// hook's two steps, its launch and the first-person rope are in PlayerRope.cpp.
//
// The mission controller, the scenery and the revive pulse reach it through LocalPlayer,
// PlayerDamage and Revivable (common/), blasts through PlayerFlash, gadget actions through
// GadgetHands; it reaches the mission through MissionAccess, the gun through AimState and
// the weapon manager through WeaponSelection. Its references to anything outside its own object and
// children (the body's parts, the HUD, the gun, the controller) are handles.
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/KeyCode.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/RaycastHit.h"
#include "common/AimState.h"
#include "common/GadgetHands.h"
#include "common/GadgetState.h"
#include "common/Gadgets.h"
#include "common/GunHolder.h"
#include "common/LocalPlayer.h"
#include "common/MissionAccess.h"
#include "common/PlayerDamage.h"
#include "common/PlayerFlash.h"
#include "common/Ref.h"
#include "common/Revivable.h"
#include "common/RopeWobble.h"
#include "common/Slowable.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Handle.h"

namespace sc {
class Animator;
class Camera;
class CameraShaker;
class CapsuleCollider;
class LineRenderer;
class NetView;
class Rigidbody;
class SpringJoint;
class Text;
class Transform;
}  // namespace sc

namespace game {

class AudioManager;
class DetectObstruction;
class FirstPersonController;
class GadgetBelt;
class PlayerGFX;
class SoundManager;

class Player : public sc::Component,
               public LocalPlayer,
               public PlayerDamage,
               public Revivable,
               public PlayerFlash,
               public GadgetHands,
               public Slowable,
               public GunHolder {
    SC_COMPONENT(Player)
public:
    // ---- health, filled by Manager::UpdateAbilities (the gadgets: GadgetBelt) ----
    int health = 100;

    // ---- movement and traversal ----
    /// Drive-force multiplier in use this frame; its configured value is the base value.
    float currentSpeed = 300;
    /// The configured currentSpeed, taken at creation: the base of every speed rule.
    float default_speed = 0;
    /// Set while the body stands in barbed wire.
    bool Slowed = false;
    /// Configured speed rules, each over the base: the health shot's boost multiplies it,
    /// aiming and being down divide it, barbed wire multiplies it.
    float BoostSpeedFactor = 1.3f, AimingSpeedDivisor = 3, SlowedSpeedFactor = 0.25f, DownedSpeedDivisor = 6;
    /// Configured linear drag of the body in the air and on the ground, 1/s.
    float dragAir = 0.5f;
    float dragGround = 5;
    /// This frame's raw movement axes: x = "Horizontal", y = "Vertical".
    sc::Vec2 input;
    /// Configured: the first-person camera.
    sc::Handle<sc::Camera> cam;
    /// The mission controller's wall-and-floor mask, copied at creation; every ray and
    /// segment cast of the player uses it.
    sc::LayerMask WallsFloors = sc::LayerMask::Everything();
    sc::Handle<AudioManager> audioManager;
    /// Configured footstep player.
    sc::Handle<SoundManager> footstepAudio;
    /// Seconds until the next footstep.
    float stepTimer = 0;
    /// Body position sampled while grounded, at most every 2 s; the origin until then.
    sc::Vec3 lastGroundedPos;
    float lastGrounded_timer = 0;
    /// Seconds in the air since the body was last grounded, on the rope or vaulting.
    float fallDamageTimer = 0;
    /// Configured: a landing after more than FallDamageAfter seconds in the air takes
    /// FallDamagePerSecond for each second of it.
    float FallDamageAfter = 0.8f, FallDamagePerSecond = 70;
    /// Configured: hold the capsule at crouch height.
    bool IsCrouch = false;
    /// Configured: extra downward force while airborne.
    float gravityForce = 5;
    /// Configured rigs: the camera's (float "Lean"; states "Lean", "Vault", "Die") and the
    /// first-person weapon's (float "Lean").
    sc::Handle<sc::Animator> LeanCamera;
    sc::Handle<sc::Animator> LeanWeapon;
    bool lean_left = false;  // at most one of the two is set
    bool lean_right = false;
    /// Configured: the body's capsule.
    sc::Handle<sc::CapsuleCollider> cc;
    /// Configured sensors: an obstacle at vaulting height ahead; one higher up ahead; one
    /// above the body while on the rope.
    sc::Handle<DetectObstruction> vault_obs;
    sc::Handle<DetectObstruction> forward_obs;
    sc::Handle<DetectObstruction> rappel_up_detect;
    /// Configured: seconds a vault takes (> 0).
    float vault_time = 0.4f;
    /// Configured: child of the body marking where a vault lands.
    sc::Handle<sc::GameObject> vaultposref;
    sc::Vec3 currentposref;  // landing point of the vault in progress
    sc::Vec3 playerpos;      // start point of the vault in progress
    bool Vaulting = false;
    float t_vault = 0;  // vault progress, 0 to 1
    // Found at creation: the body and the controller beside this component.
    sc::Handle<sc::Rigidbody> rb;
    FirstPersonController* rbfps = nullptr;
    /// Configured: the presentation on the body and the body's network identity.
    sc::Handle<PlayerGFX> playerGFX;
    sc::Handle<sc::NetView> pv;
    /// Configured: the camera's pitch pivot (its Euler x feeds the third-person chest); a
    /// child of this object.
    sc::Transform* CamRotation = nullptr;

    // ---- health and the downed state ----
    bool Downed = false;
    sc::Handle<sc::Text> hpText;         // the text on the object tagged "canvas_hp"
    sc::Handle<sc::Animator> canvasAnims;  // the HUD state machine, tagged "canvas_anim"
    sc::Handle<DetectObstruction> flash_detect;
    sc::Handle<DetectObstruction> flash_lamp_detect;
    int Revives = 1;
    sc::Handle<DetectObstruction> detectRevive;
    float reviveTimer = 0;  // seconds spent reviving the team-mate in reach
    bool Reviving = false;
    /// Configured: the first-person camera's shaker.
    sc::Handle<sc::CameraShaker> camshake;

    // ---- the gun, the knife, and the body's parts the gadget actions use ----
    /// Busy: the gun is away for a gadget, the knife, a revive or a device view.
    bool IsAction = false;
    /// The drawn gun's object and component, set by the gun when it starts.
    sc::Handle<sc::GameObject> currentGun;
    Ref<AimState> currentGunScript;
    sc::Handle<sc::GameObject> Gadgets;  // the first-person gadget rig
    sc::Handle<sc::Animator> GadgetsAnim;
    std::vector<sc::Handle<sc::GameObject>> GadgetsInAnimation;
    sc::Handle<DetectObstruction> KnifeDetect;
    sc::Handle<sc::GameObject> KnifeGO;
    sc::Handle<sc::Animator> KnifeAnim;
    /// Configured: where thrown gadgets leave the hand.
    sc::Handle<sc::GameObject> flashbanglaunch;
    /// Configured: seconds the gun stays away for the knife, and from the swing to the blow.
    struct KnifeTimes {
        float knifeHolster = 0.6f, knifeHit = 0.2f;
    } times;
    /// Configured: what the knife takes off each guard in reach.
    float KnifeDamage = 150;

    /// The knife's blow, scheduled by name after its swing.
    void KnifeHit();

    // ---- what the gadget actions (player/GadgetActions.h) use of the body ----
    bool GunDrawn() const;
    bool RigInState(const char* state) const;
    void RigPlay(const char* state);
    sc::Vec3 CameraForward() const;
    sc::Quat RandomRotation();
    /// The networked spawn of "Gadgets/<name>" (a local copy outside a room).
    sc::GameObject* SpawnGadget(const std::string& name, sc::Vec3 position, sc::Quat rotation);
    void ShakeCamera(float magnitude, float roughness, float fadeIn, float fadeOut);
    void HudPlay(const char* state, int layer);

    // ---- presentation ----
    sc::Handle<sc::GameObject> thirdperson_GFX;  // hidden at creation
    sc::Handle<sc::GameObject> GFX;              // the third-person model the owner poses
    sc::Handle<sc::Animator> GFXAnim;

    // ---- grappling hook ----
    sc::Handle<sc::GameObject> HookLaunchPos;
    sc::Handle<sc::GameObject> HookTemplate;  // detached from the body at creation, hidden
    sc::Handle<sc::LineRenderer> hookrend;
    sc::Handle<sc::GameObject> hookstart;
    sc::Handle<sc::GameObject> springObject;  // detached from the body at creation
    sc::Handle<DetectObstruction> springObjDetection;
    sc::Handle<sc::SpringJoint> hookspring;
    float initialspring = 0;
    float initialdamp = 0;
    sc::Handle<DetectObstruction> Wall_Above;
    sc::Handle<DetectObstruction> Rappel_ForwardDetect;
    sc::Handle<DetectObstruction> Rappel_ForwardDetectGFX;
    sc::Handle<DetectObstruction> Rappel_GroundDetect;
    /// Configured: the rope line's launch wobble.
    Ref<RopeWobble> jiggle;
    /// Configured: climbing and descending speed along the rope, m/s.
    float RappelSpeed = 3;
    /// Configured: sideways step along the wall, metres per 1/60 s.
    float RappelSpeedHorizontal = 0.05f;
    /// Where the hook ray hit.
    sc::Vec3 rappelhitpoint;
    /// Hook extension: 0 retracted, 1 at the hit point.
    float t_hook = 0;
    /// The wall probe's last hit while on the rope; only its geometry is kept.
    sc::RaycastHit hit2;
    /// Sideways along the wall, from the wall probe; valid once Rappel_Direction_assigned.
    sc::Vec3 Rappel_Horizontal_Direction;
    bool Rappel_Direction_assigned = false;
    /// The hook is fired or attached.
    bool IsRappelling = false;
    /// The body hangs on the rope.
    bool OnRappel = false;
    /// The body moved along the wall this frame (footsteps, the gun's walk).
    bool RappelWalking = false;

    /// The hook head leaves the launcher (scheduled 0.33 s after firing).
    void ShootHook();
    /// Lets go: the head hides and flies back; the rope is slack from the next frame on.
    void StopHook();
    /// The first-person rope from the launcher to the hook head, after all per-frame work.
    void LateUpdate() override;

    // ---- operations ----
    /// Damage from bullets, blasts and falls: flashes the HUD red, stops the body dead and
    /// leaves a device view. Health stops at 0; going down follows at the next frame.
    void TakeDamage(int Damage) override;
    /// Back up from the downed state with 30 health, whatever the class.
    void Revive() override;
    /// Fell out of the map: down, at the last place it stood on the ground, at rest.
    void DieOutOfBounds() override;
    /// Blinded for `time` seconds, if the flash sensor sees the flash.
    void GetFlashed(float time) override;
    /// Blinded for `time` seconds, seen or not (flash mines).
    void GetFlashedUnconditionally(float time) override;
    sc::Vec3 FlashPoint() const override;
    void StopFlash();
    void Hitmarker();
    /// Told by its own peer's copy when this player went down: the mission controller asks
    /// the host to count.
    void DownedRPC();

    // Holster and draw. Each holster operation marks the player busy and stops leaning;
    // the gun is hidden by Holster and drawn again by UnHolster (never while down).
    void HolsterWeapon(float timetounholster);
    /// As HolsterWeapon, but the gadget rig stays as it is (the knife).
    void HolsterWeaponNoGadget(float timetounholster);
    void HolsterNoTimer();
    void HolsterNoTimer_Instant();
    void Holster();
    void UnHolster();
    /// Leaves a drone or mini-camera view at once (the gadgets' GadgetState).
    void ForceGetOutDrone();
    /// Drag, the last-grounded position and fall damage: the last step of the frame.
    void UpdateDrag();
    /// Footsteps: the first step of the frame.
    void UpdateSounds();

    /// The drawn gun is aiming (false without a gun).
    bool GunAiming() const;
    /// The gun component is enabled and aiming: what the speed rule tests.
    bool GunEnabledAndAiming() const;
    /// The body is grounded, as the body controller decided this frame.
    bool Grounded() const;
    /// The body's object (the networked root), or this object without a body.
    sc::GameObject& body() const;
    /// Puts the body at a pose (the vehicle seat, a start point) and re-synchronises the
    /// look to it, so that the next look frame continues from the new heading.
    void PlaceBody(sc::Vec3 position, sc::Quat rotation) override;

    // ---- what a gadget's action does with the hands ----
    bool ReadyForGadget() const override { return GunDrawn() && !IsAction; }
    void HolsterFor(float seconds) override { HolsterWeapon(seconds); }
    void PlayRig(const std::string& state) override { RigPlay(state.c_str()); }
    sc::GameObject* ThrowGadget(const std::string& name, float speed) override;

    // ---- the loadout, as the mission controller fills it (gadgets: GadgetBelt) ----
    void SetHealth(int value) override { health = value; }

    /// The creation sequence (runs once every component of the template is awake).
    void Start() override;
    /// An active player the person here plays is listed as the scene's local player
    /// (Registry<LocalPlayer>); a bot's is not.
    void OnEnable() override;
    void OnDisable() override;
    /// Whether the person here plays this body changed (a bot took or gave up the seat):
    /// the local-player listing, the HUD, the camera and the audio listener follow.
    void SeatChanged();
    /// The frame update, in its fixed order.
    void Update() override;
    void OnDestroy() override;

    static void Reflect(sc::TypeBuilder<Player>& t);

    // ---- what the weapons see ----
    void SetSlowed(bool on) override;
    void HoldGun(sc::GameObject& gun, AimState& aim) override;
    sc::Component* HeldGun() const override;
    void AnnounceGun(float fireRate, const std::string& gunSound) override;
    void AnnounceReload() override;
    void StopLeaning() override;
    bool NightVisionOn() const override;
    bool WalkingOnRope() const override;

private:
    void Gravity();
    void KinematicRule();
    void CapsuleHeight();
    void SpeedRule();
    void Vault();
    void Lean();
    void PlaySound(const std::string& name);

    // Steps of the frame that belong to other features, kept here in their place.
    void ThirdPersonPose();     // lean, model follow, moveX/moveY, chestLook, rope pose, InAir
    void HealthAndDowned();     // health text and the downed transition
    void LampGlare();           // the "FlashHalf" test against lamp traps
    void HookAndRope();         // firing, attaching, climbing and kicking off on the rope
    void HookRetraction();      // the hook head flying back and the rope's visibility
    void FireHook();            // the hook's firing rule, while it is in
    void RopeStep();            // arming the rope, climbing, descending, sideways steps
    void RappelSideways(float sign);
    void Knife();               // the automatic knife attack
    void ReviveTeamMate();      // reviving a downed team-mate in reach
    void GadgetKeys();          // every gadget key, in the gadget records' step order

    void BeginHolster(bool showGadgets);

    Ref<MissionAccess> mission_;  // the mission controller that holds this player, if any
    sc::Handle<GadgetBelt> belt_;  // beside this component, found at creation
    Ref<GadgetState> gadgets_;     // the belt, as the body sees it
    // The side the ledge probe was put on (0: none) and the physics clock then: the probe
    // answers only after a physics step, so a first answer on a new side is waited for.
    float ledgeProbeSide_ = 0;
    double ledgeProbePlacedAt_ = 0;
};

}  // namespace game

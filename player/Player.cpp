#include "player/Player.h"

#include <charconv>
#include <cmath>
#include <string>

#include "common/BodyInput.h"
#include "common/BotBody.h"
#include "common/GunHolster.h"
#include "common/Layers.h"
#include "common/Tags.h"
#include "common/WeaponSelection.h"
#include "frontend/AudioManager.h"
#include "frontend/SoundManager.h"
#include "common/MissionAccess.h"
#include "common/Send.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/audio/AudioListener.h"
#include "platform/camshake/CameraShaker.h"
#include "platform/input/Input.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SpringJoint.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "common/DetectObstruction.h"
#include "player/FirstPersonController.h"
#include "player/GadgetBelt.h"
#include "player/PlayerGFX.h"

namespace game {
namespace {

// An empty handle reads as "nothing detected", so callers need no test for a sensor that was not
// configured. Conditions written as !Reports(...) therefore pass when the sensor is missing.
bool Reports(const sc::Handle<DetectObstruction>& sensor) {
    const DetectObstruction* s = sensor.get();
    return s && s->Obstruction;
}

void Hide(const sc::Handle<sc::GameObject>& object) {
    if (sc::GameObject* o = object.get()) o->SetActive(false);
}

// A knife timing, under "times.<name>".
void Timing(sc::TypeBuilder<Player>& t, const std::string& name, float Player::KnifeTimes::*member) {
    t.field(
         "times." + name, "float",
         [member](const Player& p) {
             char text[32];
             const auto [end, err] = std::to_chars(text, text + sizeof text, p.times.*member);
             return err == std::errc() ? std::string(text, end) : std::string("0");
         },
         [member](Player& p, const std::string& text) {
             float v = 0;
             const char* end = text.data() + text.size();
             const auto [at, err] = std::from_chars(text.data(), end, v);
             if (err != std::errc() || at != end) return false;
             p.times.*member = v;
             return true;
         })
        .range({0, 60});
}

constexpr float kFullHeight = 2.0f;   // standing capsule, metres
constexpr float kShortHeight = 0.5f;  // vaulting, crouching, hanging under open sky
// Rising from the short height takes (2 - 0.5) / 5 = 0.3 s, and Vault waits for the full height
// unless the player is on the rope.
constexpr float kRegrowRate = 5.0f;   // metres per second

// The names scheduled calls and scripts address.
void ReflectMethods(sc::TypeBuilder<Player>& t) {
    using P = Player;
    t.method("ShootHook", &P::ShootHook)
        .method("StopHook", &P::StopHook)
        .method("TakeDamage", &P::TakeDamage)
        .method("UpdateDrag", &P::UpdateDrag)
        .method("UpdateSounds", &P::UpdateSounds)
        .method("Revive", &P::Revive)
        .method("DieOutOfBounds", &P::DieOutOfBounds)
        .method("GetFlashed", &P::GetFlashed)
        .method("GetFlashedUnconditionally", &P::GetFlashedUnconditionally)
        .method("StopFlash", &P::StopFlash)
        .method("Hitmarker", &P::Hitmarker)
        .method("HolsterWeapon", &P::HolsterWeapon)
        .method("HolsterWeaponNoGadget", &P::HolsterWeaponNoGadget)
        .method("HolsterNoTimer", &P::HolsterNoTimer)
        .method("HolsterNoTimer_Instant", &P::HolsterNoTimer_Instant)
        .method("Holster", &P::Holster)
        .method("UnHolster", &P::UnHolster)
        .method("ForceGetOutDrone", &P::ForceGetOutDrone)
        .method("KnifeHit", &P::KnifeHit);
}

// The knife's and the fall's numbers, configured from data.
void ReflectNumbers(sc::TypeBuilder<Player>& t) {
    using P = Player;
    const sc::Range kSeconds{0, 600};
    Timing(t, "knifeHolster", &Player::KnifeTimes::knifeHolster);
    Timing(t, "knifeHit", &Player::KnifeTimes::knifeHit);
    t.field("KnifeDamage", &P::KnifeDamage, sc::Range{0, 10000})
        .field("FallDamageAfter", &P::FallDamageAfter, kSeconds)
        .field("FallDamagePerSecond", &P::FallDamagePerSecond, sc::Range{0, 10000});
}

}  // namespace

void Player::Reflect(sc::TypeBuilder<Player>& t) {
    using P = Player;
    const sc::Range kCount{0, 99};
    const sc::Range kSeconds{0, 600};
    const char* kAnywhere = "a position anywhere in a map";
    t.field("health", &P::health, sc::Range{0, 100000})
        .field("currentSpeed", &P::currentSpeed, sc::Range{0, 10000})
        .field("default_speed", &P::default_speed, sc::Range{0, 10000})
        .field("Slowed", &P::Slowed)
        .field("BoostSpeedFactor", &P::BoostSpeedFactor, sc::Range{0, 10})
        .field("AimingSpeedDivisor", &P::AimingSpeedDivisor, sc::Range{0, 100, true})
        .field("SlowedSpeedFactor", &P::SlowedSpeedFactor, sc::Range{0, 10})
        .field("DownedSpeedDivisor", &P::DownedSpeedDivisor, sc::Range{0, 100, true})
        .field("dragAir", &P::dragAir, sc::Range{0, 100})
        .field("dragGround", &P::dragGround, sc::Range{0, 100})
        .field("input", &P::input, sc::Range{-1, 1})
        .field("WallsFloors", &P::WallsFloors, "int", layers::ParseMask, layers::FormatMask)
        .unranged(layers::kMaskUnranged)
        .field("stepTimer", &P::stepTimer, sc::Range{0, 10})
        .field("lastGroundedPos", &P::lastGroundedPos).unranged(kAnywhere)
        .field("lastGrounded_timer", &P::lastGrounded_timer).unranged("a countdown that runs on below zero while the body is in the air")
        .field("fallDamageTimer", &P::fallDamageTimer, kSeconds)
        .field("IsCrouch", &P::IsCrouch)
        .field("gravityForce", &P::gravityForce, sc::Range{0, 100})
        .field("lean_left", &P::lean_left)
        .field("lean_right", &P::lean_right)
        .field("vault_time", &P::vault_time, sc::Range{0, 10, true})
        .field("currentposref", &P::currentposref).unranged(kAnywhere)
        .field("playerpos", &P::playerpos).unranged(kAnywhere)
        .field("Vaulting", &P::Vaulting)
        .field("t_vault", &P::t_vault, sc::Range{0, 10})
        .field("Downed", &P::Downed)
        .field("Revives", &P::Revives, kCount)
        .field("reviveTimer", &P::reviveTimer, kSeconds)
        .field("Reviving", &P::Reviving)
        .field("IsAction", &P::IsAction)
        .field("initialspring", &P::initialspring, sc::Range{0, 100000})
        .field("initialdamp", &P::initialdamp, sc::Range{0, 100000})
        .field("RappelSpeed", &P::RappelSpeed, sc::Range{0, 100})
        .field("RappelSpeedHorizontal", &P::RappelSpeedHorizontal, sc::Range{0, 10})
        .field("IsRappelling", &P::IsRappelling)
        .field("OnRappel", &P::OnRappel)
        .field("RappelWalking", &P::RappelWalking)
        .field("rappelhitpoint", &P::rappelhitpoint).unranged(kAnywhere)
        .field("t_hook", &P::t_hook, sc::Range{0, 2})
        .field("Rappel_Horizontal_Direction", &P::Rappel_Horizontal_Direction, sc::Range{-1, 1})
        .field("Rappel_Direction_assigned", &P::Rappel_Direction_assigned);
    ReflectMethods(t);
    ReflectNumbers(t);
    // Reaches every copy of the body, so that each peer's controller asks the host to count.
    Handle<msg::DownedRPC>(t, &P::DownedRPC, sc::RpcSender::Owner);
}

// ---- creation ----

void Player::Start() {
    // Start, not Awake: every component of the template (the weapon manager among them)
    // is awake by now.
    for (const auto& g : GadgetsInAnimation) Hide(g);

    sc::Time& time = runtime().time();
    time.timeScale = 1;
    time.fixedDeltaTime = 0.02f;
    time.targetFrameRate = 60;

    default_speed = currentSpeed;

    rb = GetComponentInParent<sc::Rigidbody>();
    rbfps = GetComponent<FirstPersonController>();
    belt_ = GetComponent<GadgetBelt>();
    gadgets_ = GetComponent<GadgetState>();
    if (!rb || !rbfps) {
        runtime().log().Warning("Player on \"" + gameObject().path() +
                                "\": needs a Rigidbody on its object or above and a FirstPersonController "
                                "beside it; it does nothing");
    }

    Hide(Gadgets);

    // The rope anchor and the hook head stay where they are put in world space.
    if (springObject) springObject->transform().SetParent(nullptr, true);
    if (HookTemplate) {
        HookTemplate->transform().SetParent(nullptr, true);
        HookTemplate->SetActive(false);
    }
    if (hookspring) {
        initialspring = hookspring->spring;
        initialdamp = hookspring->damper;
        // The rope is slack until the hook arms it.
        hookspring->spring = 0;
        hookspring->damper = 0;
    }

    Hide(thirdperson_GFX);

    audioManager = scene().FindObjectOfType<AudioManager>();
    SeatChanged();

    if (MissionAccess* mission = scene().FindObjectOfType<MissionAccess>()) {
        mission_ = mission;
        // A bot's loadout is its brain's; the controller's player is the person here.
        if (PersonHere(gameObject())) mission->PlayerStarted(*this);
        WallsFloors = mission->WallFloorMask();
    } else {
        runtime().log().Info("Player: no mission controller in the scene; no loadout, no map");
    }

    if (auto* weapons = body().GetComponentInChildren<WeaponSelection>(true)) weapons->SetWeapon();
}

void Player::OnEnable() {
    if (PersonHere(gameObject())) sc::Registry<LocalPlayer>::Of(scene()).Add(*this);
}
void Player::OnDisable() {
    sc::Registry<LocalPlayer>::Of(scene()).Remove(*this);
}

void Player::SeatChanged() {
    const bool person = PersonHere(gameObject());
    auto& locals = sc::Registry<LocalPlayer>::Of(scene());
    locals.Remove(*this);
    if (person && gameObject().activeInHierarchy() && enabled()) locals.Add(*this);
    // The HUD shows the person's health and effects; a bot's body plays them to nobody.
    hpText = nullptr;
    canvasAnims = nullptr;
    if (person) {
        if (sc::GameObject* o = scene().FindWithTag(tags::CanvasHp)) hpText = o->GetComponent<sc::Text>();
        if (sc::GameObject* o = scene().FindWithTag(tags::CanvasAnim)) canvasAnims = o->GetComponent<sc::Animator>();
    }
    // The screen and the ears are the person's: a bot's camera neither draws nor is the
    // one name tags turn to.
    if (sc::Camera* c = cam.get()) {
        c->SetEnabled(person);
        c->gameObject().SetTag(person ? tags::MainCamera : "Untagged");
        if (auto* ears = c->GetComponent<sc::AudioListener>()) ears->SetEnabled(person);
    }
}

void Player::OnDestroy() {
    // The mission controller's reference to this player reads null from now on by itself.
    // The detached hook parts no longer go with the body.
    for (sc::GameObject* part : {springObject.get(), HookTemplate.get()}) {
        // Parts still under the body are destroyed along with it, for instance when Start never
        // ran to detach them, so those are skipped.
        if (part && !part->transform().IsChildOf(body().transform()))
            scene().Destroy(*part);
    }
}

// ---- the frame ----

void Player::Update() {
    if (!rb || !rbfps) return;
    UpdateSounds();
    ThirdPersonPose();
    const sc::Input& in = InputOf(*this);
    input = {in.GetAxisRaw("Horizontal"), in.GetAxisRaw("Vertical")};
    HealthAndDowned();
    Gravity();
    KinematicRule();
    CapsuleHeight();
    SpeedRule();
    LampGlare();
    Vault();
    Lean();
    HookAndRope();
    HookRetraction();
    Knife();
    ReviveTeamMate();
    GadgetKeys();
    UpdateDrag();
}

// The factor 60 cancels the frame time at 60 frames per second: with a 1/60 s frame and a
// gravityForce of 10 the extra pull is 10. It works in the air only, going by the ground flag of
// the body controller.
void Player::Gravity() {
    // On top of the world's own gravity.
    if (!Grounded())
        rb->AddForce({0, -60.0f * runtime().time().deltaTime() * gravityForce, 0}, sc::ForceMode::Force);
}

void Player::KinematicRule() {
    rb->isKinematic = false;
    if (!rbfps->canrotate) rb->isKinematic = true;
    const GadgetState* gadgets = gadgets_.get();
    if (Vaulting || (gadgets && gadgets->DroneViewOpen())) rb->isKinematic = true;
}

void Player::CapsuleHeight() {
    if (!cc) return;
    // Shrinking is immediate but growing is gradual: with a 0.02 s frame the capsule gains 0.1 m
    // per frame. The clamp stops it at exactly kFullHeight, which Vault compares against.
    float h = sc::Mathf::Clamp(cc->height + kRegrowRate * runtime().time().deltaTime(), 0.0f, kFullHeight);
    // Applied after the growth, so any of these states wins over it. Hanging on the rope with
    // something reported above keeps the full height.
    if (Vaulting || (OnRappel && !Reports(Wall_Above)) || IsCrouch) h = kShortHeight;
    cc->height = h;
}

void Player::SpeedRule() {
    // Each line overrides the ones before it.
    currentSpeed = default_speed;
    const GadgetState* gadgets = gadgets_.get();
    if (gadgets && gadgets->SpeedBoostOn()) currentSpeed = default_speed * BoostSpeedFactor;
    if (GunEnabledAndAiming()) currentSpeed = default_speed / AimingSpeedDivisor;
    if (Slowed) currentSpeed = default_speed * SlowedSpeedFactor;
    if (Downed) currentSpeed = default_speed / DownedSpeedDivisor;
}

void Player::Vault() {
    const bool gunDrawn = currentGun && currentGun->activeSelf();
    // Off the rope the player must have nothing ahead and be standing at full height, so a
    // crouched or still rising capsule cannot vault.
    const bool clearAhead = !Reports(forward_obs) && cc && cc->height >= kFullHeight;
    // On the rope the height does not count; a clear sensor above is enough.
    const bool clearAboveRope = !Reports(rappel_up_detect) && OnRappel;
    // The gun must be out, so a vault cannot begin while it is holstered. The !Vaulting test keeps
    // a held stick from restarting the move and moving its start point.
    if (Reports(vault_obs) && (clearAhead || clearAboveRope) && input.y > 0.5f && !Vaulting && gunDrawn &&
        vaultposref) {
        PlaySound("woosh");
        if (LeanCamera) LeanCamera->Play("Vault");
        Vaulting = true;
        // Start and landing points are taken once, so the path stays fixed even if vaultposref
        // moves along with the body.
        currentposref = vaultposref->transform().position();
        playerpos = body().transform().position();
        t_vault = 0;
        // The presentation's vault announcement, once it offers one.
        if (PlayerGFX* gfx = playerGFX.get()) gfx->Vault();
    }
    if (Vaulting) {
        // A vault time that is not positive (set by a script) completes the vault at once
        // instead of never ending.
        t_vault += vault_time > 0 ? runtime().time().deltaTime() / vault_time : 2.0f;
        // t_vault is the fraction of the path covered: with a vault_time of 0.5, a 0.02 s frame
        // adds 0.04. The clamp makes a last step to, say, 1.03 land on the target instead of past
        // it.
        body().transform().SetPosition(playerpos + (currentposref - playerpos) * sc::Mathf::Clamp01(t_vault));
    }
    // Tested after the move, so the body has reached the landing point before the vault is
    // declared over and KinematicRule can release it.
    if (t_vault > 1) {
        t_vault = 0;
        Vaulting = false;
    }
}

void Player::Lean() {
    const sc::Input& in = InputOf(*this);
    if (in.GetKeyDown(sc::KeyCode::E)) {
        lean_left = false;
        lean_right = !lean_right;
        ShakeCamera(0.2f, 1, 0, 0.3f);
    }
    if (in.GetKeyDown(sc::KeyCode::Q)) {
        lean_right = false;
        lean_left = !lean_left;
        ShakeCamera(0.2f, 1, 0, 0.3f);
    }
    const float target = lean_left ? -1.0f : (lean_right ? 1.0f : 0.0f);
    const float dt = runtime().time().deltaTime();
    if (LeanCamera) LeanCamera->SetFloat("Lean", target, 0.2f, dt);
    if (LeanWeapon) LeanWeapon->SetFloat("Lean", target, 0.1f, dt);
}

void Player::UpdateDrag() {
    if (!rb) return;
    const bool grounded = Grounded();
    const float dt = runtime().time().deltaTime();

    float drag = grounded ? dragGround : dragAir;
    if (OnRappel) drag = Reports(Rappel_ForwardDetect) ? 2.0f : 0.2f;
    rb->drag = drag;

    lastGrounded_timer -= dt;
    if (grounded && lastGrounded_timer < 0) {
        lastGroundedPos = body().transform().position();
        lastGrounded_timer = 2;
    }

    // Fall damage counts air time, not height: FallDamagePerSecond for every second in the
    // air once it is beyond FallDamageAfter.
    fallDamageTimer += dt;
    if (grounded && fallDamageTimer > FallDamageAfter) TakeDamage(static_cast<int>(fallDamageTimer * FallDamagePerSecond));
    if (grounded || IsRappelling || Vaulting) fallDamageTimer = 0;
}

void Player::UpdateSounds() {
    // A downed player makes no steps, and the timer simply holds its value until the revive.
    if (Downed || !rb) return;
    const bool aiming = GunAiming();
    // Grounded as the body controller left it in the previous frame.
    if (rb->velocity().magnitude() > 0.5f && (Grounded() || RappelWalking)) {
        // Counts down while moving and plays a step when it falls below zero; the last line then
        // arms the next interval, 0.5 s or 1 s while aiming. Standing still keeps it full, so the
        // first step sounds one whole interval after setting off.
        stepTimer -= runtime().time().deltaTime();
        if (stepTimer >= 0) return;
        if (footstepAudio) footstepAudio->PlaySound();
    }
    stepTimer = aiming ? 1.0f : 0.5f;
}

// ---- health and the downed state ----

void Player::TakeDamage(int Damage) {
    // Once the mission's outcome is shown nothing harms the squad: a bullet in flight, a
    // blast or a trap that lands on the finish screen.
    if (const MissionAccess* m = mission_.get(); m && m->MissionOver()) return;
    HudPlay("RedVignette", 2);
    health -= Damage;
    // Every hit stops the body dead, a hit of nothing included.
    if (sc::Rigidbody* b = rb.get()) b->SetVelocity({});
    // After the subtraction: a hit that downs the player leaves the view without a draw.
    ForceGetOutDrone();
    if (health <= 0) health = 0;
}

void Player::HealthAndDowned() {
    if (sc::Text* t = hpText.get()) t->text = std::to_string(health);
    if (health >= 1 || Downed) return;
    Downed = true;
    // Holster timers, the hook launch, adrenaline starts and stops, a flash end: none of
    // them may run on a downed player.
    CancelAllScheduledCalls();
    // The gadgets' own scheduled steps too; what those would have finished (an effect's
    // end, a thermal switch, a detonation) is settled now.
    if (GadgetState* gadgets = gadgets_.get()) gadgets->PlayerDowned();
    // A device view, a charge placement or the hook's throw froze the look and held the
    // body; only their draw, cancelled above or refused while down, would free it. The
    // downed player crawls and looks around.
    ForceGetOutDrone();
    if (rbfps) rbfps->canrotate = true;
    // A downed player revives no one, however far its revive had come.
    Reviving = false;
    reviveTimer = 0;
    // A downed player lets go of the rope; a launch cancelled above would otherwise leave
    // the hook fired for good, and no hook or device view would be possible after a revive.
    if (IsRappelling) StopHook();
    HolsterNoTimer();
    IsAction = true;
    Hide(Gadgets);
    StopFlash();
    HudPlay("DeathVignette", 3);
    if (LeanCamera) LeanCamera->Play("Die");
    body().SetTag(tags::DownedPlayer);
    // The presentation first: on the host the body is marked down before the count.
    if (PlayerGFX* gfx = playerGFX.get()) gfx->DownedGFX();
    if (sc::NetView* view = pv.get()) Send<msg::DownedRPC>(*view);
}

void Player::DownedRPC() {
    // On every peer, the owner's included; this peer's controller passes it to the host.
    // Runs on copies whose controller object is off, so the controller is looked up here.
    if (MissionAccess* mission = scene().FindObjectOfType<MissionAccess>()) mission->GotDowned();
}

void Player::Revive() {
    // Both health and Downed must change here: with health left at zero, the next HealthAndDowned
    // would put the player down again.
    health = 30;
    Downed = false;
    // Works only because Downed has just been cleared; called a line earlier, it would return
    // without drawing the gun.
    UnHolster();
    IsAction = false;
    Hide(Gadgets);
    if (sc::Animator* hud = canvasAnims.get()) hud->CrossFadeInFixedTime("DeathVignetteIdle", 0.5f, 3);
    if (LeanCamera) LeanCamera->CrossFadeInFixedTime("Lean", 0.5f, 0);
    body().SetTag(tags::Player);
    if (PlayerGFX* gfx = playerGFX.get()) gfx->ReviveGFX();
}

void Player::ReviveTeamMate() {
    const bool inReach = Reports(detectRevive);
    // IsAction keeps a revive from starting during another gadget action, and !Reviving keeps it
    // from restarting each frame while in reach.
    if (inReach && !IsAction && Revives >= 1 && !Reviving) {
        HolsterNoTimer_Instant();
        Reviving = true;
        if (GadgetsAnim) GadgetsAnim->Play("Revive");
        IsAction = true;
        // The gun comes back 3 s later however the revive ends, unless it is aborted.
        CancelScheduledCall("UnHolster");
        ScheduleCall("UnHolster", 3.0f);
    }
    if (Reviving) {
        reviveTimer += runtime().time().deltaTime();
        // Losing contact aborts the revive: progress is dropped, no charge is spent and the gun
        // returns at once.
        if (!inReach) {
            reviveTimer = 0;
            Reviving = false;
            UnHolster();
        }
    }
    // Needs more than 2 s of unbroken contact. The gun returns at 3 s, and until then IsAction
    // stays set, so a second revive cannot begin straight away.
    if (reviveTimer > 2 && inReach && Reviving) {
        reviveTimer = 0;
        Reviving = false;
        // Charged on completion, not at the start.
        Revives -= 1;
        sc::Transform& t = body().transform();
        // One unit in front of the body, since forward has length 1.
        const sc::Vec3 at = t.position() + t.forward();
        // In a room the object is spawned through the network client; otherwise, with no client or
        // no room, it is created in the local scene alone.
        auto* net = runtime().GetService<sc::NetClient>();
        if (net && net->InRoom())
            net->NetSpawn(spawn::ReviveCollider, at, sc::Quat::identity());
        else
            scene().Instantiate(std::string(spawn::ReviveCollider), at, sc::Quat::identity());
    }
}

void Player::DieOutOfBounds() {
    // Goes through TakeDamage so that the body is stopped and a device view is closed as for any
    // hit. Any health up to 500 ends at zero, and the next Update enters the downed state at the
    // new place.
    TakeDamage(500);
    // Where team-mates can reach it: the last place it stood, sampled at most 2 s ago.
    if (sc::Rigidbody* b = rb.get())
        b->Teleport(lastGroundedPos, body().transform().rotation());
    else
        body().transform().SetPosition(lastGroundedPos);
}

void Player::GetFlashed(float time) {
    // The sensor decides whether the flash counts for this player; the other method skips that
    // test.
    if (Reports(flash_detect)) GetFlashedUnconditionally(time);
}

// Switches the HUD flag on and leaves it to StopFlash to clear it. A 2 s flash followed 1 s later
// by another 2 s flash is cleared at 2 s, by the first one's call.
void Player::GetFlashedUnconditionally(float time) {
    HudPlay("Flashed", 0);
    if (sc::Animator* hud = canvasAnims.get()) hud->SetBool("Flashed", true);
    // Each flash ends on its own schedule; a later one does not extend an earlier one.
    ScheduleCall("StopFlash", time);
}

sc::Vec3 Player::FlashPoint() const { return transform().position(); }

void Player::StopFlash() {
    if (sc::Animator* hud = canvasAnims.get()) hud->SetBool("Flashed", false);
}

void Player::Hitmarker() { HudPlay("Hitmarker", 1); }

void Player::LampGlare() {
    sc::Animator* hud = canvasAnims.get();
    // Cleared on each frame and set again only if every test below passes, so the glare ends by
    // itself when the lamp leaves the sensor or is covered.
    if (hud) hud->SetBool("FlashHalf", false);
    const DetectObstruction* lamps = flash_lamp_detect.get();
    if (!hud || !lamps || !lamps->Obstruction || lamps->Object.empty()) return;
    // Just the first object the sensor holds is considered, even when several are in range.
    sc::GameObject* lamp = lamps->First();
    const sc::Camera* camera = cam.get();
    if (!lamp || !camera) return;
    auto& world = scene().system<sc::PhysicsWorld>();
    // Something on the WallsFloors layers between camera and lamp blocks the glare.
    if (!world.Linecast(camera->transform().position(), lamp->transform().position(), WallsFloors))
        hud->SetBool("FlashHalf", true);
}

// ---- holster and draw ----

void Player::BeginHolster(bool showGadgets) {
    IsAction = true;
    lean_left = false;
    lean_right = false;
    // The gun stops aiming and reloading now; its object is hidden when Holster runs.
    if (sc::Component* gun = currentGunScript.component())
        if (auto* holster = gun->GetComponent<GunHolster>()) holster->Holster();
    // Down, the hands stay empty: no draw would hide the rig again before a revive (a
    // shield closing or a battery running out on a downed player).
    if (showGadgets && !Downed)
        if (sc::GameObject* g = Gadgets.get()) g->SetActive(true);
}

void Player::HolsterWeapon(float timetounholster) {
    BeginHolster(true);
    // The latest timer wins.
    CancelScheduledCall("Holster");
    // Queued by name, unlike in HolsterNoTimer_Instant, which hides the gun within the call.
    ScheduleCall("Holster", 0);
    CancelScheduledCall("UnHolster");
    ScheduleCall("UnHolster", timetounholster);
}

// As HolsterWeapon, but the gadget object is left in whatever state it is in.
void Player::HolsterWeaponNoGadget(float timetounholster) {
    BeginHolster(false);
    CancelScheduledCall("Holster");
    ScheduleCall("Holster", 0);
    CancelScheduledCall("UnHolster");
    ScheduleCall("UnHolster", timetounholster);
}

// Schedules no return of the gun, so the caller has to arrange it; after going down, Revive does.
// An UnHolster already pending is not cancelled here either, which is why HealthAndDowned cancels
// all calls first.
void Player::HolsterNoTimer() {
    BeginHolster(true);
    CancelScheduledCall("Holster");
    ScheduleCall("Holster", 0.3f);
}

// Also without a return of the gun; ReviveTeamMate schedules its own right after it.
void Player::HolsterNoTimer_Instant() {
    BeginHolster(true);
    Holster();
}

void Player::Holster() { Hide(currentGun); }

void Player::UnHolster() {
    // A call that arrives while the player is down must not arm it; Revive clears Downed first for
    // this reason.
    if (Downed) return;
    IsAction = false;
    // Besides freeing the look, this lets KinematicRule release the body on its next pass.
    if (rbfps) rbfps->canrotate = true;
    Hide(Gadgets);
    if (sc::GameObject* gun = currentGun.get()) gun->SetActive(true);
    Hide(KnifeGO);
    // Hides all the gadget models, since it is not known here which action showed one.
    for (const auto& g : GadgetsInAnimation) Hide(g);
}

void Player::HudPlay(const char* state, int layer) {
    if (sc::Animator* hud = canvasAnims.get()) hud->Play(state, layer);
}

// ---- queries and helpers ----

bool Player::GunAiming() const {
    const AimState* gun = currentGunScript.get();
    return gun && gun->IsAiming();
}

// Stricter than GunAiming: a disabled gun component does not slow the player, though its aim state
// still counts for the step interval and the look sensitivity.
bool Player::GunEnabledAndAiming() const {
    const sc::Component* gun = currentGunScript.component();
    return gun && gun->enabled() && GunAiming();
}

// The flag as the body controller last computed it; without a controller the player counts as
// airborne.
bool Player::Grounded() const { return rbfps && rbfps->m_IsGrounded; }

// The object to move, tag and measure. Before Start has found the Rigidbody, or when there is
// none, it falls back to this component's own object, so a reference can be returned in each case.
sc::GameObject& Player::body() const {
    if (sc::Rigidbody* r = rb.get()) return r->gameObject();
    return gameObject();
}

void Player::PlaceBody(sc::Vec3 position, sc::Quat rotation) {
    sc::Transform& t = body().transform();
    // A placement is a jump: it pushes nothing it lands on and starts the body at rest,
    // and it ends a vault in progress, which would otherwise carry the body on from its
    // old start point to its old landing point.
    Vaulting = false;
    // Reset along with Vaulting, so the next vault starts from the beginning of its path.
    t_vault = 0;
    if (sc::Rigidbody* b = rb.get())
        b->Teleport(position, rotation);
    else
        t.SetPositionAndRotation(position, rotation);
    // Must come after the move: the look keeps its own target rotations, and without taking over
    // the new ones the next LookRotation would turn the body back to its old heading.
    if (rbfps && rbfps->cam) rbfps->mouseLook.LookRotationOverride(t, *rbfps->cam);
}

void Player::ShakeCamera(float magnitude, float roughness, float fadeIn, float fadeOut) {
    if (camshake) camshake->ShakeOnce(magnitude, roughness, fadeIn, fadeOut);
}

void Player::PlaySound(const std::string& name) {
    if (audioManager) audioManager->Play(name);
}

}  // namespace game

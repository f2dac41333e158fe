/*
 * Shows a player's body on each peer: the third-person model, its animations, shots, gun, rope
 * line and name. The owner's side calls a plain method, which sends a message over the body's
 * NetView, and the matching handler then changes the animator, flags or objects of the copy it
 * runs on. Firing travels as a start and a stop only; each copy times its own shots from IsShoot
 * and fireRate, so no shot plays before a fire rate has been announced. The continuous pose goes
 * apart from the messages, through CaptureSync and ApplySync. Mine() asks about ownership, which
 * covers bots on the host, while PersonHere() decides what is hidden from the person looking out
 * of the body.
 */
#include "player/PlayerGFX.h"

#include <algorithm>
#include <cmath>

#include "common/BotBody.h"
#include "common/Send.h"
#include "common/Tags.h"
#include "frontend/StoredKeys.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "player/GadgetActions.h"
#include "player/Player.h"

namespace game {

// The method names given here are the strings ScheduleCall uses: "SetName", "WeaponSwitch",
// "LayerBack" and "FinishReload" are all called that way in this class. Renaming one means
// changing the string at its call as well, which the compiler will not point out.
void PlayerGFX::Reflect(sc::TypeBuilder<PlayerGFX>& t) {
    using G = PlayerGFX;
    t.field("SmokeMuzzle", &G::SmokeMuzzle)
        .field("IsShoot", &G::IsShoot)
        // 0: no gun announced yet.
        .field("fireRate", &G::fireRate, sc::Range{0, 60})
        .field("fire_timer", &G::fire_timer).unranged("a countdown that keeps running below zero while idle")
        .field("GunSoundObj", &G::GunSoundObj)
        .field("Downed", &G::Downed)
        .field("Reloading", &G::Reloading)
        .field("endpos", &G::endpos).unranged("a hook point anywhere in a map")
        .method("SetName", &G::SetName)
        .method("Shoot", &G::Shoot)
        .method("DownedGFX", &G::DownedGFX)
        .method("ReviveGFX", &G::ReviveGFX)
        .method("Vault", &G::Vault)
        .method("LayerBack", &G::LayerBack)
        .method("Reload", &G::Reload)
        .method("FinishReload", &G::FinishReload)
        .method("WeaponSwitch", &G::WeaponSwitch)
        .method("GFXDisable", &G::GFXDisable)
        .method("InvincibleOn", &G::InvincibleOn)
        .method("InvincibleOff", &G::InvincibleOff)
        .method("ThrowAnimationGFX", &G::ThrowAnimationGFX)
        .method("KnifeAnimationGFX", &G::KnifeAnimationGFX)
        .method("Place", &G::Place)
        .method("Detonate", &G::Detonate)
        .method("OpenShield", &G::OpenShield)
        .method("RiotShieldOpen", &G::RiotShieldOpen)
        .method("RiotShieldClose", &G::RiotShieldClose)
        .method("GFXON", &G::GFXON)
        .method("GFXOFF", &G::GFXOFF)
        .method("ShootGrapple", &G::ShootGrapple)
        .method("HookEnd", &G::HookEnd);
    // Everything the body shows of its player is the owner's word alone.
    constexpr auto owner = sc::RpcSender::Owner;
    // Each entry binds a message type to its handler and to the role whose sending is accepted.
    // The parameters of the handler have to match what the Send call passes, as with the rate and
    // sound name of SetFireRateRPC.
    Handle<msg::DownedRPC>(t, &G::DownedRPC, owner);
    Handle<msg::ReviveRPC>(t, &G::ReviveRPC, owner);
    Handle<msg::VaultRPC>(t, &G::VaultRPC, owner);
    Handle<msg::SetFireRateRPC>(t, &G::SetFireRateRPC, owner);
    Handle<msg::ReloadRPC>(t, &G::ReloadRPC, owner);
    Handle<msg::WeaponSwitchRPC>(t, &G::WeaponSwitchRPC, owner);
    Handle<msg::IsShootTrue>(t, &G::IsShootTrue, owner);
    Handle<msg::IsShootFalse>(t, &G::IsShootFalse, owner);
    Handle<msg::ShootGrappleRPC>(t, &G::ShootGrappleRPC, owner);
    Handle<msg::HookStartRPC>(t, &G::HookStartRPC, owner);
    Handle<msg::HookEndRPC>(t, &G::HookEndRPC, owner);
    Handle<msg::KnifeAnimationGFXRP>(t, &G::KnifeAnimationGFXRP, owner);
    Handle<msg::ThrowAnimationGFXRP>(t, &G::ThrowAnimationGFXRP, owner);
    Handle<msg::PlaceRPC>(t, &G::PlaceRPC, owner);
    Handle<msg::DetonateRPC>(t, &G::DetonateRPC, owner);
    Handle<msg::OpenShieldRPC>(t, &G::OpenShieldRPC, owner);
    Handle<msg::RiotShieldOpenRPC>(t, &G::RiotShieldOpenRPC, owner);
    Handle<msg::RiotShieldCloseRPC>(t, &G::RiotShieldCloseRPC, owner);
    Handle<msg::PhoneOpenRPC>(t, &G::PhoneOpenRPC, owner);
    Handle<msg::PhoneCloseRPC>(t, &G::PhoneCloseRPC, owner);
    Handle<msg::GFXOff>(t, &G::GFXOffRPC, owner);
    // The guards' bullets are the host's.
    Handle<msg::RiotShieldHitRPC>(t, &G::RiotShieldHitRPC, sc::RpcSender::Host);
}

// ---- creation ----

void PlayerGFX::Start() {
    // Fetched first because Mine() reads it, and the rest of the creation branches on Mine().
    tarnelview = GetComponent<sc::NetView>();
    // The device's nickname is the person's; a bot's body is named by its brain.
    if (PersonHere(gameObject())) Naming(Get(runtime().prefs(), keys::Name));
    else ScheduleCall("SetName", 1.0f);
    // The controller runs wherever the body is owned, a bot's on the host included.
    if (Controller) Controller->SetActive(Mine());
    // The delayed switch makes the owner announce its gun half a second after creation, so that
    // the copies show the right model without waiting for a first change of weapon.
    if (Mine()) {
        ScheduleCall("WeaponSwitch", 0.5f);
        // Guards' shots at an owned body are settled by its owner: no hit volume for others.
        if (cc) cc->SetEnabled(false);
    } else {
        if (cc) cc->SetEnabled(true);
    }
    // Both branches above settle ownership; visibility is a separate question, since a bot's body
    // on the host is owned there and still has to be seen.
    ShowFaces();
    if (lineRend) lineRend->SetEnabled(false);
}

void PlayerGFX::ShowFaces() {
    // The person here looks out of the body; everyone else, bots' bodies on the host
    // included, sees its model and name.
    const bool person = PersonHere(gameObject());
    if (nametag) nametag->SetActive(!person);
    if (GFXMesh) GFXMesh->SetActive(!person);
    ShowOtherGFX(!person);
}

// Sets the nickname of this device's network client, then refreshes the label a second later,
// because SetName reads the name back through the view and not from the argument.
void PlayerGFX::Naming(const std::string& name) {
    if (auto* net = runtime().GetService<sc::NetClient>()) net->SetNickName(name);
    ScheduleCall("SetName", 1.0f);
}

// A bot's name wins over the nickname, as the owner of a bot's body is the host and its nickname
// would label the bot with the host's name. An empty nickname, or a body without a view, reads
// "Guest".
void PlayerGFX::SetName() {
    if (!Name) return;
    if (!botName.empty()) {
        Name->text = botName;
        return;
    }
    const std::string nick = tarnelview ? tarnelview->OwnerNickName() : std::string();
    Name->text = nick.empty() ? "Guest" : nick;
}

// A body without a network view counts as owned, so it still gets its controller and its delayed
// calls when there is no network identity.
bool PlayerGFX::Mine() const { return !tarnelview || tarnelview->IsMine(); }

// ---- the frame ----

GunFiring* PlayerGFX::Gun() {
    // The component lookup is repeated only when the drawn object differs from the remembered one;
    // Update asks every frame on an owned body. With no player or no drawn gun the result is null,
    // which Update takes as not firing.
    const Player* p = player.get();
    sc::GameObject* drawn = p ? p->currentGun.get() : nullptr;
    if (drawn != gunObject_.get()) {
        gunObject_ = drawn;
        gun_ = drawn ? drawn->GetComponent<GunFiring>() : nullptr;
    }
    return gun_.get();
}

void PlayerGFX::Update() {
    // Only a change is sent: holding the trigger for two seconds costs one IsShootTrue and one
    // IsShootFalse, however many shots fall between. IsShoot is set before sending, so the next
    // frame sees no change and does not send again.
    if (Mine() && tarnelview) {
        const GunFiring* gun = Gun();
        const bool firing = gun && gun->IsFiring();
        if (IsShoot && !firing) {
            IsShoot = false;
            Send<msg::IsShootFalse>(*tarnelview);
        } else if (!IsShoot && firing) {
            IsShoot = true;
            Send<msg::IsShootTrue>(*tarnelview);
        }
    }
    // The timer runs on while idle, so after a pause it is below zero and the first shot falls in
    // the frame IsShoot is seen.
    fire_timer -= runtime().time().deltaTime();
    // Without an announced gun there is no rate to fire at.
    if (fire_timer < 0 && IsShoot && !Downed && !Reloading && fireRate > 0) {
        // The timer is set to the full interval and the overshoot is dropped, so shots land on
        // frames. With a rate of 0.1 s and frames of 0.04 s it goes 0.06, 0.02, -0.02 and fires on
        // the third frame, every 0.12 s. At most one shot falls in a frame.
        fire_timer = fireRate;
        Shoot();
    }
}

void PlayerGFX::Shoot() {
    // The person here hears and sees its own gun first-person; every other body's shots,
    // a bot's on the host included, play third-person.
    if (!PersonHere(gameObject())) {
        const sc::Templates& templates = runtime().templates();
        if (MuzzlePos && templates.Has(SmokeMuzzle))
            scene().Instantiate(SmokeMuzzle, MuzzlePos->transform().position(), sc::Quat::identity());
        // A sound name that matches no template is logged once per announced gun, since this runs
        // for each shot; SetFireRateRPC clears the flag. An empty name stays silent without a
        // warning.
        if (templates.Has(GunSoundObj)) {
            scene().Instantiate(GunSoundObj, transform().position(), sc::Quat::identity());
        } else if (!GunSoundObj.empty() && !silentWarned_) {
            silentWarned_ = true;
            runtime().log().Warning("PlayerGFX on \"" + gameObject().path() + "\": no template \"" + GunSoundObj +
                                    "\" for the announced gun sound; this body's third-person shots are silent");
        }
    }
    // Outside the test above, so the model plays its shot on the person's own body too.
    PlayState("Shoot");
}

// Both ends are set again after the frame's movement, so the near end follows the body while the
// far end stays at the hook point. Without a start object the line begins at the body's position.
void PlayerGFX::LateUpdate() {
    if (!lineRend || !lineRend->enabled()) return;
    lineRend->SetPosition(0, startpos ? startpos->transform().position() : transform().position());
    lineRend->SetPosition(1, endpos);
}

// ---- the owner's announcements ----

void PlayerGFX::DownedGFX() { if (tarnelview) Send<msg::DownedRPC>(*tarnelview); }
void PlayerGFX::ReviveGFX() { if (tarnelview) Send<msg::ReviveRPC>(*tarnelview); }
void PlayerGFX::Vault() { if (tarnelview) Send<msg::VaultRPC>(*tarnelview); }
void PlayerGFX::Reload() { if (tarnelview) Send<msg::ReloadRPC>(*tarnelview); }
void PlayerGFX::GFXDisable() { if (tarnelview) Send<msg::GFXOff>(*tarnelview); }
void PlayerGFX::InvincibleOn() { if (tarnelview) Send<msg::InvincibleOnRPC>(*tarnelview); }
void PlayerGFX::InvincibleOff() { if (tarnelview) Send<msg::InvincibleOffRPC>(*tarnelview); }
void PlayerGFX::ThrowAnimationGFX() { if (tarnelview) Send<msg::ThrowAnimationGFXRP>(*tarnelview); }
void PlayerGFX::KnifeAnimationGFX() { if (tarnelview) Send<msg::KnifeAnimationGFXRP>(*tarnelview); }
void PlayerGFX::Place() { if (tarnelview) Send<msg::PlaceRPC>(*tarnelview); }
void PlayerGFX::Detonate() { if (tarnelview) Send<msg::DetonateRPC>(*tarnelview); }
void PlayerGFX::OpenShield() { if (tarnelview) Send<msg::OpenShieldRPC>(*tarnelview); }
void PlayerGFX::RiotShieldOpen() { if (tarnelview) Send<msg::RiotShieldOpenRPC>(*tarnelview); }
void PlayerGFX::RiotShieldClose() { if (tarnelview) Send<msg::RiotShieldCloseRPC>(*tarnelview); }
void PlayerGFX::ShootGrapple() { if (tarnelview) Send<msg::ShootGrappleRPC>(*tarnelview); }
void PlayerGFX::HookStart(sc::Vec3 hitPoint) { if (tarnelview) Send<msg::HookStartRPC>(*tarnelview, hitPoint); }
void PlayerGFX::HookEnd() { if (tarnelview) Send<msg::HookEndRPC>(*tarnelview); }

// Unlike the announcements above, which do nothing without a view, a hit is then handled directly,
// so the shield still counts it. With a view the message is accepted from the host only.
void PlayerGFX::ShieldHit() {
    if (tarnelview) Send<msg::RiotShieldHitRPC>(*tarnelview);
    else RiotShieldHitRPC();
}

void PlayerGFX::SetGunVariables(float FireRate, const std::string& gunsound) {
    if (tarnelview) Send<msg::SetFireRateRPC>(*tarnelview, FireRate, gunsound);
}

// The index comes from the stored preference and not from the gun in hand, so the preference has
// to be written before this is called.
void PlayerGFX::WeaponSwitch() {
    if (tarnelview) Send<msg::WeaponSwitchRPC>(*tarnelview, Get(runtime().prefs(), keys::CurrentGun));
}

void PlayerGFX::GFXON() {
    // The device's camera sees the owner's own body, holding the phone.
    if (GFXMesh) GFXMesh->SetActive(true);
    ShowOtherGFX(true);
    if (tarnelview) Send<msg::PhoneOpenRPC>(*tarnelview);
}

// Goes back through ShowFaces instead of switching the model off, so that a body not played by the
// person here stays visible.
void PlayerGFX::GFXOFF() {
    ShowFaces();
    if (tarnelview) Send<msg::PhoneCloseRPC>(*tarnelview);
}

// ---- handlers ----

void PlayerGFX::DownedRPC() {
    // Stops the shot stream at once; the Downed flag then keeps Update from firing even if IsShoot
    // is set again.
    IsShoot = false;
    if (GFXAnim) {
        GFXAnim->Play("Downed", 0);
        GFXAnim->Play("Downed", 1);
        // Layers 1 and 2 are faded out so that nothing blends over the downed pose on layer 0.
        // ReviveRPC gives both their weight back.
        GFXAnim->SetLayerWeight(1, 0);
        GFXAnim->SetLayerWeight(2, 0);
    }
    // The tag changes together with the flag, so a search by tag tells downed bodies from standing
    // ones; ReviveRPC must undo both.
    gameObject().SetTag(tags::DownedPlayer);
    Downed = true;
}

void PlayerGFX::ReviveRPC() {
    if (GFXAnim) {
        GFXAnim->CrossFadeInFixedTime("Idle", 0.5f, 0);
        GFXAnim->CrossFadeInFixedTime("Movement", 0.5f, 1);
        GFXAnim->SetLayerWeight(1, 1);
        GFXAnim->SetLayerWeight(2, 1);
    }
    gameObject().SetTag(tags::Player);
    Downed = false;
}

void PlayerGFX::VaultRPC() {
    if (GFXAnim) {
        GFXAnim->Play("Vault");
        // Layer 1 would otherwise blend its own pose over the vault. LayerBack, called by name one
        // second later, restores the weight.
        GFXAnim->SetLayerWeight(1, 0);
    }
    ScheduleCall("LayerBack", 1.0f);
}

void PlayerGFX::LayerBack() {
    if (!GFXAnim) return;
    GFXAnim->SetLayerWeight(1, 1);
    GFXAnim->SetLayerWeight(2, 1);
}

void PlayerGFX::SetFireRateRPC(float FireRate, const std::string& gunsound) {
    // The finite test is needed beside the comparison, because NaN <= 0 is false and would pass. A
    // refused message changes nothing: the old rate and the old sound both stay.
    if (!std::isfinite(FireRate) || FireRate <= 0) {
        runtime().log().Warning("PlayerGFX on \"" + gameObject().path() + "\": fire rate " + std::to_string(FireRate) +
                                " refused (must be a positive number of seconds); the shot stream keeps " +
                                std::to_string(fireRate));
        return;
    }
    fireRate = FireRate;
    GunSoundObj = "Sounds/" + gunsound;
    silentWarned_ = false;
}

// IsShoot alone would not hold the shots back, as an owner whose gun still reports firing sets it
// again in Update; Reloading does that for the length of the reload.
void PlayerGFX::ReloadRPC() {
    Reloading = true;
    IsShoot = false;
    PlayState("Reload");
    ScheduleCall("FinishReload", 1.0f);
}

void PlayerGFX::WeaponSwitchRPC(int index) {
    // The index arrives from another peer, whose stored gun may not exist in this list. With three
    // models 0 to 2 pass, while -1 and 3 are refused before the cast to size_t.
    if (index < 0 || index >= static_cast<int>(CurrentWeapon.size())) {
        runtime().log().Warning("PlayerGFX on \"" + gameObject().path() + "\": gun index " + std::to_string(index) +
                                " has no third-person model (" + std::to_string(CurrentWeapon.size()) +
                                " configured); the shown gun stays");
        return;
    }
    // All models are hidden before one is shown, so the shown gun need not be known and an object
    // listed twice still ends up visible. An empty slot leaves no gun showing.
    for (sc::GameObject* w : CurrentWeapon)
        if (w) w->SetActive(false);
    if (sc::GameObject* w = CurrentWeapon[static_cast<size_t>(index)]) w->SetActive(true);
}

void PlayerGFX::ShootGrappleRPC() { PlayState("ShootGrapple"); }

// The end point is kept here for LateUpdate, which places the line each frame while it is enabled.
// HookEndRPC only disables the line, so the old point remains until the next hook.
void PlayerGFX::HookStartRPC(sc::Vec3 point) {
    if (lineRend) lineRend->SetEnabled(true);
    endpos = point;
}

void PlayerGFX::HookEndRPC() { if (lineRend) lineRend->SetEnabled(false); }
void PlayerGFX::KnifeAnimationGFXRP() { PlayState("Knife"); }
void PlayerGFX::ThrowAnimationGFXRP() { PlayState("Throw"); }
void PlayerGFX::PlaceRPC() { PlayState("Place"); }
void PlayerGFX::DetonateRPC() { PlayState("Detonate"); }
void PlayerGFX::OpenShieldRPC() { PlayState("OpenShield"); }
void PlayerGFX::RiotShieldOpenRPC() { if (RiotShieldCollider) RiotShieldCollider->SetActive(true); }

void PlayerGFX::RiotShieldCloseRPC() {
    if (RiotShieldCollider) RiotShieldCollider->SetActive(false);
    PlayState("CloseShield");
}

void PlayerGFX::PhoneOpenRPC() { PlayState("PhoneOpen"); }
void PlayerGFX::PhoneCloseRPC() { PlayState("PhoneClosed"); }
// Deactivates the whole body object, not just its renderers, so its updates stop as well. GFXOFF,
// despite the name, is unrelated: it ends the phone view.
void PlayerGFX::GFXOffRPC() { gameObject().SetActive(false); }

void PlayerGFX::RiotShieldHitRPC() {
    // Every copy keeps its player's count; the owner's is the one its shield obeys.
    if (Player* p = player.get())
        if (auto* shield = p->GetComponent<RiotShieldCarry>()) shield->Hit();
}

// One place for the poses played on layer 0, with the animator test here so that the handlers need
// none.
void PlayerGFX::PlayState(const char* state) {
    if (GFXAnim) GFXAnim->Play(state, 0, 0.01f);
}

// Switches the renderers and leaves their objects active, so whatever else sits on those objects
// keeps running.
void PlayerGFX::ShowOtherGFX(bool on) {
    for (sc::Renderer* r : OtherGFX)
        if (r) r->SetEnabled(on);
}

// ---- the model's pose, owner to the other copies ----

PlayerPoseState PlayerGFX::CaptureSync() {
    PlayerPoseState s;
    if (!GFXAnim) return s;
    using S = PlayerPoseState;
    // A wild value (a body flung by a blast) is sent at its bound rather than not at all.
    auto bounded = [&](const char* name, float lo, float hi, float fallback) {
        const float v = GFXAnim->GetFloat(name);
        // Finiteness is tested first because std::clamp hands NaN straight back. A lean of 1.7 is
        // sent as 1, while NaN or infinity is sent as the fallback.
        return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
    };
    s.lean = bounded("lean", -1, 1, 0);
    s.moveX = bounded("moveX", -S::kMaxMove, S::kMaxMove, 0);
    s.moveY = bounded("moveY", -S::kMaxMove, S::kMaxMove, 0);
    // The fallback is 0.5 here, where the other values fall back to 0.
    s.chestLook = bounded("chestLook", S::kMinChest, S::kMaxChest, 0.5f);
    s.InAir = GFXAnim->GetBool("InAir");
    return s;
}

// Writes the same five parameters CaptureSync reads, under the same animator names; a new pose
// value has to be added to both and to PlayerPoseState. The unnamed flag is not used.
void PlayerGFX::ApplySync(const PlayerPoseState& s, bool) {
    if (!GFXAnim) return;
    GFXAnim->SetFloat("lean", s.lean);
    GFXAnim->SetFloat("moveX", s.moveX);
    GFXAnim->SetFloat("moveY", s.moveY);
    GFXAnim->SetFloat("chestLook", s.chestLook);
    GFXAnim->SetBool("InAir", s.InAir);
}

}  // namespace game

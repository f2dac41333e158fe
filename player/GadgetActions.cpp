// The throws, the adrenaline shots, the riot shield and thermal vision. The devices and the
// charges are in DeviceActions.cpp.
#include "common/BodyInput.h"
#include "common/BotBody.h"
#include "player/GadgetActions.h"

#include <cmath>
#include <vector>

#include "common/GadgetTable.h"
#include "common/Tags.h"
#include "frontend/ThermalVisionTargets.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/app/Templates.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"

namespace game {
namespace {

// An empty handle is passed over, so a held model or overlay that was not configured needs no test
// at the call sites.
void Show(const sc::Handle<sc::GameObject>& object, bool on) {
    if (sc::GameObject* o = object.get()) o->SetActive(on);
}

// Takes the result of a spawn as it comes: a null object, or one without a Rigidbody, gets no
// velocity.
void Launch(sc::GameObject* object, sc::Vec3 velocity) {
    if (auto* body = object ? object->GetComponent<sc::Rigidbody>() : nullptr) body->SetVelocity(velocity);
}

void ThrowAnimation(Player& p) {
    if (PlayerGFX* gfx = p.playerGFX.get()) gfx->ThrowAnimationGFX();
}

// A holster or a delay, seconds.
const sc::Range kDelay{0, 60};

// The comma fold handles the types one after another in the order given. The lookup goes by the
// reflected type name, and the void() arm is there because both arms of the conditional must have
// the same type, void.
template <class... T>
void RegisterNew(sc::ComponentTypes& types) {
    // Once per device, however often the player template is registered.
    ((types.Find(T::StaticType().name()) ? void() : types.Register<T>()), ...);
}

}  // namespace

// ---- what every action has ----

void BeltAction::Bind(const GadgetRecord& record) {
    // The record gives only the template and the speed. The key comes through SetKey and the stock
    // through SetAmount.
    spawn = record.spawn;
    speed = record.speed;
}

void BeltAction::Step(bool pressed, bool held) {
    // With no Player on the object the whole step is skipped, which is why Run can take the Player
    // by reference.
    if (Player* p = player()) Run(*p, pressed, held);
}

Player* BeltAction::player() const {
    // Looked up on first use and kept. While the handle is empty each call tries again, so an
    // action stepped before the Player was added still finds it later.
    if (!player_) player_ = GetComponent<Player>();
    return player_.get();
}

sc::GameObject* BeltAction::ThrowHeld(Player& p, const sc::Handle<sc::GameObject>& heldMesh) {
    // The model in the hand goes in the same call that throws the real object, so the two are not
    // shown side by side.
    Show(heldMesh, false);
    return p.ThrowGadget(spawn, speed);
}

// ---- throws ----

void GrenadeThrow::Run(Player& p, bool pressed, bool held) {
    // Cooked in the hand: the fuse runs from the press, and the grenade leaves no earlier
    // than grenadeCook after it, at once on release after that, by itself with
    // grenadeLastMoment left.
    if (holding) fuseLeft -= runtime().time().deltaTime();
    // This test comes after the countdown above, so the step of the press does not take its own
    // deltaTime off the fresh fuse. The stock is only checked here; it is spent when the grenade
    // is thrown.
    if (pressed && p.ReadyForGadget() && amount >= 1) {
        Show(heldModel, true);
        holding = true;
        fuseLeft = fuse;
        // No duration is given because the hold lasts as long as the key does. The throw below
        // calls HolsterWeapon with one.
        p.HolsterNoTimer();
        p.RigPlay("Flash_Hold");
    }
    // With fuse 3, cook 0.5 and lastMoment 0.3, a key let go after 0.2 s (2.8 left) still waits
    // until 2.5 is left. A key let go at 1.2 left throws at once, and one never let go throws at
    // 0.3 left.
    if (holding && fuseLeft <= fuse - cook && (!held || fuseLeft <= lastMoment)) {
        amount -= 1;
        // This also stops the countdown: fuseLeft keeps its present value until InstantiateGrenade
        // hands it to the grenade.
        holding = false;
        p.HolsterWeapon(holster);
        p.RigPlay("FlashBang");
        p.ShakeCamera(1, 2, 0, 0.5f);
        ThrowAnimation(p);
        // The call is found by its text name, so this string has to match the one registered in
        // Reflect.
        ScheduleCall("InstantiateGrenade", release);
    }
}

void GrenadeThrow::InstantiateGrenade() {
    Player* p = player();
    // The step runs `release` seconds after the throw was decided, so the Player is looked up
    // afresh rather than carried over from Run.
    if (!p) return;
    sc::GameObject* grenade = ThrowHeld(*p, heldModel);
    // The spawned grenade gets what is left of the fuse, not the full fuse. A failed throw, or a
    // template without a FusedCharge, is passed over.
    if (FusedCharge* fuse = grenade ? grenade->GetComponent<FusedCharge>() : nullptr) fuse->SetFuse(fuseLeft);
}

void GrenadeThrow::Reflect(sc::TypeBuilder<GrenadeThrow>& t) {
    ReflectBelt(t);
    using G = GrenadeThrow;
    // fuseLeft may be negative: a long frame takes its whole deltaTime off in one go, so 0.1 left
    // minus a 0.4 s frame gives -0.3 before the throw test sees it.
    t.field("fuse", &G::fuse, kDelay)
        .field("cook", &G::cook, kDelay)
        .field("lastMoment", &G::lastMoment, kDelay)
        .field("holster", &G::holster, kDelay)
        .field("release", &G::release, kDelay)
        .field("holding", &GrenadeThrow::holding)
        .field("fuseLeft", &GrenadeThrow::fuseLeft, sc::Range{-10, 600})
        .method("InstantiateGrenade", &GrenadeThrow::InstantiateGrenade);
}

void FlashbangThrow::Run(Player& p, bool pressed, bool) {
    if (!pressed || p.RigInState("Flashbang") || !p.ReadyForGadget() || amount < 1) return;
    // Spent at the press, unlike the grenade, because nothing after this point waits for the key.
    // With the default timings the arm swings at 0.5 s, the flashbang leaves the hand at 0.7 s and
    // the holster lasts 2 s, all counted from the press.
    amount -= 1;
    Show(heldModel, true);
    p.HolsterWeapon(holster);
    p.RigPlay("Flash_Hold");
    ScheduleCall("Throw", swing);
    p.ShakeCamera(1, 2, 0, 0.5f);
    // Both delays count from the press, so `release` has to stay above `swing` for the arm to move
    // before the flashbang appears.
    ScheduleCall("InstantiateFlashbang", release);
}

void FlashbangThrow::Throw() {
    if (Player* p = player()) p->RigPlay("FlashBang");
}

void FlashbangThrow::InstantiateFlashbang() {
    Player* p = player();
    if (!p) return;
    // The body's throw animation starts together with the spawn, not with the rig's swing in
    // Throw.
    ThrowAnimation(*p);
    ThrowHeld(*p, heldModel);
}

void FlashbangThrow::Reflect(sc::TypeBuilder<FlashbangThrow>& t) {
    ReflectBelt(t);
    t.field("holster", &FlashbangThrow::holster, kDelay)
        .field("swing", &FlashbangThrow::swing, kDelay)
        .field("release", &FlashbangThrow::release, kDelay);
    // These are the two names Run schedules. Renaming one here means changing the string there as
    // well.
    t.method("Throw", &FlashbangThrow::Throw).method("InstantiateFlashbang", &FlashbangThrow::InstantiateFlashbang);
}

void EMPThrow::Run(Player& p, bool pressed, bool) {
    if (!pressed || !p.ReadyForGadget() || amount < 1) return;
    // The same course as the flashbang: spent at the press, swing at 0.5 s, thrown at 0.7 s. The
    // holster is 1 s here, so 0.3 s of it remain after the throw.
    amount -= 1;
    p.HolsterWeapon(holster);
    Show(heldModel, true);
    p.RigPlay("Flash_Hold");
    ScheduleCall("Throw", swing);
    p.ShakeCamera(1, 2, 0, 0.5f);
    ScheduleCall("InstantiateEMP", release);
}

void EMPThrow::Throw() {
    if (Player* p = player()) p->RigPlay("FlashBang");
}

void EMPThrow::InstantiateEMP() {
    Player* p = player();
    // Without a Player neither the animation nor the throw happens; the stock was already taken at
    // the press.
    if (!p) return;
    ThrowAnimation(*p);
    ThrowHeld(*p, heldModel);
}

void EMPThrow::Reflect(sc::TypeBuilder<EMPThrow>& t) {
    ReflectBelt(t);
    t.field("holster", &EMPThrow::holster, kDelay)
        .field("swing", &EMPThrow::swing, kDelay)
        .field("release", &EMPThrow::release, kDelay);
    t.method("Throw", &EMPThrow::Throw).method("InstantiateEMP", &EMPThrow::InstantiateEMP);
}

void NoiseMakerThrow::Run(Player& p, bool pressed, bool) {
    // The whole throw happens in the step of the press. There is no held model and no scheduled
    // call, so the type has no release time and registers no method.
    if (!pressed || !p.ReadyForGadget() || amount < 1) return;
    amount -= 1;
    p.HolsterWeapon(holster);
    p.RigPlay("FlashBang");
    // The lure exists on this peer only.
    const sc::Vec3 at =
        p.flashbanglaunch ? p.flashbanglaunch->transform().position() : p.body().transform().position();
    // In spawn::Gadgets the name before the colons can only be a namespace or type, so the member
    // `spawn` does not hide it. The plain `spawn` after it is that member, the record's template
    // name.
    sc::GameObject* lure = scene().Instantiate(std::string(spawn::Gadgets) + spawn, at, p.RandomRotation());
    Launch(lure, p.CameraForward() * speed);
}

void NoiseMakerThrow::Reflect(sc::TypeBuilder<NoiseMakerThrow>& t) {
    ReflectBelt(t);
    t.field("holster", &NoiseMakerThrow::holster, kDelay);
}

void AmmoBagThrow::Run(Player& p, bool pressed, bool) {
    if (!pressed || !p.ReadyForGadget() || amount < 1) return;
    // Spent at the press; the bag itself follows `release` seconds later.
    amount -= 1;
    p.HolsterWeapon(holster);
    p.RigPlay("ThrowBag");
    p.ShakeCamera(2, 5, 0, 0.5f);
    ScheduleCall("InstantiateAmmoBag", release);
}

void AmmoBagThrow::InstantiateAmmoBag() {
    Player* p = player();
    if (!p) return;
    const sc::Camera* camera = p->cam.get();
    // Read at release time, so the bag goes where the player looks then, not where they looked at
    // the press. Without a camera the body's transform stands in.
    const sc::Transform& from = camera ? camera->transform() : p->body().transform();
    sc::GameObject* bag = p->SpawnGadget(spawn, from.position() + p->CameraForward(), from.rotation());
    // SpawnGadget only places the bag, one forward vector ahead of the view; its speed is set
    // here. Launch copes with a null result.
    Launch(bag, p->CameraForward() * speed);
}

void AmmoBagThrow::Reflect(sc::TypeBuilder<AmmoBagThrow>& t) {
    ReflectBelt(t);
    t.field("holster", &AmmoBagThrow::holster, kDelay)
        .field("release", &AmmoBagThrow::release, kDelay)
        .method("InstantiateAmmoBag", &AmmoBagThrow::InstantiateAmmoBag);
}

// ---- the adrenaline shots ----

void AdrenalineShot::Run(Player& p, bool pressed, bool) {
    // Step passes on the state of the belt's key alone. The slow-motion shot has a key of its own,
    // so it has to be read from the input here.
    const sc::Input& in = InputOf(*this);
    // speedBoost goes up at the press, not when the boost starts, so a second shot is refused
    // during the start delay too. With start 0.5 and duration 5 that is 5.5 s, unless the player
    // is downed first.
    if (pressed && !p.IsAction && !speedBoost && amount >= 1) {
        amount -= 1;
        p.HolsterWeapon(holster);
        if (p.GadgetsAnim) p.GadgetsAnim->Play("Adrenaline");
        ScheduleCall("AdrenalineSpeedStart", start);
        ScheduleCall("AdrenalineSpeedStop", duration + start);
        speedBoost = true;
    }
    // This shot has its own stock and its own flag, so a running speed boost does not block it by
    // itself. Being busy does.
    if (in.GetKeyDown(slowmoKey) && !p.IsAction && !slowmo && slowmoAmount >= 1) {
        slowmoAmount -= 1;
        p.HolsterWeapon(holster);
        if (p.GadgetsAnim) p.GadgetsAnim->Play("Adrenaline");
        ScheduleCall("AdrenalineSlowmoStart", slowmoStart);
        // Counted from the press like slowmoStart, not from the start of the effect as `duration`
        // is, so slowmoStop has to be the larger of the two.
        ScheduleCall("AdrenalineSlowmoStop", slowmoStop);
        slowmo = true;
    }
}

void AdrenalineShot::Start() {
    // The HUD keeps the slow-motion screen among its overlays; it is the person's alone.
    if (slowmoScreen || !PersonHere(gameObject())) return;
    // If the HUD or the screen is not found the handle stays empty, and slow motion runs without
    // an overlay.
    if (sc::GameObject* hud = scene().FindWithTag(tags::CanvasAnim))
        if (sc::Transform* screen = hud->transform().Find("SlowmoScreen")) slowmoScreen = &screen->gameObject();
}

// The amount is chosen from the health before the shot, and lowHealth itself counts as low. With
// the defaults 50 becomes 120, while 51 becomes 81.
void AdrenalineShot::AdrenalineSpeedStart() {
    speedBoost = true;
    // No upper bound: the shot may lift health above the class's starting value.
    if (Player* p = player()) p->health += p->health <= lowHealth ? healLow : healHigh;
}

// The one flag is both what SpeedBoostOn reports and what makes Run refuse a shot, so clearing it
// ends the boost and allows the next one.
void AdrenalineShot::AdrenalineSpeedStop() { speedBoost = false; }

void AdrenalineShot::AdrenalineSlowmoStart() {
    // This device's clock only; every other peer plays on at normal speed.
    sc::Time& time = runtime().time();
    time.timeScale = 0.3f;
    // The fixed step shrinks by the same factor as the clock: 0.02 times 0.3 is 0.006. Physics
    // therefore still takes 50 steps per real second (0.3 / 0.006) instead of 15.
    time.fixedDeltaTime = 0.006f;
    if (sc::GameObject* screen = slowmoScreen.get()) screen->SetActive(true);
}

void AdrenalineShot::AdrenalineSlowmoStop() {
    sc::Time& time = runtime().time();
    // Both values are set outright, not restored from a saved copy. They have to change together
    // with the pair in AdrenalineSlowmoStart.
    time.timeScale = 1;
    time.fixedDeltaTime = 0.02f;
    slowmo = false;
    Show(slowmoScreen, false);
}

// Both flags go up at the press, so a fall between the press and the effect's start is handled
// here too. The stops are called directly and need no scheduled call.
void AdrenalineShot::PlayerDowned() {
    // Their ends were just cancelled: the device's clock would otherwise stay slowed, and the
    // speed boost would outlive the revive and refuse the next shot.
    if (slowmo) AdrenalineSlowmoStop();
    // Without this the flag would stay up, as the call that clears it is gone.
    if (speedBoost) AdrenalineSpeedStop();
}

void AdrenalineShot::Reflect(sc::TypeBuilder<AdrenalineShot>& t) {
    ReflectBelt(t);
    using A = AdrenalineShot;
    // The key is stored as text. Text that does not parse leaves the present key alone and returns
    // false.
    t.field(
         "slowmoKey", &A::slowmoKey, "KeyCode",
         [](const std::string& text, sc::KeyCode& out) {
             const auto k = sc::ParseKeyCode(text);
             if (k) out = *k;
             return k.has_value();
         },
         [](const sc::KeyCode& k) { return sc::ToString(k); })
        .field("holster", &A::holster, kDelay)
        .field("start", &A::start, kDelay)
        .field("duration", &A::duration, sc::Range{0, 600})
        .field("slowmoStart", &A::slowmoStart, kDelay)
        .field("slowmoStop", &A::slowmoStop, kDelay)
        .field("healLow", &A::healLow, sc::Range{0, 10000})
        .field("healHigh", &A::healHigh, sc::Range{0, 10000})
        .field("lowHealth", &A::lowHealth, sc::Range{0, 100000})
        .field("speedBoost", &A::speedBoost)
        .field("slowmoAmount", &A::slowmoAmount, sc::Range{0, 99})
        .field("slowmo", &A::slowmo)
        .method("AdrenalineSpeedStart", &A::AdrenalineSpeedStart)
        .method("AdrenalineSpeedStop", &A::AdrenalineSpeedStop)
        .method("AdrenalineSlowmoStart", &A::AdrenalineSlowmoStart)
        .method("AdrenalineSlowmoStop", &A::AdrenalineSlowmoStop);
}

// ---- riot shield ----

void RiotShieldCarry::Run(Player& p, bool pressed, bool) {
    // Tested on each step, before the key, so a worn-out shield or a downed player lowers it
    // without a press.
    if (on && (hp <= 0 || p.Downed)) Close(p);
    if (!pressed) return;
    // Comes before the IsAction test below, because raising the shield sets IsAction itself and
    // that test could then refuse the press meant to lower it.
    if (on) {
        Close(p);
        return;
    }
    // Raising needs more than 10 points, but a raised shield stays up until 0. At 11 it can be
    // raised and take 11 hits; at 10 it cannot be raised, though one already up stays up.
    if (p.IsAction || hp <= 10) return;
    p.IsAction = true;
    // Set at the press, not when the raise completes, so a second press during the raise lowers
    // the shield again.
    on = true;
    p.ShakeCamera(2, 5, 0, 0.5f);
    p.HolsterNoTimer();
    p.RigPlay("OpenShield");
    if (PlayerGFX* gfx = p.playerGFX.get()) gfx->OpenShield();
    ScheduleCall("RiotShieldOpen", raise);
}

void RiotShieldCarry::RiotShieldOpen() {
    if (Player* p = player())
        if (PlayerGFX* gfx = p->playerGFX.get()) gfx->RiotShieldOpen();
    on = true;
}

void RiotShieldCarry::Close(Player& p) {
    // Cleared first so that the next step neither closes the shield again nor takes the next press
    // as another lowering.
    on = false;
    // A raise still under way would otherwise switch the blocking collider on afterwards.
    CancelScheduledCall("RiotShieldOpen");
    p.ShakeCamera(2, 5, 0, 0.5f);
    // The raise holstered the gun without a duration; this call gives one, `lower` seconds.
    p.HolsterWeapon(lower);
    if (PlayerGFX* gfx = p.playerGFX.get()) gfx->RiotShieldClose();
    p.RigPlay("CloseShield");
}

void RiotShieldCarry::Hit() {
    if (Player* p = player()) p->ShakeCamera(1, 3, 0, 0.5f);
    // One point per hit, whatever hit it. The shield is not lowered here: the next Run sees hp at
    // 0 and closes it.
    hp -= 1;
}

void RiotShieldCarry::Reflect(sc::TypeBuilder<RiotShieldCarry>& t) {
    ReflectBelt(t);
    // Hit is registered as "RiotShieldHit", so callers by name must use that text, not the C++
    // name.
    t.field("hp", &RiotShieldCarry::hp, sc::Range{0, 100000})
        .field("on", &RiotShieldCarry::on)
        .field("raise", &RiotShieldCarry::raise, kDelay)
        .field("lower", &RiotShieldCarry::lower, kDelay)
        .method("RiotShieldOpen", &RiotShieldCarry::RiotShieldOpen)
        .method("RiotShieldHit", &RiotShieldCarry::Hit);
}

// ---- thermal vision ----

float ThermalGoggles::Amount() const {
    // Batteries begun count whole: the button shows 1 until the last one runs out.
    if (secondsLeft <= 0) return 0;
    // With a 30 s battery, 60 s left shows 2, 45 s shows 2 and 30 s shows 1. A battery length of 0
    // would divide by zero, so any time left then counts as 1.
    return battery > 0 ? std::ceil(secondsLeft / battery) : 1;
}

// Batteries in, seconds stored: 2 batteries of 30 s give 60. Amount rounds up, so writing its
// result back can add time: 45 s reads as 2 and would return as 60 s.
void ThermalGoggles::SetAmount(float a) { secondsLeft = a * battery; }

void ThermalGoggles::Run(Player& p, bool pressed, bool) {
    // Not gated on being idle: it may start beside another action on the same key.
    if (pressed && !p.RigInState("NightVision") && !p.RigInState("NightVisionClose") && p.GunDrawn() &&
        secondsLeft > 0) {
        p.HolsterWeapon(holster);
        // Only the switch changes here; nightVision follows when OpenNV or CloseNV runs. The test
        // for seconds left does not block switching off, since running out clears `on` below.
        on = !on;
        if (on) {
            p.RigPlay("NightVision");
            ScheduleCall("OpenNV", openDelay);
        } else {
            p.RigPlay("NightVisionClose");
            ScheduleCall("CloseNV", closeDelay);
        }
    }
    if (!on) return;
    // Time is used from the press, not from OpenNV, so the 0.5 s opening delay counts against the
    // battery. Switching off stops it at the press as well.
    secondsLeft -= runtime().time().deltaTime();
    if (secondsLeft <= 0) {
        // Clearing the switch makes this run once, since later steps return above. It closes
        // without asking about the gun or the rig, which only the key press depends on.
        on = false;
        p.HolsterWeapon(holster);
        p.RigPlay("NightVisionClose");
        ScheduleCall("CloseNV", closeDelay);
    }
}

void ThermalGoggles::OpenNV() {
    if (Player* p = player()) p->HudPlay("OrangeVignette", 4);
    // This flag, not `on`, is what NightVisionOn reports, so others see the goggles on only from
    // this moment.
    nightVision = true;
    // Copied: an outline's owner may come or go while being switched.
    const std::vector<ThermalVisionTargets*> targets = sc::Registry<ThermalVisionTargets>::Of(scene()).items();
    for (ThermalVisionTargets* t : targets) t->OpenNV();
}

void ThermalGoggles::CloseNV() {
    if (Player* p = player()) p->HudPlay("IdleOrange", 4);
    nightVision = false;
    // Copied for the same reason as in OpenNV.
    const std::vector<ThermalVisionTargets*> targets = sc::Registry<ThermalVisionTargets>::Of(scene()).items();
    for (ThermalVisionTargets* t : targets) t->CloseNV();
}

// The two flags differ only between a switch and its delayed call. `on` without nightVision means
// an opening was pending, the reverse a closing; when they agree there is nothing to do.
void ThermalGoggles::PlayerDowned() {
    // The goggles show what they are switched to: a switch whose OpenNV or CloseNV was just
    // cancelled takes effect now instead of never.
    if (on != nightVision) on ? OpenNV() : CloseNV();
}

void ThermalGoggles::Reflect(sc::TypeBuilder<ThermalGoggles>& t) {
    ReflectBelt(t);
    t.field("secondsLeft", &ThermalGoggles::secondsLeft, sc::Range{0, 100000})
        .field("on", &ThermalGoggles::on)
        .field("battery", &ThermalGoggles::battery, sc::Range{0, 600, true})
        .field("holster", &ThermalGoggles::holster, kDelay)
        .field("openDelay", &ThermalGoggles::openDelay, kDelay)
        .field("closeDelay", &ThermalGoggles::closeDelay, kDelay)
        .field("nightVision", &ThermalGoggles::nightVision)
        .method("OpenNV", &ThermalGoggles::OpenNV)
        .method("CloseNV", &ThermalGoggles::CloseNV);
}

// GadgetBelt::Equip creates actions by the behaviour name in the gadget table, so a new action
// type has to be added to this list or its records end in an error there.
void RegisterGadgetActions(sc::ComponentTypes& types) {
    RegisterNew<GrenadeThrow, FlashbangThrow, EMPThrow, NoiseMakerThrow, AmmoBagThrow, DroneLaunch, MinicamThrow,
                BreachPlacing, WallBreachPlacing, AdrenalineShot, RiotShieldCarry, ThermalGoggles>(types);
}

}  // namespace game

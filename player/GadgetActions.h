#pragma once
// The shipped gadgets' handling on the local player: one action component per behaviour (the
// types the records of data/gadgets.json name), put on the player's controller object by the
// gadget belt. Each keeps its own amount, key, template, timings, parts of the body only it
// uses (a model in the hand, a launch point), state and later steps (scheduled by name on
// itself); its numbers come from player.json's "fields" under its type name. Timings are
// seconds: holsters (how long the gun stays away) and delays from the press to later steps.
// The body it works with (gun, rig, HUD, presentation, look) is the Player beside it. Keys 1
// and 2 may be bound to several gadgets: the first action that accepts a press makes the
// player busy, so later ones that need it idle refuse it.
#include <string>

#include "common/GadgetAction.h"
#include "common/Gadgets.h"
#include "common/Ref.h"
#include "platform/core/Math.h"
#include "platform/input/KeyCode.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"
#include "platform/scene/TypeInfo.h"

namespace sc { class ComponentTypes; class GameObject; }

namespace game {

class DetectObstruction;
class Player;

/// Registers the shipped gadgets' action types by their type names.
void RegisterGadgetActions(sc::ComponentTypes& types);

/// What every shipped action has: its key, its record's template and speed, and the Player.
class BeltAction : public sc::Component, public GadgetAction {
public:
    /// Alpha1 or Alpha2 once assigned; None (a key the touch layer never produces) otherwise.
    sc::KeyCode key = sc::KeyCode::None;
    /// The record's template under "Gadgets/", and the speed it leaves the hand with, m/s.
    std::string spawn;
    float speed = 0;

    void Bind(const GadgetRecord& record) override;
    sc::KeyCode Key() const override { return key; }
    void SetKey(sc::KeyCode k) override { key = k; }
    void Step(bool pressed, bool held) override;

protected:
    virtual void Run(Player& p, bool pressed, bool held) = 0;
    Player* player() const;
    /// The record's template thrown from the launch point along the look, with `heldMesh`
    /// (the model in the hand, if any) hidden.
    sc::GameObject* ThrowHeld(Player& p, const sc::Handle<sc::GameObject>& heldMesh);
    template <class T>
    static void ReflectBelt(sc::TypeBuilder<T>& t);

private:
    mutable sc::Handle<Player> player_;
};

/// An action whose gadget is counted whole.
class CountedAction : public BeltAction {
public:
    int amount = 0;
    float Amount() const override { return static_cast<float>(amount); }
    void SetAmount(float a) override { amount = static_cast<int>(a); }

protected:
    explicit CountedAction(int initial) : amount(initial) {}
};

class GrenadeThrow : public CountedAction {
    SC_COMPONENT(GrenadeThrow)
public:
    GrenadeThrow() : CountedAction(2) {}
    /// The fuse from the press; the grenade leaves no earlier than `cook` after the press,
    /// and by itself with `lastMoment` left.
    float fuse = 3, cook = 0.5f, lastMoment = 0.3f, holster = 0.8f, release = 0.2f;
    /// Configured: the model in the hand, shown from the press to the throw.
    sc::Handle<sc::GameObject> heldModel;
    /// A grenade is held with its fuse running; fuseLeft is what is left of the fuse.
    bool holding = false;
    float fuseLeft = 0;
    void InstantiateGrenade();
    static void Reflect(sc::TypeBuilder<GrenadeThrow>& t);

protected:
    void Run(Player& p, bool pressed, bool held) override;
};

class FlashbangThrow : public CountedAction {
    SC_COMPONENT(FlashbangThrow)
public:
    FlashbangThrow() : CountedAction(3) {}
    float holster = 2, swing = 0.5f, release = 0.7f;
    sc::Handle<sc::GameObject> heldModel;  // configured, as the grenade's
    void Throw();
    void InstantiateFlashbang();
    static void Reflect(sc::TypeBuilder<FlashbangThrow>& t);

protected:
    void Run(Player& p, bool pressed, bool held) override;
};

class EMPThrow : public CountedAction {
    SC_COMPONENT(EMPThrow)
public:
    EMPThrow() : CountedAction(3) {}
    float holster = 1, swing = 0.5f, release = 0.7f;
    sc::Handle<sc::GameObject> heldModel;  // configured, as the grenade's
    void Throw();
    void InstantiateEMP();
    static void Reflect(sc::TypeBuilder<EMPThrow>& t);

protected:
    void Run(Player& p, bool pressed, bool held) override;
};

class NoiseMakerThrow : public CountedAction {
    SC_COMPONENT(NoiseMakerThrow)
public:
    NoiseMakerThrow() : CountedAction(2) {}
    float holster = 0.8f;
    static void Reflect(sc::TypeBuilder<NoiseMakerThrow>& t);

protected:
    void Run(Player& p, bool pressed, bool held) override;
};

class AmmoBagThrow : public CountedAction {
    SC_COMPONENT(AmmoBagThrow)
public:
    AmmoBagThrow() : CountedAction(0) {}
    float holster = 0.8f, release = 0.2f;
    void InstantiateAmmoBag();
    static void Reflect(sc::TypeBuilder<AmmoBagThrow>& t);

protected:
    void Run(Player& p, bool pressed, bool held) override;
};

/// The health shot on its key, and the slow-motion shot on its configured key.
class AdrenalineShot : public CountedAction {
    SC_COMPONENT(AdrenalineShot)
public:
    AdrenalineShot() : CountedAction(2) {}
    /// Configured: the slow-motion shot's key; never assigned by a class.
    sc::KeyCode slowmoKey = sc::KeyCode::None;
    /// The speed boost starts `start` after the press and lasts `duration`; slow motion runs
    /// from `slowmoStart` to `slowmoStop` after its press.
    float holster = 1, start = 0.5f, duration = 5, slowmoStart = 2, slowmoStop = 3.2f;
    /// The shot heals healLow at or below lowHealth, healHigh above it.
    int healLow = 70, healHigh = 30, lowHealth = 50;
    /// The HUD's slow-motion overlay, shown while the device runs slowed; found at the start
    /// when not configured.
    sc::Handle<sc::GameObject> slowmoScreen;
    void Start() override;
    bool speedBoost = false;
    int slowmoAmount = 2;
    bool slowmo = false;
    void AdrenalineSpeedStart();
    void AdrenalineSpeedStop();
    void AdrenalineSlowmoStart();
    void AdrenalineSlowmoStop();
    bool SpeedBoostOn() const override { return speedBoost; }
    void PlayerDowned() override;
    static void Reflect(sc::TypeBuilder<AdrenalineShot>& t);

protected:
    void Run(Player& p, bool pressed, bool held) override;
};

/// Counted in hit points.
class RiotShieldCarry : public BeltAction {
    SC_COMPONENT(RiotShieldCarry)
public:
    float hp = 100;
    bool on = false;
    float raise = 0.8f, lower = 1;
    float Amount() const override { return hp; }
    void SetAmount(float a) override { hp = a; }
    void RiotShieldOpen();
    /// A bullet hit the raised shield.
    void Hit();
    static void Reflect(sc::TypeBuilder<RiotShieldCarry>& t);

protected:
    void Run(Player& p, bool pressed, bool held) override;

private:
    void Close(Player& p);
};

/// Seconds of vision here; batteries in the loadout.
class ThermalGoggles : public BeltAction {
    SC_COMPONENT(ThermalGoggles)
public:
    float secondsLeft = 0;
    /// Configured: seconds one battery lasts (> 0). The class table counts batteries.
    float battery = 30;
    float holster = 1, openDelay = 0.5f, closeDelay = 0.33f;
    /// Switched on; the goggles are on (nightVision) from OpenNV to CloseNV.
    bool on = false;
    bool nightVision = false;
    float Amount() const override;
    void SetAmount(float a) override;
    void OpenNV();
    void CloseNV();
    bool NightVisionOn() const override { return nightVision; }
    void PlayerDowned() override;
    static void Reflect(sc::TypeBuilder<ThermalGoggles>& t);

protected:
    void Run(Player& p, bool pressed, bool held) override;
};

/// A drone or mini-camera: thrown, looked through on a second press, left on a third, picked
/// up again when in reach. Counted in fractions.
class DeviceAction : public BeltAction, public DeviceOwner {
public:
    float amount = 0;
    /// The throw leaves the hand `release` after the press; the tablet opens and closes.
    float holster = 1.1f, release = 0.4f, tabletOpen = 0.5f, tabletClose = 0.5f, pickUpHolster = 0.8f;
    /// Configured: where it leaves the hand (the body without one), and the sensor that
    /// finds the player's own devices in reach for the pick-up.
    sc::Handle<sc::GameObject> launchPoint;
    sc::Handle<DetectObstruction> pickUpReach;
    /// One is out, until it tells this action that it is gone; the view is open.
    bool active = false;
    bool viewing = false;
    Ref<RemoteDevice> device;

    float Amount() const override { return amount; }
    void SetAmount(float a) override { amount = a; }
    bool PutsOut(RemoteDevice::Kind k) const override { return k == Kind(); }
    void LeaveDeviceView() override;
    void DeviceDestroyed(RemoteDevice::Kind kind) override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    virtual RemoteDevice::Kind Kind() const = 0;
    /// The press's throw, then its view opening or closing.
    void DeviceKey(Player& p, bool pressed);
    void Launch(Player& p);
    void Open();
    /// Either of the player's devices in reach goes back into its gadget.
    void PickUpOwnDevices(Player& p);
    template <class T>
    static void ReflectDevice(sc::TypeBuilder<T>& t);

private:
    virtual bool CanThrow() const = 0;
    virtual void StartThrow(Player& p) = 0;
};

class DroneLaunch : public DeviceAction {
    SC_COMPONENT(DroneLaunch)
public:
    bool DroneViewOpen() const override { return viewing; }
    void ThrowDrone();
    void OpenDrone() { Open(); }
    static void Reflect(sc::TypeBuilder<DroneLaunch>& t);

protected:
    RemoteDevice::Kind Kind() const override { return RemoteDevice::Kind::Drone; }
    void Run(Player& p, bool pressed, bool held) override;

private:
    bool CanThrow() const override { return true; }
    void StartThrow(Player& p) override;
};

class MinicamThrow : public DeviceAction {
    SC_COMPONENT(MinicamThrow)
public:
    MinicamThrow() { release = 0.1f; }
    void ThrowMinicam();
    void OpenMinicam() { Open(); }
    static void Reflect(sc::TypeBuilder<MinicamThrow>& t);

protected:
    RemoteDevice::Kind Kind() const override { return RemoteDevice::Kind::Minicam; }
    void Run(Player& p, bool pressed, bool held) override;

private:
    bool CanThrow() const override { return amount > 0; }
    void StartThrow(Player& p) override;
};

/// A breach charge of either kind. The two kinds share one detonator: the first charge action
/// on the object keeps the charge placed and not yet set off, and either key sets it off,
/// spending its own kind's stock.
class ChargePlacing : public CountedAction {
public:
    /// Configured: metres ahead within which a charge finds a surface; the timings.
    float reach = 2, holster = 1.3f, place = 0.66f, detonateHolster = 0.6f, detonate = 0.3f;
    /// Where and how the next charge goes.
    sc::Vec3 chargePos;
    sc::Quat chargeRot = sc::Quat::identity();
    /// On the first charge action: a charge is placed and not yet set off.
    bool placed = false;
    Ref<Detonatable> charge;

    /// A charge is placed and not yet set off, by either kind's key.
    bool ChargePlaced() const { return Detonator().placed; }
    void PlayerDowned() override;

protected:
    explicit ChargePlacing(int initial) : CountedAction(initial) {}
    void ChargeKey(Player& p, bool pressed, bool wall);
    void Place();
    void Explode();
    ChargePlacing& Detonator() const;
    template <class T>
    static void ReflectCharge(sc::TypeBuilder<T>& t);
};

class BreachPlacing : public ChargePlacing {
    SC_COMPONENT(BreachPlacing)
public:
    BreachPlacing() : ChargePlacing(2) {}
    void PlaceBreach() { Place(); }
    void ExplodeBreach() { Explode(); }
    static void Reflect(sc::TypeBuilder<BreachPlacing>& t);

protected:
    void Run(Player& p, bool pressed, bool) override { ChargeKey(p, pressed, false); }
};

class WallBreachPlacing : public ChargePlacing {
    SC_COMPONENT(WallBreachPlacing)
public:
    WallBreachPlacing() : ChargePlacing(3) {}
    void PlaceWallBreach() { Place(); }
    void ExplodeWallBreach() { Explode(); }
    static void Reflect(sc::TypeBuilder<WallBreachPlacing>& t);

protected:
    void Run(Player& p, bool pressed, bool) override { ChargeKey(p, pressed, true); }
};

template <class T>
void BeltAction::ReflectBelt(sc::TypeBuilder<T>& t) {
    // The key travels as its text form ("1", "None").
    t.field(
         "key", &BeltAction::key, "KeyCode",
         [](const std::string& text, sc::KeyCode& out) {
             const auto k = sc::ParseKeyCode(text);
             if (k) out = *k;
             return k.has_value();
         },
         [](const sc::KeyCode& k) { return sc::ToString(k); })
        .field("spawn", &BeltAction::spawn)
        .field("speed", &BeltAction::speed, sc::Range{0, 100});
    if constexpr (std::is_base_of_v<CountedAction, T>) t.field("amount", &CountedAction::amount, sc::Range{0, 99});
}

}  // namespace game

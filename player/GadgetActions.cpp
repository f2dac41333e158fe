#include "player/GadgetActions.h"

#include <cmath>

#include "common/GadgetAction.h"
#include "common/GadgetTable.h"
#include "platform/app/Templates.h"
#include "platform/scene/Component.h"
#include "player/Player.h"

namespace game {
namespace {

/// An action whose amount and key are fields of the Player beside it.
class PlayerGadget : public sc::Component, public GadgetAction {
public:
    void Bind(const GadgetRecord& record) override {
        if (Player* p = player()) Configure(*p, record);
    }
    float Amount() const override {
        const Player* p = player();
        return p ? Get(*p) : 0;
    }
    void SetAmount(float amount) override {
        if (Player* p = player()) Set(*p, amount);
    }
    sc::KeyCode Key() const override {
        const Player* p = player();
        return p ? p->*KeyField() : sc::KeyCode::None;
    }
    void SetKey(sc::KeyCode key) override {
        if (Player* p = player()) p->*KeyField() = key;
    }
    void Step(bool pressed, bool held) override {
        if (Player* p = player()) Run(*p, pressed, held);
    }

protected:
    virtual void Configure(Player&, const GadgetRecord&) {}
    virtual float Get(const Player& p) const = 0;
    virtual void Set(Player& p, float amount) = 0;
    virtual sc::KeyCode Player::*KeyField() const = 0;
    virtual void Run(Player& p, bool pressed, bool held) = 0;

    Player* player() const {
        if (!player_) player_ = GetComponent<Player>();
        return player_.get();
    }

private:
    mutable sc::Handle<Player> player_;
};

/// A gadget counted whole.
template <int Player::*Count, sc::KeyCode Player::*KeyOf>
class Counted : public PlayerGadget {
protected:
    float Get(const Player& p) const override { return static_cast<float>(p.*Count); }
    void Set(Player& p, float amount) override { p.*Count = static_cast<int>(amount); }
    sc::KeyCode Player::*KeyField() const override { return KeyOf; }
};

/// A gadget counted in fractions (devices picked up, shield hit points).
template <float Player::*Amount_, sc::KeyCode Player::*KeyOf>
class Measured : public PlayerGadget {
protected:
    float Get(const Player& p) const override { return p.*Amount_; }
    void Set(Player& p, float amount) override { p.*Amount_ = amount; }
    sc::KeyCode Player::*KeyField() const override { return KeyOf; }
};

class GrenadeThrow : public Counted<&Player::GrenadeAmount, &Player::Grenade_Key> {
    SC_COMPONENT(GrenadeThrow)
    void Configure(Player& p, const GadgetRecord& r) override {
        p.GrenadeTemplate = r.spawn;
        p.GrenadeSpeed = r.speed;
    }
    void Run(Player& p, bool pressed, bool held) override { p.GrenadeStep(pressed, held); }
};

class FlashbangThrow : public Counted<&Player::FlashAmount, &Player::Flashbang_Key> {
    SC_COMPONENT(FlashbangThrow)
    void Configure(Player& p, const GadgetRecord& r) override {
        p.flashbang = r.spawn;
        p.FlashbangSpeed = r.speed;
    }
    void Run(Player& p, bool pressed, bool) override { p.FlashbangStep(pressed); }
};

class EMPThrow : public Counted<&Player::EMPAmount, &Player::EMP_Key> {
    SC_COMPONENT(EMPThrow)
    void Configure(Player& p, const GadgetRecord& r) override {
        p.EMPTemplate = r.spawn;
        p.EMPSpeed = r.speed;
    }
    void Run(Player& p, bool pressed, bool) override { p.EMPStep(pressed); }
};

class NoiseMakerThrow : public Counted<&Player::NoiseMakerAmount, &Player::NoiseMaker_Key> {
    SC_COMPONENT(NoiseMakerThrow)
    void Configure(Player& p, const GadgetRecord& r) override {
        p.NoiseMakerTemplate = r.spawn;
        p.NoiseMakerSpeed = r.speed;
    }
    void Run(Player& p, bool pressed, bool) override { p.NoiseMakerStep(pressed); }
};

class AmmoBagThrow : public Counted<&Player::ammoBag_amount, &Player::AmmoBag_Key> {
    SC_COMPONENT(AmmoBagThrow)
    void Configure(Player& p, const GadgetRecord& r) override {
        p.ammoBagTemplate = r.spawn;
        p.AmmoBagSpeed = r.speed;
    }
    void Run(Player& p, bool pressed, bool) override { p.AmmoBagStep(pressed); }
};

class DroneLaunch : public Measured<&Player::DroneAmount, &Player::Drone_Key> {
    SC_COMPONENT(DroneLaunch)
    void Configure(Player& p, const GadgetRecord& r) override {
        p.Drone = r.spawn;
        p.DroneSpeed = r.speed;
    }
    void Run(Player& p, bool pressed, bool) override {
        p.DroneStep(pressed);
        // Either device is picked up between the two devices' keys.
        p.PickUpOwnDevices();
    }
    bool PutsOut(RemoteDevice::Kind kind) const override { return kind == RemoteDevice::Kind::Drone; }
};

class MinicamThrow : public Measured<&Player::MinicamAmount, &Player::MiniCam_Key> {
    SC_COMPONENT(MinicamThrow)
    void Configure(Player& p, const GadgetRecord& r) override {
        p.Minicam = r.spawn;
        p.MinicamSpeed = r.speed;
    }
    void Run(Player& p, bool pressed, bool) override {
        p.PickUpOwnDevices();  // once a frame: a pick-up makes the player busy
        p.MinicamStep(pressed);
    }
    bool PutsOut(RemoteDevice::Kind kind) const override { return kind == RemoteDevice::Kind::Minicam; }
};

class BreachPlacing : public Counted<&Player::Breach_Amount, &Player::Breach_Key> {
    SC_COMPONENT(BreachPlacing)
    void Configure(Player& p, const GadgetRecord& r) override { p.BreachTemplate = r.spawn; }
    void Run(Player& p, bool pressed, bool) override { p.ChargeStep(pressed, false); }
};

class WallBreachPlacing : public Counted<&Player::WallBreach_Amount, &Player::WallBreach_Key> {
    SC_COMPONENT(WallBreachPlacing)
    void Configure(Player& p, const GadgetRecord& r) override { p.WallBreachTemplate = r.spawn; }
    void Run(Player& p, bool pressed, bool) override { p.ChargeStep(pressed, true); }
};

class AdrenalineShot : public Counted<&Player::AdrenalineHealth_Amount, &Player::AdrenalineHealth_Key> {
    SC_COMPONENT(AdrenalineShot)
    void Run(Player& p, bool pressed, bool) override { p.AdrenalineKeys(pressed); }
};

class RiotShieldCarry : public Measured<&Player::ShieldHp, &Player::RiotShield_Key> {
    SC_COMPONENT(RiotShieldCarry)
    void Run(Player& p, bool pressed, bool) override { p.RiotShieldStep(pressed); }
};

/// Seconds of vision on the player; batteries in the loadout.
class ThermalGoggles : public PlayerGadget {
    SC_COMPONENT(ThermalGoggles)
    float Get(const Player& p) const override {
        // Batteries begun count whole: the button shows 1 until the last one runs out.
        if (p.ThermalVisionAmount <= 0) return 0;
        return p.ThermalVisionBattery > 0 ? std::ceil(p.ThermalVisionAmount / p.ThermalVisionBattery) : 1;
    }
    void Set(Player& p, float amount) override { p.ThermalVisionAmount = amount * p.ThermalVisionBattery; }
    sc::KeyCode Player::*KeyField() const override { return &Player::ThermalVision_Key; }
    void Run(Player& p, bool pressed, bool) override { p.ThermalVisionStep(pressed); }
};

template <class... T>
void RegisterNew(sc::ComponentTypes& types) {
    // Once per device, however often the player template is registered.
    ((types.Find(T::StaticType().name()) ? void() : types.Register<T>()), ...);
}

}  // namespace

void RegisterGadgetActions(sc::ComponentTypes& types) {
    RegisterNew<GrenadeThrow, FlashbangThrow, EMPThrow, NoiseMakerThrow, AmmoBagThrow, DroneLaunch, MinicamThrow,
                BreachPlacing, WallBreachPlacing, AdrenalineShot, RiotShieldCarry, ThermalGoggles>(types);
}

}  // namespace game

#pragma once
// The local player as the mission controller and the scenery reach it: its class loadout
// (health, gadget amounts and the ability keys they are put on) and its placement.
#include "platform/core/Math.h"
#include "platform/input/KeyCode.h"

namespace game {

/// The gadgets of a loadout, in the order the ability keys are handed out.
enum class Gadget {
    Grenade, Flashbang, EMP, Drone, Minicam, Breach, WallBreach, NoiseMaker, AdrenalineHealth, RiotShield,
    ThermalVision, AmmoBag,
};
inline constexpr int kGadgetCount = 12;

class LocalPlayer {
public:
    virtual ~LocalPlayer() = default;

    virtual void SetHealth(int health) = 0;
    /// Amounts are counts, except the riot shield's hit points; an int amount is truncated.
    virtual void SetGadgetAmount(Gadget g, float amount) = 0;
    virtual float GadgetAmount(Gadget g) const = 0;
    virtual void SetGadgetKey(Gadget g, sc::KeyCode key) = 0;
    virtual sc::KeyCode GadgetKey(Gadget g) const = 0;

    /// Puts the body at a pose (the vehicle seat, a start point) and re-synchronises the look.
    virtual void PlaceBody(sc::Vec3 position, sc::Quat rotation) = 0;
};

}  // namespace game

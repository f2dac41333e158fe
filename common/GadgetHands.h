#pragma once
// What a gadget's action (common/GadgetAction.h) does with the local player's hands: wait
// for the gun to be drawn and the player idle, put the gun away for a while, play the
// first-person gadget rig, and throw a gadget template. The player implements it; an action
// finds it with GetComponent<GadgetHands>() on its own object.
#include <string>

namespace sc { class GameObject; }

namespace game {

class GadgetHands {
public:
    virtual ~GadgetHands() = default;
    /// The gun is drawn and no other action runs.
    virtual bool ReadyForGadget() const = 0;
    /// Puts the gun away for `seconds`; the player is busy until it is drawn again.
    virtual void HolsterFor(float seconds) = 0;
    /// Plays a state of the first-person gadget rig ("FlashBang", "ThrowBag", ...).
    virtual void PlayRig(const std::string& state) = 0;
    /// Throws "Gadgets/<name>" from the launch point along the look at `speed` m/s, for the
    /// room when in one; null (logged) when there is no such template.
    virtual sc::GameObject* ThrowGadget(const std::string& name, float speed) = 0;
};

}  // namespace game

#pragma once
// A gadget's handling on the local player: a component of the type its record names,
// registered by type name with the device's component types (in the gadget's own files) and
// put on the player by the gadget belt, which tests its key every frame in the records' step
// order. What it does with the player's hands goes through GadgetHands, beside it.
#include "common/Gadgets.h"
#include "platform/input/KeyCode.h"

namespace game {

struct GadgetRecord;

class GadgetAction {
public:
    virtual ~GadgetAction() = default;
    /// Once, when the belt puts it on; the record outlives it.
    virtual void Bind(const GadgetRecord& record) = 0;
    /// What is left, in the loadout's unit (a count, hit points, batteries begun).
    virtual float Amount() const = 0;
    virtual void SetAmount(float amount) = 0;
    /// Its ability key; None until the mission assigns one.
    virtual sc::KeyCode Key() const = 0;
    virtual void SetKey(sc::KeyCode key) = 0;
    /// This frame's turn: its key went down this frame (`pressed`) and is down (`held`).
    virtual void Step(bool pressed, bool held) = 0;
    /// It puts out remote devices of `kind` (which the player may look through).
    virtual bool PutsOut(RemoteDevice::Kind kind) const { return false; }

    // What the player's body asks of the gadgets (common/GadgetState.h), answered by the
    // gadget it concerns; the belt cancels the action's scheduled calls before PlayerDowned.
    virtual bool DroneViewOpen() const { return false; }
    virtual bool NightVisionOn() const { return false; }
    virtual bool SpeedBoostOn() const { return false; }
    virtual void LeaveDeviceView() {}
    virtual void PlayerDowned() {}
};

}  // namespace game

#pragma once
// The local player's gadgets: one action component per gadget record (of the type the record
// names, added by type name from the device's component types when the template is built),
// the loadout the mission controller fills by gadget index, and the frame's key step, which
// tests each gadget's key in the records' step order. It sits on the player template's
// controller object beside `Player`, which runs the step in its place in the frame and asks
// it (GadgetState) what the gadgets do to the body.
#include <memory>
#include <vector>

#include "common/GadgetAction.h"
#include "common/GadgetLoadout.h"
#include "common/GadgetState.h"
#include "common/GadgetTable.h"
#include "common/Ref.h"
#include "platform/scene/Component.h"

namespace sc { class ComponentTypes; }

namespace game {

class GadgetBelt : public sc::Component, public GadgetLoadout, public GadgetState {
    SC_COMPONENT(GadgetBelt)
public:
    /// Puts one action per record on this object; a record whose behaviour is no registered
    /// type, or one that handles no gadget, is logged and carries nothing.
    void Equip(std::shared_ptr<const GadgetTable> table, const sc::ComponentTypes& types);

    /// Every gadget's key, in step order (the player calls it in its place in the frame).
    void KeysStep();
    /// The action of a gadget, or null.
    GadgetAction* Action(int gadget) const;

    const GadgetTable& Table() const override;
    void SetGadgetAmount(int gadget, float amount) override;
    float GadgetAmount(int gadget) const override;
    void SetGadgetKey(int gadget, sc::KeyCode key) override;
    sc::KeyCode GadgetKey(int gadget) const override;
    int DeviceGadget(RemoteDevice::Kind kind) const override;

    bool DroneViewOpen() const override;
    bool NightVisionOn() const override;
    bool SpeedBoostOn() const override;
    void LeaveDeviceViews() override;
    void PlayerDowned() override;

private:
    std::shared_ptr<const GadgetTable> table_ = std::make_shared<const GadgetTable>();
    std::vector<Ref<GadgetAction>> actions_;  // by gadget index
    std::vector<int> stepOrder_;              // gadget indices
};

}  // namespace game

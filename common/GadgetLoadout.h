#pragma once
// The local player's gadgets by gadget index (common/GadgetTable.h): what the class gives of
// each and the ability key it is on. The player's gadget belt implements it, on the local
// player's own object; the mission controller fills it from the class and reads it for the
// ability buttons.
#include "common/Gadgets.h"
#include "platform/input/KeyCode.h"

namespace game {

struct GadgetTable;

class GadgetLoadout {
public:
    virtual ~GadgetLoadout() = default;
    /// The records the indices refer to.
    virtual const GadgetTable& Table() const = 0;
    /// Amounts are counts, except the riot shield's hit points; a gadget counted whole
    /// truncates. An index without a record is ignored (reads 0, None).
    virtual void SetGadgetAmount(int gadget, float amount) = 0;
    virtual float GadgetAmount(int gadget) const = 0;
    virtual void SetGadgetKey(int gadget, sc::KeyCode key) = 0;
    virtual sc::KeyCode GadgetKey(int gadget) const = 0;
    /// The gadget that puts out remote devices of `kind`, or -1.
    virtual int DeviceGadget(RemoteDevice::Kind kind) const = 0;
};

}  // namespace game

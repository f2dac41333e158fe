/*
 * Builds one action component per gadget record on the player's object and passes keys, amounts
 * and events on to them. Equip fills the table, the actions and the step order that the other
 * methods read. A gadget's number is its index in the table, and actions_ keeps that order; a
 * record whose action could not be made leaves an empty slot, which lookups and loops pass over.
 * KeysStep follows stepOrder_ instead, so which gadget gets a shared key first does not depend on
 * its number.
 */
#include "player/GadgetBelt.h"

#include <algorithm>
#include <numeric>

#include "common/BodyInput.h"
#include "platform/app/Runtime.h"
#include "platform/app/Templates.h"
#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"

namespace game {

void GadgetBelt::Equip(std::shared_ptr<const GadgetTable> table, const sc::ComponentTypes& types) {
    // A null table is replaced by an empty one, so Table() has something to refer to and the loops
    // below do nothing.
    table_ = table ? std::move(table) : std::make_shared<const GadgetTable>();
    actions_.assign(table_->size(), Ref<GadgetAction>());
    for (size_t i = 0; i < actions_.size(); ++i) {
        const GadgetRecord& r = table_->records[i];
        sc::Component* c = types.Add(gameObject(), r.behaviour);
        // A cast from null gives null, so an unregistered type and a component that handles no
        // gadget both end in the branch below; `c` tells them apart.
        auto* action = dynamic_cast<GadgetAction*>(c);
        if (!action) {
            runtime().log().Error("gadget \"" + r.key + "\": behaviour \"" + r.behaviour +
                                  (c ? "\" handles no gadget" : "\" is no registered component type") +
                                  "; the player carries none of it");
            // The component is already on the object by now, so it is switched off rather than
            // left running.
            if (c) c->SetEnabled(false);
            continue;
        }
        action->Bind(r);
        actions_[i] = action;
    }
    // The sort works on indices so that actions_ stays in table order. Steps 2, 1, 1 give the
    // order 1, 2, 0.
    stepOrder_.resize(actions_.size());
    std::iota(stepOrder_.begin(), stepOrder_.end(), 0);
    // Stable: records of one step keep their list order.
    std::stable_sort(stepOrder_.begin(), stepOrder_.end(), [this](int a, int b) {
        return table_->records[static_cast<size_t>(a)].step < table_->records[static_cast<size_t>(b)].step;
    });
}

void GadgetBelt::KeysStep() {
    const sc::Input& in = InputOf(*this);
    for (int i : stepOrder_) {
        GadgetAction* a = Action(i);
        if (!a) continue;
        const sc::KeyCode key = a->Key();
        const bool bound = key != sc::KeyCode::None;
        // An action without a key is still stepped, with both flags false, because some have work
        // that needs no press, such as the goggles' battery or the slow-motion key.
        a->Step(bound && in.GetKeyDown(key), bound && in.GetKey(key));
    }
}

GadgetAction* GadgetBelt::Action(int gadget) const {
    if (gadget < 0 || gadget >= static_cast<int>(actions_.size())) return nullptr;
    return actions_[static_cast<size_t>(gadget)].get();
}

const GadgetTable& GadgetBelt::Table() const {
    return *table_;
}

void GadgetBelt::SetGadgetAmount(int gadget, float amount) {
    if (GadgetAction* a = Action(gadget)) a->SetAmount(amount);
}

float GadgetBelt::GadgetAmount(int gadget) const {
    const GadgetAction* a = Action(gadget);
    return a ? a->Amount() : 0;
}

void GadgetBelt::SetGadgetKey(int gadget, sc::KeyCode key) {
    if (GadgetAction* a = Action(gadget)) a->SetKey(key);
}

sc::KeyCode GadgetBelt::GadgetKey(int gadget) const {
    const GadgetAction* a = Action(gadget);
    return a ? a->Key() : sc::KeyCode::None;
}

// The first match in table order wins; -1 means no action puts out that kind.
int GadgetBelt::DeviceGadget(RemoteDevice::Kind kind) const {
    for (size_t i = 0; i < actions_.size(); ++i)
        if (const GadgetAction* a = actions_[i].get(); a && a->PutsOut(kind)) return static_cast<int>(i);
    return -1;
}

bool GadgetBelt::DroneViewOpen() const {
    return std::any_of(actions_.begin(), actions_.end(), [](const Ref<GadgetAction>& a) { return a && a->DroneViewOpen(); });
}

bool GadgetBelt::NightVisionOn() const {
    return std::any_of(actions_.begin(), actions_.end(), [](const Ref<GadgetAction>& a) { return a && a->NightVisionOn(); });
}

bool GadgetBelt::SpeedBoostOn() const {
    return std::any_of(actions_.begin(), actions_.end(), [](const Ref<GadgetAction>& a) { return a && a->SpeedBoostOn(); });
}

void GadgetBelt::LeaveDeviceViews() {
    for (const Ref<GadgetAction>& a : actions_)
        if (GadgetAction* action = a.get()) action->LeaveDeviceView();
}

void GadgetBelt::PlayerDowned() {
    for (const Ref<GadgetAction>& a : actions_) {
        GadgetAction* action = a.get();
        if (!action) continue;
        // A throw, a placement or an effect's end would otherwise run on a downed player.
        a.component()->CancelAllScheduledCalls();
        // Runs after the cancel, so the action can settle its state without a leftover call
        // changing it later.
        action->PlayerDowned();
    }
}

}  // namespace game

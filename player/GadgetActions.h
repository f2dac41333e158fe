#pragma once
// The shipped gadgets' handling on the player, one action component per gadget (the types
// the records of data/gadgets.json name). Each keeps its amount and key on the Player it
// sits beside and runs that gadget's step of the Player.
namespace sc { class ComponentTypes; }

namespace game {

/// Registers the shipped gadgets' action types by their type names.
void RegisterGadgetActions(sc::ComponentTypes& types);

}  // namespace game

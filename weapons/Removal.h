#pragma once
// Removal of the weapons' networked objects: by whoever the object's rules name, over the
// network when the object is networked, locally when it is not (a local effect copy, or a
// scene played outside a room).
namespace sc { class GameObject; }

namespace game {

/// The owner removes `o` everywhere; other peers leave it to the owner.
void RemoveByOwner(sc::GameObject& o);
/// The host removes `o` everywhere; other peers leave it to the host.
void RemoveByHost(sc::GameObject& o);

}  // namespace game

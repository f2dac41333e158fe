#pragma once
// What the local player and its gadgets need of the running mission beyond MissionProgress:
// taking the player on, the outcome, a player going down, a device view, and the surfaces
// traps are placed on. The mission controller implements it; found once in the scene.
#include "common/Gadgets.h"
#include "common/MissionProgress.h"

namespace game {

class LocalPlayer;

class MissionAccess : public MissionProgress {
public:
    /// The local player has started: it becomes the controller's player, gets the selected
    /// class's loadout, and the map is chosen (host) or taken from the room.
    virtual void PlayerStarted(LocalPlayer& player) = 0;
    /// The outcome is decided and shown: nothing harms the squad any more.
    virtual bool MissionOver() const = 0;
    /// A player went down (on this peer's copy); the host recounts.
    virtual void GotDowned() = 0;
    /// A device the local player looks through says so, every frame it is viewed.
    virtual void DeviceViewed(RemoteDevice::Kind kind) = 0;
    /// The walls and floors a trap may be put on.
    virtual sc::LayerMask PlacementMask() const = 0;
};

}  // namespace game

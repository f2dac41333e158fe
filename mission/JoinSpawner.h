#pragma once
// Spawns the local player's networked body once the peer is in a room: one spawn point
// drawn at random, every template of the list at that point, facing yaw 180.
#include <string>
#include <vector>

#include "platform/net/NetCallbacks.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc { class GameObject; }

namespace game {

class JoinSpawner : public sc::Component, public sc::NetCallbacks {
    SC_COMPONENT(JoinSpawner)
public:
    // ---- configuration (scene) ----
    /// Scene objects marking the spawn points.
    std::vector<sc::Handle<sc::GameObject>> SpawnPosition;
    /// Networked templates by resource path, spawned in list order; in practice the player.
    std::vector<std::string> TemplatesToSpawn;

    /// Spawns with no prefix on the path, at the drawn point, yaw 180, interest group 0.
    /// With no spawn point (or an unset one drawn) nothing is spawned and a warning is logged.
    void OnRoomJoined() override;

    static void Reflect(sc::TypeBuilder<JoinSpawner>& t);
};

}  // namespace game

#pragma once
// Scene builders and template registration. Every peer builds its scenes the same way, in
// the same order, so that scene objects agree on their network identities.
#include <string>

#include "platform/core/Math.h"
#include <vector>

namespace sc { class Runtime; class Scene; class GameObject; class NetHub; }

namespace game {
class LevelHolder;
class Manager;
}

namespace game::content {

/// Registers MenuScene (0) and MissionScene (1) and every template on a device.
void RegisterGame(sc::Runtime& runtime);
/// Adds the device services the game uses (input, application, audio, screen, ads, the
/// room-service client). With a hub the client joins it; without, it goes online over ENet
/// as configured.
void InstallServices(sc::Runtime& runtime, sc::NetHub* hub = nullptr);
/// The mission scene (build index 1), built from the pieces in content/MissionScene.h.
void BuildMissionScene(sc::Scene& scene);

// ---- pieces, each in its own file ----
/// The networked player template (content/PlayerTemplate.cpp), at resource path
/// kPlayerTemplate.
inline constexpr const char* kPlayerTemplate = "Player";
void RegisterPlayerTemplate(sc::Runtime& runtime);

/// The nine maps from data/maps (content/Maps.cpp): one LevelHolder subtree each, in map
/// index order, parented under `parent`.
std::vector<LevelHolder*> BuildMaps(sc::Scene& scene, sc::GameObject& parent);
/// The networked templates under "Spawnables/" that maps place (content/Spawnables.cpp).
void RegisterSpawnables(sc::Runtime& runtime);
/// The guard templates under "Spawnables/" (one per kind in data/enemy.json) and the intel
/// bag (content/EnemyTemplate.cpp).
void RegisterEnemyTemplates(sc::Runtime& runtime);
/// Adds the guards and bags of data/guards.json to the maps of `m`, by map index.
void PlaceGuards(sc::Runtime& runtime, Manager& m);
/// The same from another file (tests).
void ReadGuardPlacements(sc::Runtime& runtime, const std::string& path, Manager& m);
/// The thrown and placed gadgets under "Gadgets/": grenade, flashbang, EMP, noise maker,
/// breach charges, mines (content/GadgetTemplates.cpp).
void RegisterGadgetTemplates(sc::Runtime& runtime);
/// The drone and the mini-camera under "Gadgets/" (content/DeviceTemplates.cpp).
void RegisterDeviceTemplates(sc::Runtime& runtime);
/// Security cameras, decoys and the alternative guard under "Spawnables/"
/// (content/SecurityTemplates.cpp).
void RegisterSecurityTemplates(sc::Runtime& runtime);
/// The yard's decoration tiles under "Scenery/" (content/Yard.cpp).
void RegisterYardTemplates(sc::Runtime& runtime);
/// The decorative yard, laid out by its tile generator when the scene starts.
void BuildYard(sc::Scene& scene, sc::Vec3 origin);
/// Adds the cameras, decoys and minimal guards of data/security.json to the maps of `m`,
/// by map index (content/SecurityTemplates.cpp).
void PlaceSecurity(sc::Runtime& runtime, Manager& m);
/// The same from another file (tests).
void ReadSecurityPlacements(sc::Runtime& runtime, const std::string& path, Manager& m);
/// The scene's AudioManager with its named sounds, "Ambience" among them (content/Sounds.cpp).
void BuildAudioManager(sc::Scene& scene);

/// MenuScene's contents (content/MenuScene.cpp).
void BuildMenuScene(sc::Scene& scene);
/// MissionScene's connection objects: RoomConnector, JoinSpawner with its spawn points
/// (`spawnPoints` positions), ConnectionStatus with its connecting screen, BackKeyQuit
/// (content/Connection.cpp).
void BuildConnection(sc::Scene& scene, const std::vector<sc::GameObject*>& spawnPoints);

/// The data folder: configuration "paths.data", else the folder shipped with the source.
std::string DataDir(sc::Runtime& runtime);

}  // namespace game::content

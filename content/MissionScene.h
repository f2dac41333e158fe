#pragma once
// MissionScene's named pieces. The scene is these pieces in this order (scene objects are
// numbered in creation order on every peer); tests build their mission from the same
// pieces with their own layouts and maps.
#include <vector>

#include "content/Maps.h"
#include "platform/core/Math.h"

namespace sc { class GameObject; class Scene; }

namespace game {
class Manager;
}

namespace game::content {

/// The lobby floor's colour, as a person sees it in the window.
inline constexpr sc::Color kLobbyFloorColor{0.5f, 0.42f, 0.3f};

struct LobbyLayout {
    sc::Vec3 origin{0, 0, -60};
    /// The start zone, in the lobby's frame: a few steps ahead of the spawn points.
    sc::Vec3 startZoneCenter{0, 1, -4};
    sc::Vec3 startZoneSize{10, 2, 2};
};

struct VehicleLayout {
    sc::Vec3 origin{0, 0, -120};
    /// The seats, in the bay's frame, one per player.
    std::vector<sc::Vec3> seats{{-1.2f, 1.1f, -1.5f}, {-1.2f, 1.1f, 1.5f}, {1.2f, 1.1f, -1.5f}, {1.2f, 1.1f, 1.5f}};
};

/// The mission controller (Manager, its NetView and rewarded advert) with the class table
/// and the rewards from data (data/mission.json), its HUD, pause panel and finish screen.
Manager& BuildController(sc::Scene& scene);
/// The lobby: floor, walls, spawn points, the start zone and the boards. Returns the spawn
/// points, for the connection's spawner.
std::vector<sc::GameObject*> BuildLobby(sc::Scene& scene, Manager& m, const LobbyLayout& layout = {});
/// The vehicle bay: the road to the maps and the vehicle, one kinematic body with its bed,
/// seats, interior sensor and both models (truck, helicopter), driven by its state machine
/// from data/vehicle.json: "Start" is the ride from the bay to the maps' entrance.
void BuildVehicles(sc::Scene& scene, Manager& m, const VehicleLayout& layout = {});
/// One LevelHolder subtree per map, in map index order, under "Maps".
void BuildMissionMaps(sc::Scene& scene, Manager& m, const std::vector<MapData>& maps);

}  // namespace game::content

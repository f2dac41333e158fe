// MissionScene (build index 1): the mission controller with its boards and finish screen,
// the lobby with its spawn points and start zone, both vehicles, the nine maps, the audio
// manager and the connection objects.
#include "content/Content.h"
#include "content/Maps.h"
#include "content/MissionScene.h"
#include "content/WeaponTemplates.h"
#include "common/Layers.h"
#include "content/Sensors.h"
#include "content/Widgets.h"
#include "mission/ClassObject.h"
#include "mission/ConnectionStatus.h"
#include "mission/Manager.h"
#include "mission/LevelHolder.h"
#include "platform/ads/RewardedAd.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiBuild.h"
#include "common/DetectObstruction.h"

namespace game::content {

namespace {

sc::GameObject& Box(sc::Scene& scene, const std::string& name, sc::Transform* parent, sc::Vec3 position,
                    sc::Vec3 size, const char* tag = nullptr) {
    sc::GameObject& o = scene.CreateObject(name, parent);
    o.transform().localPosition = position;
    o.layer = layers::Ground;
    if (tag) o.SetTag(tag);
    o.AddComponent<sc::BoxCollider>().size = size;
    return o;
}

sc::TextMesh& Board(sc::Scene& scene, const std::string& name, sc::Transform& parent, sc::Vec3 position,
                    const std::string& text) {
    sc::GameObject& o = scene.CreateObject(name, &parent);
    o.transform().localPosition = position;
    auto& t = o.AddComponent<sc::TextMesh>();
    t.text = text;
    return t;
}

sc::Text& Label(sc::Scene& scene, const std::string& name, sc::Transform& parent, sc::Vec2 at) {
    return AddText(scene, name, parent, at, {600, 60}, "", 36);
}

sc::Button& ButtonTo(sc::Scene& scene, const std::string& name, sc::Transform& parent, sc::Vec2 at,
                     const sc::GameObject& target, const char* component, const char* method) {
    return AddButton(scene, name, parent, at, {300, 80}, "", 36, target, component, method);
}

std::shared_ptr<sc::AnimatorController> TruckController() {
    auto c = std::make_shared<sc::AnimatorController>("Truck");
    auto& base = c->AddLayer("Base");
    base.defaultState = "Idle";
    base.AddState({.name = "Idle", .length = 1.0f, .loop = true});
    base.AddState({.name = "Start", .length = 6.0f, .loop = false, .next = "Driving"});
    base.AddState({.name = "Driving", .length = 1.0f, .loop = true});
    return c;
}

}  // namespace

Manager& BuildController(sc::Scene& scene) {
    sc::Runtime& rt = scene.runtime();
    auto batch = scene.BeginBatch();
    sc::GameObject& managerObject = scene.CreateObject("Manager");
    managerObject.AddComponent<sc::NetView>();
    Manager& m = managerObject.AddComponent<Manager>();
    m.WallFloorSpawnableLayer = sc::LayerMask::Layer(layers::Ground);
    m.classes = LoadClassTable(DataDir(rt) + "/classes.json", rt.log());
    m.SunsetMaterial = std::make_shared<sc::Material>("Sunset", sc::Color(0.98f, 0.55f, 0.30f));
    m.NightMaterial = std::make_shared<sc::Material>("Night", sc::Color(0.04f, 0.05f, 0.12f));

    // Mission HUD, pause panel and finish screen.
    sc::GameObject& hud = sc::CreateCanvas(scene, "HUD");
    m.ProgressBar = &Label(scene, "ProgressBar", hud.transform(), {0, 480});
    for (auto [field, name, x] : {std::tuple{&m.Ability1, "Ability1", 700.0f}, {&m.Ability2, "Ability2", 820.0f}}) {
        sc::RectTransform& r = sc::CreateElement(scene, name, hud.transform(), {x, -300}, {100, 100});
        *field = &r.gameObject().AddComponent<sc::Image>();
    }
    BuildGunHud(scene, hud);
    ButtonTo(scene, "PauseButton", hud.transform(), {880, 480}, managerObject, "Manager", "Pause");
    sc::RectTransform& pausePanel = sc::CreateElement(scene, "PausePanel", hud.transform(), {0, 0}, {800, 600});
    ButtonTo(scene, "PauseMainMenu", pausePanel.transform(), {0, -100}, managerObject, "Manager", "MainMenu");
    ButtonTo(scene, "PauseRestart", pausePanel.transform(), {0, 0}, managerObject, "Manager", "RestartNow");
    pausePanel.gameObject().SetActive(false);
    m.pause = &pausePanel.gameObject();

    sc::GameObject& finish = sc::CreateCanvas(scene, "LevelFinishScreen");
    m.LevelName = &Label(scene, "LevelName", finish.transform(), {0, 300});
    m.LevelFinishText = &Label(scene, "LevelFinishText", finish.transform(), {0, 200});
    m.Kills = &Label(scene, "Kills", finish.transform(), {0, 100});
    m.Intel_Collected = &Label(scene, "Intel_Collected", finish.transform(), {0, 30});
    m.Mission_Complete = &Label(scene, "Mission_Complete", finish.transform(), {0, -40});
    m.MoneyEarned = &Label(scene, "MoneyEarned", finish.transform(), {0, -110});
    // The double reward is paid by a rewarded advert, not by the button itself.
    auto& advert = managerObject.AddComponent<sc::RewardedAd>();
    sc::Button& adButton = ButtonTo(scene, "AdMoney", finish.transform(), {0, -200}, managerObject, "RewardedAd", "Show");
    advert.loadOnStart = true;
    advert.onPaid.AddCall(managerObject, "Manager", "DoubleMoney");
    m.AdMoney = &adButton.gameObject();
    ButtonTo(scene, "FinishMainMenu", finish.transform(), {-200, -320}, managerObject, "Manager", "MainMenu");
    ButtonTo(scene, "FinishRestart", finish.transform(), {200, -320}, managerObject, "Manager", "RestartNow");
    finish.SetActive(false);
    m.LevelFinishScreen = &finish;
    return m;
}

std::vector<sc::GameObject*> BuildLobby(sc::Scene& scene, Manager& m, const LobbyLayout& layout) {
    auto batch = scene.BeginBatch();
    sc::GameObject& lobby = scene.CreateObject("Lobby");
    lobby.transform().localPosition = layout.origin;
    Box(scene, "LobbyFloor", &lobby.transform(), {0, -0.5f, 0}, {24, 1, 24}, "Floor");
    for (auto [name, pos] : {std::pair{"LobbyWallN", sc::Vec3{0, 2, 12}}, {"LobbyWallS", {0, 2, -12}}})
        Box(scene, name, &lobby.transform(), pos, {24, 4, 0.5f}, "Wall");
    for (auto [name, pos] : {std::pair{"LobbyWallE", sc::Vec3{12, 2, 0}}, {"LobbyWallW", {-12, 2, 0}}})
        Box(scene, name, &lobby.transform(), pos, {0.5f, 4, 24}, "Wall");
    std::vector<sc::GameObject*> spawnPoints;
    for (int i = 0; i < 4; ++i) {
        sc::GameObject& p = scene.CreateObject("LobbySpawn" + std::to_string(i + 1), &lobby.transform());
        p.transform().localPosition = {-3.0f + 2.0f * static_cast<float>(i), 1.1f, 4};
        spawnPoints.push_back(&p);
    }
    // Bodies spawn facing -z (yaw 180); the start zone lies a few steps ahead of them.
    m.playersLobby = &BoxSensor(scene, "StartZone", &lobby.transform(), layout.startZoneCenter, layout.startZoneSize,
                                "Player");
    sc::GameObject& boards = scene.CreateObject("Boards", &lobby.transform());
    boards.transform().localPosition = {0, 2.5f, -10};
    m.playersReadytext = &Board(scene, "ReadyBoard", boards.transform(), {0, 1.5f, 0}, "");
    m.mapText = &Board(scene, "MapBoard", boards.transform(), {-6, 0, 0}, "");
    m.roomcodeText = &Board(scene, "CodeBoard", boards.transform(), {-2, 0, 0}, "");
    m.serverText = &Board(scene, "ServerBoard", boards.transform(), {2, 0, 0}, "");
    m.modeText = &Board(scene, "ModeBoard", boards.transform(), {6, 0, 0}, "");
    return spawnPoints;
}

void BuildVehicles(sc::Scene& scene, Manager& m, const VehicleLayout& layout) {
    auto batch = scene.BeginBatch();
    // The seats and their floor are shared by both vehicles, so that the one shown always
    // has somewhere to put the players.
    sc::GameObject& bay = scene.CreateObject("VehicleBay");
    bay.transform().localPosition = layout.origin;
    Box(scene, "VehicleFloor", &bay.transform(), {0, -0.5f, 0}, {6, 1, 10}, "Floor");
    for (size_t i = 0; i < layout.seats.size(); ++i) {
        sc::GameObject& seat = scene.CreateObject("Seat" + std::to_string(i + 1), &bay.transform());
        seat.transform().localPosition = layout.seats[i];
        m.NewSpawns.push_back(&seat);
    }
    // Who sits in the vehicle, for the scene's own checks and for scripts.
    BoxSensor(scene, "VehicleInterior", &bay.transform(), {0, 1.5f, 0}, {6, 3, 10}, "Player");
    sc::GameObject& truck = scene.CreateObject("Truck", &bay.transform());
    truck.AddComponent<sc::MeshRenderer>().mesh = "Truck";
    auto& truckAnim = truck.AddComponent<sc::Animator>();
    truckAnim.SetController(TruckController());
    m.Truck = &truckAnim;
    m.TruckGO = &truck;
    sc::GameObject& heli = scene.CreateObject("Helicopter", &bay.transform());
    heli.AddComponent<sc::MeshRenderer>().mesh = "Helicopter";
    heli.SetActive(false);
    m.HelicopterGO = &heli;
}

void BuildMissionMaps(sc::Scene& scene, Manager& m, const std::vector<MapData>& maps) {
    auto batch = scene.BeginBatch();
    sc::GameObject& parent = scene.CreateObject("Maps");
    for (const MapData& map : maps) m.levels.push_back(&BuildMap(scene, parent, map));
}

void BuildMissionScene(sc::Scene& scene) {
    // Every peer builds the same pieces in the same order: scene objects are numbered in
    // creation order.
    Manager& m = BuildController(scene);
    std::vector<sc::GameObject*> spawnPoints = BuildLobby(scene, m);
    BuildVehicles(scene, m);
    BuildMissionMaps(scene, m, LoadMaps(scene.runtime()));
    BuildAudioManager(scene);
    BuildConnection(scene, spawnPoints);
    m.ssc = scene.FindObjectOfType<ConnectionStatus>(true);
}

}  // namespace game::content

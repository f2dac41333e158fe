// MissionScene (build index 1): the mission controller with its boards and finish screen,
// the lobby with its spawn points and start zone, both vehicles, the nine maps, the audio
// manager and the connection objects.
#include "ads/AdsController.h"
#include "scenery/Scenery.h"
#include "content/Content.h"
#include "content/GunRecords.h"
#include "content/HudOverlay.h"
#include "content/Maps.h"
#include "content/MissionScene.h"
#include "content/WeaponTemplates.h"
#include "common/Layers.h"
#include "content/Sensors.h"
#include "content/Builders.h"
#include "content/Widgets.h"
#include "frontend/AudioManager.h"
#include "mission/BotSeats.h"
#include "mission/ClassTable.h"
#include "mission/ConnectionStatus.h"
#include "mission/Manager.h"
#include "mission/LevelHolder.h"
#include "platform/ads/RewardedAd.h"
#include "platform/render/LineRenderer.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/core/DataReader.h"
#include "platform/net/NetView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiBuild.h"
#include "common/DetectObstruction.h"

#include <nlohmann/json.hpp>

namespace game::content {

namespace {

sc::GameObject& Box(sc::Scene& scene, const std::string& name, sc::Transform* parent, sc::Vec3 position,
                    sc::Vec3 size, const char* tag, sc::Color color) {
    return SolidBox(scene, parent, name, position, size, {}, layers::Ground, tag, color);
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

// A labelled button of the mission's screens: a dark plate under white text.
constexpr sc::Color kButtonPlate{0.16f, 0.2f, 0.26f, 0.95f};
sc::Button& ButtonTo(sc::Scene& scene, const std::string& name, sc::Transform& parent, sc::Vec2 at,
                     const std::string& label, const sc::GameObject& target, const char* component,
                     const char* method) {
    sc::Button& b = AddButton(scene, name, parent, at, {300, 80}, label, 36, target, component, method);
    b.GetComponent<sc::Image>()->color = kButtonPlate;
    return b;
}

// A full-size plate behind a screen's texts, drawn first so that they stay on top of it.
void Backdrop(sc::Scene& scene, const std::string& name, sc::Transform& parent, sc::Vec2 size, sc::Color color) {
    sc::RectTransform& r = sc::CreateElement(scene, name, parent, {0, 0}, size);
    auto& image = r.gameObject().AddComponent<sc::Image>();
    image.color = color;
}

// A drawn part without a collider: a unit primitive scaled to `size`.
sc::GameObject& Part(sc::Scene& scene, sc::Transform& parent, const std::string& name, sc::PrimitiveType shape,
                     sc::Vec3 center, sc::Vec3 size, sc::Color color, sc::Vec3 rotation = {}) {
    sc::GameObject& o = scene.CreateObject(name, &parent);
    o.transform().localPosition = center;
    o.transform().localRotation = sc::Quat::Euler(rotation);
    o.transform().localScale = size;
    Shape(o, shape, color);
    return o;
}

bool NamesAStartState(const nlohmann::json& animator) {
    const auto layers = animator.find("layers");
    if (layers == animator.end() || !layers->is_array()) return false;
    for (const nlohmann::json& layer : *layers) {
        const auto states = layer.is_object() ? layer.find("states") : layer.end();
        if (states == layer.end() || !states->is_array()) continue;
        for (const nlohmann::json& state : *states)
            if (state.is_object() && state.value("name", nlohmann::json()) == "Start") return true;
    }
    return false;
}

// The vehicle's state machine from data/vehicle.json ("animator"): "Start" is the ride,
// transform curves from the bay to the maps' entrance. Without a readable file the
// vehicle keeps the states the mission plays and stays in its bay.
std::shared_ptr<const sc::AnimatorController> VehicleController(sc::Runtime& rt) {
    sc::DataReader doc = sc::DataReader::Open(DataDir(rt) + "/vehicle.json", rt.log(), "the vehicle stays in its bay");
    sc::DataReader animator = doc.Object("animator", sc::Required);
    std::shared_ptr<sc::AnimatorController> c = animator.ok() ? sc::AnimatorController::FromData(animator) : nullptr;
    doc.WarnUnknownKeys();
    if (c && c->layers.size() == 1 && c->layers[0].FindState("Start") >= 0) return c;
    // A "Start" the reader left out has had its line already.
    if (c && !NamesAStartState(animator.value()))
        rt.log().Error("vehicle.json: animator: needs one layer with a state \"Start\"; the vehicle stays in its bay");
    c = std::make_shared<sc::AnimatorController>("Vehicle");
    auto& base = c->AddLayer("Base");
    base.AddState({.name = "Idle", .length = 1.0f, .loop = true});
    base.AddState({.name = "Start", .length = 1.0f});
    return c;
}

// The truck: a cab ahead of the open bed, wheels under both.
void TruckModel(sc::Scene& scene, sc::GameObject& truck) {
    sc::Transform& t = truck.transform();
    const sc::Color body{0.24f, 0.33f, 0.22f}, glass{0.45f, 0.6f, 0.7f}, tyre{0.08f, 0.08f, 0.08f};
    Part(scene, t, "Cab", sc::PrimitiveType::Cube, {0, 1.0f, 5.4f}, {4.4f, 2.0f, 2.2f}, body);
    Part(scene, t, "Windscreen", sc::PrimitiveType::Cube, {0, 1.5f, 6.52f}, {3.8f, 0.8f, 0.05f}, glass);
    Part(scene, t, "Bonnet", sc::PrimitiveType::Cube, {0, 0.4f, 7.1f}, {4.2f, 0.8f, 1.2f}, body);
    Part(scene, t, "Canopy", sc::PrimitiveType::Cube, {0, 2.6f, 0}, {4.6f, 0.08f, 8.6f}, {0.36f, 0.4f, 0.28f});
    for (float x : {-2.25f, 2.25f})
        for (float z : {-4.2f, 4.2f})
            Part(scene, t, "CanopyPost", sc::PrimitiveType::Cube, {x, 1.3f, z}, {0.1f, 2.6f, 0.1f}, body);
    int n = 0;
    for (float x : {-2.55f, 2.55f})
        for (float z : {-2.8f, 2.2f, 6.4f})
            Part(scene, t, "Wheel" + std::to_string(++n), sc::PrimitiveType::Cylinder, {x, -0.2f, z},
                 {0.9f, 0.2f, 0.9f}, tyre, {0, 0, 90});
}

// The helicopter: a cabin around the floor, a tail boom over the rear door, skids and a
// rotor.
void HelicopterModel(sc::Scene& scene, sc::GameObject& heli) {
    sc::Transform& t = heli.transform();
    const sc::Color body{0.2f, 0.24f, 0.3f}, glass{0.45f, 0.6f, 0.7f}, dark{0.1f, 0.1f, 0.12f};
    Part(scene, t, "Roof", sc::PrimitiveType::Cube, {0, 2.7f, 0.5f}, {4.4f, 0.2f, 9.0f}, body);
    Part(scene, t, "Nose", sc::PrimitiveType::Cube, {0, 1.2f, 5.4f}, {4.0f, 2.4f, 2.0f}, body);
    Part(scene, t, "NoseGlass", sc::PrimitiveType::Cube, {0, 1.6f, 6.42f}, {3.4f, 1.2f, 0.05f}, glass);
    Part(scene, t, "TailBoom", sc::PrimitiveType::Cube, {0, 2.5f, -8.5f}, {0.8f, 0.8f, 8.0f}, body);
    Part(scene, t, "TailFin", sc::PrimitiveType::Cube, {0, 3.4f, -12.2f}, {0.15f, 1.8f, 1.2f}, body);
    Part(scene, t, "TailRotor", sc::PrimitiveType::Cylinder, {0.3f, 3.4f, -12.2f}, {1.8f, 0.03f, 1.8f}, dark,
         {0, 0, 90});
    Part(scene, t, "Mast", sc::PrimitiveType::Cylinder, {0, 3.1f, 0.5f}, {0.3f, 0.3f, 0.3f}, dark);
    Part(scene, t, "Rotor", sc::PrimitiveType::Cylinder, {0, 3.45f, 0.5f}, {11.0f, 0.02f, 11.0f},
         {0.15f, 0.15f, 0.17f, 0.6f});
    for (float x : {-2.3f, 2.3f}) Part(scene, t, "Skid", sc::PrimitiveType::Cube, {x, -0.3f, 0.5f}, {0.15f, 0.1f, 8.0f}, dark);
}

/// The rewards a mission pays, from data/mission.json ("fields": {"Manager": {...}}).
void ReadMissionRewards(sc::Runtime& rt, Manager& m) {
    sc::DataReader doc = sc::DataReader::Open(DataDir(rt) + "/mission.json", rt.log(), "missions pay nothing");
    TemplateData data;
    ReadFields(doc, data, [](const std::string& type) { return type == "Manager" ? &Manager::StaticType() : nullptr; });
    doc.WarnUnknownKeys();
    if (auto it = data.fields.find("Manager"); it != data.fields.end()) it->second.ApplyTo(m, rt.log());
}

}  // namespace

Manager& BuildController(sc::Scene& scene) {
    sc::Runtime& rt = scene.runtime();
    auto batch = scene.BeginBatch();
    sc::GameObject& managerObject = scene.CreateObject("Manager");
    managerObject.AddComponent<sc::NetView>();
    Manager& m = managerObject.AddComponent<Manager>();
    m.WallFloorSpawnableLayer = sc::LayerMask::Layer(layers::Ground);
    m.classes = LoadClasses(rt);
    ReadMissionRewards(rt, m);
    m.SunsetMaterial = std::make_shared<sc::Material>("Sunset", sc::Color(0.98f, 0.55f, 0.30f));
    m.NightMaterial = std::make_shared<sc::Material>("Night", sc::Color(0.04f, 0.05f, 0.12f));

    // Mission HUD, pause panel and finish screen.
    sc::GameObject& hud = sc::CreateCanvas(scene, "HUD");
    BuildPlayerHud(scene, hud);
    m.ProgressBar = &Label(scene, "ProgressBar", hud.transform(), {0, 480});
    for (auto [field, stock, name, x] : {std::tuple{&m.Ability1, &m.Ability1Stock, "Ability1", 700.0f},
                                         {&m.Ability2, &m.Ability2Stock, "Ability2", 820.0f}}) {
        sc::RectTransform& r = sc::CreateElement(scene, name, hud.transform(), {x, -300}, {100, 100});
        *field = &r.gameObject().AddComponent<sc::Image>();
        (*field)->sprite = "ability_empty";  // until the loadout puts a gadget's icon there
        // The count sits just under the button, off its white icon, and moves with it.
        *stock = &AddText(scene, std::string(name) + "Stock", r.transform(), {0, -74}, {100, 44}, "", 36);
    }
    // The gun's figures and sights in a group of their own, which the screens and the
    // device views hide.
    sc::RectTransform& gunHud = sc::CreateElement(scene, "GunHud", hud.transform(), {0, 0}, {1920, 1080});
    BuildGunHud(scene, gunHud.gameObject());
    m.GunHud = &gunHud.gameObject();
    sc::Text& downed = AddText(scene, "DownedText", hud.transform(), {0, 160}, {1200, 80},
                               "Downed - wait for a revive", 48);
    downed.color = sc::Color(1.0f, 0.75f, 0.7f);
    downed.raycastTarget = false;
    downed.gameObject().SetActive(false);
    m.DownedText = &downed;

    // A device view: a frame around the camera's picture and the way out of it.
    sc::RectTransform& frame = sc::CreateElement(scene, "DeviceFrame", hud.transform(), {0, 0}, {1920, 1080});
    const sc::Color edge{0.1f, 0.9f, 0.5f, 0.9f};
    for (auto [name, at, size] : {std::tuple{"Top", sc::Vec2{0, 530}, sc::Vec2{1920, 20}},
                                  {"Bottom", {0, -530}, {1920, 20}},
                                  {"Left", {-950, 0}, {20, 1080}},
                                  {"Right", {950, 0}, {20, 1080}}}) {
        auto& image = sc::CreateElement(scene, std::string("DeviceFrame") + name, frame.transform(), at, size)
                          .gameObject()
                          .AddComponent<sc::Image>();
        image.color = edge;
        image.raycastTarget = false;
    }
    sc::Text& hint = AddText(scene, "DeviceHint", frame.transform(), {0, -460}, {1400, 60}, "", 40);
    hint.color = edge;
    hint.raycastTarget = false;
    m.DeviceHint = &hint;
    frame.gameObject().SetActive(false);
    m.DeviceFrame = &frame.gameObject();

    // Upper left: on a phone the right half is the look area, which takes every finger first.
    m.PauseButton =
        &ButtonTo(scene, "PauseButton", hud.transform(), {-790, 470}, "Pause", managerObject, "Manager", "Pause")
             .gameObject();
    sc::RectTransform& pausePanel = sc::CreateElement(scene, "PausePanel", hud.transform(), {0, 0}, {800, 600});
    pausePanel.gameObject().AddComponent<sc::Image>().color = sc::Color(0.05f, 0.06f, 0.08f, 0.9f);
    AddText(scene, "PauseTitle", pausePanel.transform(), {0, 200}, {600, 80}, "Paused", 56).raycastTarget = false;
    ButtonTo(scene, "PauseResume", pausePanel.transform(), {0, 60}, "Resume", managerObject, "Manager", "Pause");
    ButtonTo(scene, "PauseRestart", pausePanel.transform(), {0, -50}, "Restart", managerObject, "Manager",
             "RestartNow");
    ButtonTo(scene, "PauseMainMenu", pausePanel.transform(), {0, -160}, "Main Menu", managerObject, "Manager",
             "MainMenu");
    pausePanel.gameObject().SetActive(false);
    m.pause = &pausePanel.gameObject();

    sc::GameObject& finish = sc::CreateCanvas(scene, "LevelFinishScreen");
    // Above the HUD and the touch controls, whose canvases draw first.
    finish.GetComponent<sc::Canvas>()->sortingOrder = 20;
    Backdrop(scene, "FinishBackdrop", finish.transform(), {1920, 1080}, sc::Color(0.03f, 0.04f, 0.06f, 0.92f));
    m.LevelName = &Label(scene, "LevelName", finish.transform(), {0, 300});
    m.LevelFinishText = &Label(scene, "LevelFinishText", finish.transform(), {0, 200});
    m.Kills = &Label(scene, "Kills", finish.transform(), {0, 100});
    m.Intel_Collected = &Label(scene, "Intel_Collected", finish.transform(), {0, 30});
    m.Mission_Complete = &Label(scene, "Mission_Complete", finish.transform(), {0, -40});
    m.MoneyEarned = &Label(scene, "MoneyEarned", finish.transform(), {0, -110});
    // The double reward is paid by a rewarded advert, not by the button itself.
    auto& advert = managerObject.AddComponent<sc::RewardedAd>();
    sc::Button& adButton =
        ButtonTo(scene, "AdMoney", finish.transform(), {0, -200}, "Double Reward", managerObject, "RewardedAd", "Show");
    advert.loadOnStart = true;
    advert.onPaid.AddCall(managerObject, "Manager", "DoubleMoney");
    // App-open adverts when the application comes back; the allowance is the menu's.
    managerObject.AddComponent<AdsController>();
    advert.onShowFailed.AddCall(managerObject, "AdsController", "ShowRewardedAdFail");
    m.AdMoney = &adButton.gameObject();
    ButtonTo(scene, "FinishMainMenu", finish.transform(), {-200, -320}, "Main Menu", managerObject, "Manager",
             "MainMenu");
    ButtonTo(scene, "FinishRestart", finish.transform(), {200, -320}, "Restart", managerObject, "Manager",
             "RestartNow");
    finish.SetActive(false);
    m.LevelFinishScreen = &finish;
    return m;
}

std::vector<sc::GameObject*> BuildLobby(sc::Scene& scene, Manager& m, const LobbyLayout& layout) {
    auto batch = scene.BeginBatch();
    sc::GameObject& lobby = scene.CreateObject("Lobby");
    lobby.transform().localPosition = layout.origin;
    const sc::Color floor = kLobbyFloorColor, wall{0.62f, 0.6f, 0.55f};
    Box(scene, "LobbyFloor", &lobby.transform(), {0, -0.5f, 0}, {24, 1, 24}, "Floor", floor);
    for (auto [name, pos] : {std::pair{"LobbyWallN", sc::Vec3{0, 2, 12}}, {"LobbyWallS", {0, 2, -12}}})
        Box(scene, name, &lobby.transform(), pos, {24, 4, 0.5f}, "Wall", wall);
    for (auto [name, pos] : {std::pair{"LobbyWallE", sc::Vec3{12, 2, 0}}, {"LobbyWallW", {-12, 2, 0}}})
        Box(scene, name, &lobby.transform(), pos, {0.5f, 4, 24}, "Wall", wall);
    std::vector<sc::GameObject*> spawnPoints;
    for (int i = 0; i < 4; ++i) {
        sc::GameObject& p = scene.CreateObject("LobbySpawn" + std::to_string(i + 1), &lobby.transform());
        p.transform().localPosition = {-3.0f + 2.0f * static_cast<float>(i), 1.1f, 4};
        spawnPoints.push_back(&p);
    }
    // Bodies spawn facing -z (yaw 180); the start zone lies a few steps ahead of them.
    m.playersLobby = &BoxSensor(scene, "StartZone", &lobby.transform(), layout.startZoneCenter, layout.startZoneSize,
                                "Player");
    // The zone's mark on the floor.
    Part(scene, lobby.transform(), "StartZoneMarker", sc::PrimitiveType::Cube,
         {layout.startZoneCenter.x, 0.01f, layout.startZoneCenter.z}, {layout.startZoneSize.x, 0.02f, layout.startZoneSize.z},
         {0.2f, 0.75f, 0.3f});
    // A sign over the zone that turns to whoever looks, and a rope along its far edge.
    // The turner mirrors what it carries; the text, mirrored back on a child, reads the
    // right way from the camera.
    sc::GameObject& sign = scene.CreateObject("StartZoneSign", &lobby.transform());
    sign.transform().localPosition = {layout.startZoneCenter.x, 2.6f, layout.startZoneCenter.z};
    sign.AddComponent<LookAtCamera>();
    Board(scene, "StartZoneSignText", sign.transform(), {}, "Ride out").transform().localScale = {-1, 1, 1};
    const float ropeZ = layout.startZoneCenter.z - layout.startZoneSize.z / 2;
    const float halfX = layout.startZoneSize.x / 2;
    sc::GameObject* posts[2];
    for (int i = 0; i < 2; ++i)
        posts[i] = &Part(scene, lobby.transform(), i == 0 ? "RopePostLeft" : "RopePostRight",
                         sc::PrimitiveType::Cylinder,
                         {layout.startZoneCenter.x + (i == 0 ? -halfX : halfX), 0.5f, ropeZ}, {0.12f, 0.5f, 0.12f},
                         {0.55f, 0.45f, 0.2f});
    auto& rope = posts[0]->AddComponent<Line>();
    auto& ropeLine = posts[0]->AddComponent<sc::LineRenderer>();
    ropeLine.SetWidth(0.04f);
    ropeLine.SetColor({0.8f, 0.1f, 0.1f});
    rope.linerend1 = &ropeLine;
    rope.linerend2 = posts[1];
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
    sc::GameObject& bay = scene.CreateObject("VehicleBay");
    bay.transform().localPosition = layout.origin;
    // The ground the vehicle drives on, from the bay to the maps' entrance, a little below
    // the lobby's and the maps' floors.
    SolidBox(scene, &bay.transform(), "Road", {30, -0.55f, 40}, {140, 1, 160}, {}, layers::Ground, "Floor",
             {0.3f, 0.32f, 0.28f});

    // The vehicle is one kinematic body that its state machine moves: its bed, rails and
    // seats are shared by both vehicle models, so that the one shown always has somewhere
    // to put the players, and whoever stands on the bed is carried along.
    sc::GameObject& vehicle = scene.CreateObject("Vehicle", &bay.transform());
    vehicle.layer = layers::Ground;
    auto& body = vehicle.AddComponent<sc::Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    auto& anim = vehicle.AddComponent<sc::Animator>();
    anim.SetController(VehicleController(scene.runtime()));
    // At rest where the ride begins.
    const auto& base = anim.controller()->layers[0];
    const auto& start = base.states[size_t(base.FindState("Start"))];
    if (!start.position.empty()) vehicle.transform().localPosition = start.position.front().value;
    if (!start.rotation.empty()) vehicle.transform().localRotation = sc::Quat::Euler(start.rotation.front().value);
    m.Truck = &anim;

    const sc::Color bed{0.3f, 0.3f, 0.3f}, rail{0.28f, 0.36f, 0.25f};
    SolidBox(scene, &vehicle.transform(), "VehicleFloor", {0, -0.15f, 0}, {4.6f, 0.3f, 8.6f}, {}, layers::Ground,
             "Floor", bed);
    // Sides higher than a seated rider can vault: holding forward in the seat must not
    // throw a rider over the side mid-ride. The back stays open for stepping out.
    for (auto [name, x] : {std::pair{"RailLeft", -2.2f}, {"RailRight", 2.2f}})
        SolidBox(scene, &vehicle.transform(), name, {x, 0.8f, 0}, {0.2f, 1.6f, 8.6f}, {}, layers::Ground, "Wall", rail);
    SolidBox(scene, &vehicle.transform(), "Bulkhead", {0, 1.0f, 4.2f}, {4.6f, 2.0f, 0.2f}, {}, layers::Ground, "Wall",
             rail);
    for (size_t i = 0; i < layout.seats.size(); ++i) {
        sc::GameObject& seat = scene.CreateObject("Seat" + std::to_string(i + 1), &vehicle.transform());
        seat.transform().localPosition = layout.seats[i];
        m.NewSpawns.push_back(&seat);
    }
    // Who sits in the vehicle, for the scene's own checks and for scripts.
    BoxSensor(scene, "VehicleInterior", &vehicle.transform(), {0, 1.5f, 0}, {4.4f, 3, 8.4f}, "Player");

    sc::GameObject& truck = scene.CreateObject("Truck", &vehicle.transform());
    TruckModel(scene, truck);
    m.TruckGO = &truck;
    sc::GameObject& heli = scene.CreateObject("Helicopter", &vehicle.transform());
    HelicopterModel(scene, heli);
    heli.SetActive(false);
    m.HelicopterGO = &heli;

    // The ride's sounds: the engine of the vehicle shown, and the wind over the open bed.
    sc::Handle<sc::GameObject> truckShown = &truck;
    sc::Scene* where = &scene;
    anim.OnStateEnter("Start", [where, truckShown](const sc::AnimatorStateInfo&) {
        AudioManager* audio = where->FindObjectOfType<AudioManager>();
        if (!audio) return;
        const sc::GameObject* t = truckShown.get();
        audio->Play(t && t->activeSelf() ? "Engine" : "Rotor");
        audio->Play("Wind");
    });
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
    PlaceGuards(scene.runtime(), m);
    PlaceSecurity(scene.runtime(), m);
    BuildAudioManager(scene);
    BuildConnection(scene, spawnPoints);
    scene.CreateObject("BotSeats").AddComponent<BotSeats>().manager = &m;
    BuildYard(scene, VehicleLayout{}.origin + sc::Vec3{-70, -0.05f, 10});
    m.ssc = scene.FindObjectOfType<ConnectionStatus>(true);
}

}  // namespace game::content

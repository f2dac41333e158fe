// MissionScene's connection objects: the room connector, the player spawner, the
// connecting screen with its way out, and the back key.
#include "content/Content.h"
#include "content/Widgets.h"
#include "mission/BackKeyQuit.h"
#include "mission/ConnectionStatus.h"
#include "mission/JoinSpawner.h"
#include "mission/RoomConnector.h"
#include "platform/input/TouchControls.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiBuild.h"

namespace game::content {

namespace {

// One on-screen control at rest under a marker named after its role, so that the stored
// layout moves it by its role's name.
template <class T>
T& Control(sc::Scene& scene, sc::Transform& root, const std::string& role, sc::Vec2 at, sc::Vec2 size) {
    auto& marker = sc::CreateElement(scene, role + "Marker", root, at, size);
    marker.gameObject().AddComponent<sc::InitialPositionMarker>();
    auto& control = sc::CreateElement(scene, role, marker.transform(), {0, 0}, size);
    return control.gameObject().AddComponent<T>();
}

// The phone's on-screen controls, in the layout the scene ships with (centre-origin
// reference pixels). The look area goes first: a finger goes to the last control under it.
sc::GameObject& TouchRig(sc::Scene& scene) {
    if (auto* root = scene.FindObjectOfType<sc::TouchControlsRoot>(true)) return root->gameObject();
    sc::GameObject& canvas = sc::CreateCanvas(scene, "Touch Canvas");
    auto& rig = sc::CreateElement(scene, "TouchControls", canvas.transform(), {0, 0}, {1920, 1080});
    rig.gameObject().AddComponent<sc::TouchControlsRoot>();
    sc::Transform& root = rig.transform();
    sc::CreateElement(scene, "LookArea", root, {480, 0}, {960, 1080}).gameObject().AddComponent<sc::TouchLookArea>();
    Control<sc::TouchStick>(scene, root, "JoystickMove", {-700, -280}, {300, 300});
    struct Button { const char* role; const char* button; sc::KeyCode key; sc::Vec2 at; float size; };
    const Button buttons[] = {
        {"Attack", "Fire1", sc::KeyCode::None, {500, -330}, 190},
        {"Aim", "Fire2", sc::KeyCode::None, {300, -400}, 140},
        {"Reload", "", sc::KeyCode::R, {820, -120}, 120},
        {"Jump", "", sc::KeyCode::B, {640, -120}, 120},
        {"LeanL", "", sc::KeyCode::Q, {-820, 120}, 120},
        {"LeanR", "", sc::KeyCode::E, {-660, 120}, 120},
        // Under the mission HUD's two ability icons.
        {"Ability1", "", sc::KeyCode::Alpha1, {700, -300}, 110},
        {"Ability2", "", sc::KeyCode::Alpha2, {820, -300}, 110},
    };
    for (const Button& b : buttons) {
        auto& button = Control<sc::TouchButton>(scene, root, b.role, b.at, {b.size, b.size});
        button.button = b.button;
        button.key = b.key;
    }
    return rig.gameObject();
}

}  // namespace

void BuildConnection(sc::Scene& scene, const std::vector<sc::GameObject*>& spawnPoints) {
    auto batch = scene.BeginBatch();

    scene.CreateObject("RoomConnector").AddComponent<RoomConnector>();

    auto& spawner = scene.CreateObject("JoinSpawner").AddComponent<JoinSpawner>();
    spawner.SpawnPosition.assign(spawnPoints.begin(), spawnPoints.end());
    spawner.TemplatesToSpawn = {kPlayerTemplate};

    scene.CreateObject("BackKeyQuit").AddComponent<BackKeyQuit>();

    sc::GameObject& statusObject = scene.CreateObject("ConnectionStatus");
    auto& status = statusObject.AddComponent<ConnectionStatus>();
    status.touchRig = &TouchRig(scene);

    sc::GameObject& canvas = sc::CreateCanvas(scene, "Connection Canvas");
    canvas.GetComponent<sc::Canvas>()->sortingOrder = 10;
    status.playersinLobby =
        &AddText(scene, "Players In Lobby", canvas.transform(), {760, 500}, {360, 60}, "0 Players", 32);

    // The connecting screen covers everything until the peer is in a room; a failed
    // connection leaves it up with its two ways back to the menu.
    auto& screen = sc::CreateElement(scene, "Connecting", canvas.transform(), {0, 0}, {1920, 1080});
    screen.gameObject().AddComponent<sc::Image>().color = sc::Color(0, 0, 0, 0.85f);
    AddText(scene, "Connecting Text", screen.transform(), {0, 120}, {900, 120}, "Connecting...", 64);
    AddButton(scene, "Main Menu", screen.transform(), {-220, -120}, {360, 90}, "Main Menu", 36, statusObject, "ConnectionStatus",
              "MainMenu");
    AddButton(scene, "Restart", screen.transform(), {220, -120}, {360, 90}, "Restart", 36, statusObject, "ConnectionStatus",
              "RestartGame");
    status.connectingObj = &screen.gameObject();
}

}  // namespace game::content

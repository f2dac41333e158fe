// MissionScene's connection objects: the room connector, the player spawner, the
// connecting screen with its way out, and the back key.
#include <map>
#include <string>

#include "content/Content.h"
#include "content/ControlsLayout.h"
#include "content/Widgets.h"
#include "frontend/Settings.h"
#include "mission/BackKeyQuit.h"
#include "mission/ConnectionStatus.h"
#include "mission/JoinSpawner.h"
#include "mission/RoomConnector.h"
#include "platform/input/TouchControls.h"
#include "platform/ui/RectTransform.h"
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
    struct Binding { const char* button; sc::KeyCode key; };
    const std::map<std::string, Binding> bindings = {
        {"Attack", {"Fire1", sc::KeyCode::None}}, {"Aim", {"Fire2", sc::KeyCode::None}},
        {"Reload", {"", sc::KeyCode::R}},         {"Jump", {"", sc::KeyCode::B}},
        {"LeanL", {"", sc::KeyCode::Q}},          {"LeanR", {"", sc::KeyCode::E}},
        {"Ability1", {"", sc::KeyCode::Alpha1}},  {"Ability2", {"", sc::KeyCode::Alpha2}},
    };
    for (const ShippedControl& c : kShippedControls) {
        if (std::string(c.role) == "JoystickMove") {
            Control<sc::TouchStick>(scene, root, c.role, c.at, {c.size, c.size});
            continue;
        }
        auto& button = Control<sc::TouchButton>(scene, root, c.role, c.at, {c.size, c.size});
        const Binding& b = bindings.at(c.role);
        button.button = b.button;
        button.key = b.key;
    }
    return rig.gameObject();
}

// The saved control layout, read back: a screen-sized copy of the menu's editor, with no
// picture of its own, whose elements the stored layout moves; the touch controls then
// come to rest on them.
void BuildLayoutReader(sc::Scene& scene, sc::GameObject& rig) {
    sc::Transform& canvas = *rig.transform().parent();
    auto& area = sc::CreateElement(scene, "HUD Layout", canvas, {0, 0}, kEditorSize);
    area.transform().localScale = {kEditorToScreen.x, kEditorToScreen.y, 1};
    auto& settings = area.gameObject().AddComponent<Settings>();
    settings.Menu = false;
    settings.touchRoot = rig.GetComponent<sc::TouchControlsRoot>();
    sc::Handle<sc::RectTransform>* roles[] = {&settings.JoystickMove, &settings.Grapple, &settings.Attack,
                                              &settings.Reload,       &settings.LeanL,   &settings.LeanR,
                                              &settings.Aim,          &settings.Ability1, &settings.Ability2};
    for (size_t i = 0; i < kShippedControls.size(); ++i) {
        const ShippedControl& c = kShippedControls[i];
        const float size = c.size / kEditorToScreen.x;
        auto& element = sc::CreateElement(scene, std::string("Layout ") + c.role, area.transform(), EditorPlace(c.at),
                                          {size, size});
        *roles[i] = &element;
        settings.UI.push_back(&element);
    }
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
    BuildLayoutReader(scene, *status.touchRig);

    sc::GameObject& canvas = sc::CreateCanvas(scene, "Connection Canvas");
    canvas.GetComponent<sc::Canvas>()->sortingOrder = 10;
    // The upper right corner: the mission's pause button is in the upper left.
    status.playersinLobby =
        &AddText(scene, "Players In Lobby", canvas.transform(), {760, 500}, {360, 60}, "0 players", 32);
    status.playersinLobby->raycastTarget = false;
    // Under the top edge, clear of the pause button and the peer count.
    status.noticeText = &AddText(scene, "Notice", canvas.transform(), {0, 440}, {1100, 60}, "", 34);
    status.noticeText->raycastTarget = false;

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

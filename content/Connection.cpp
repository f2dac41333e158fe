// MissionScene's connection objects: the room connector, the player spawner, the
// connecting screen with its way out, and the back key.
#include "content/Content.h"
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

sc::Text& AddText(sc::Scene& scene, std::string name, sc::Transform& parent, sc::Vec2 at, sc::Vec2 size,
                  std::string text, int fontSize) {
    auto& rt = sc::CreateElement(scene, std::move(name), parent, at, size);
    auto& t = rt.gameObject().AddComponent<sc::Text>();
    t.text = std::move(text);
    t.fontSize = fontSize;
    return t;
}

sc::Button& AddButton(sc::Scene& scene, std::string name, sc::Transform& parent, sc::Vec2 at, std::string label,
                      const sc::GameObject& target, std::string component, std::string method) {
    auto& rt = sc::CreateElement(scene, std::move(name), parent, at, {360, 90});
    rt.gameObject().AddComponent<sc::Image>();
    auto& button = rt.gameObject().AddComponent<sc::Button>();
    button.onClick.AddCall(target, std::move(component), std::move(method));
    AddText(scene, "Label", rt.transform(), {0, 0}, {360, 90}, std::move(label), 36);
    return button;
}

// The touch-controls root already in the scene, else an empty one under a canvas of its
// own for the player's controls to be built into.
sc::GameObject& TouchRig(sc::Scene& scene) {
    if (auto* root = scene.FindObjectOfType<sc::TouchControlsRoot>(true)) return root->gameObject();
    sc::GameObject& canvas = sc::CreateCanvas(scene, "Touch Canvas");
    auto& rig = sc::CreateElement(scene, "TouchControls", canvas.transform(), {0, 0}, {1920, 1080});
    rig.gameObject().AddComponent<sc::TouchControlsRoot>();
    return rig.gameObject();
}

}  // namespace

void BuildConnection(sc::Scene& scene, const std::vector<sc::GameObject*>& spawnPoints) {
    auto batch = scene.BeginBatch();

    scene.CreateObject("RoomConnector").AddComponent<RoomConnector>();

    auto& spawner = scene.CreateObject("JoinSpawner").AddComponent<JoinSpawner>();
    spawner.SpawnPosition = spawnPoints;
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
    AddButton(scene, "Main Menu", screen.transform(), {-220, -120}, "Main Menu", statusObject, "ConnectionStatus",
              "MainMenu");
    AddButton(scene, "Restart", screen.transform(), {220, -120}, "Restart", statusObject, "ConnectionStatus",
              "RestartGame");
    status.connectingObj = &screen.gameObject();
}

}  // namespace game::content

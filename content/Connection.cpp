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

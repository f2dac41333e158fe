#include "mission/ConnectionStatus.h"

#include <cmath>

#include "common/Scenes.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Graphic.h"

namespace game {

void ConnectionStatus::Reflect(sc::TypeBuilder<ConnectionStatus>& t) {
    t.field("players", &ConnectionStatus::players, sc::Range{0, 99})
        .field("Connected", &ConnectionStatus::Connected)
        .method("RestartGame", &ConnectionStatus::RestartGame)
        .method("MainMenu", &ConnectionStatus::MainMenu)
        .method("HideTouchControls", &ConnectionStatus::HideTouchControls);
}

void ConnectionStatus::Start() {
    if (connectingObj) connectingObj->SetActive(true);
}

void ConnectionStatus::Update() {
    if (auto* net = runtime().GetService<sc::NetClient>()) {
        if (net->InRoom()) {
            if (connectingObj) connectingObj->SetActive(false);
            players = static_cast<float>(net->RoomPlayerCount());
        }
        if (net->IsConnected()) Connected = true;
        if (Connected && !net->IsConnected()) {
            Connected = false;
            // The menu shows the line once and deletes it.
            Set(runtime().prefs(), keys::MenuNotice, "Connection lost");
            runtime().log().Warning("ConnectionStatus: the connection to the room service was lost");
            runtime().LoadScene(scenes::Menu);
        }
    }
    if (playersinLobby) playersinLobby->text = PlayersText(players);
}

std::string ConnectionStatus::PlayersText(float players) {
    const long n = std::lround(players);
    return std::to_string(n) + (n == 1 ? " player" : " players");
}

void ConnectionStatus::RestartGame() { Leave(); }
void ConnectionStatus::MainMenu() { Leave(); }

void ConnectionStatus::Leave() {
    Connected = false;
    if (auto* net = runtime().GetService<sc::NetClient>()) net->Disconnect();
    runtime().LoadScene(scenes::Menu);
}

void ConnectionStatus::HideTouchControls() {
    if (touchRig) touchRig->SetActive(false);
}

}  // namespace game

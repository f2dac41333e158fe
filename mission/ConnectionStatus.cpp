/*
 * Follows the network client frame by frame and turns its state into the connecting screen, the
 * peer count, short notices and a stored way back into the room. Update drives it all: it reads
 * the room, lets WatchRoom compare it with the last frame, lets KeepSeat store the ticket and
 * body, and then checks for a lost connection. A loss keeps the ticket for the menu, while leaving
 * through Leave forgets it; the Connected latch tells the two apart.
 */
#include "mission/ConnectionStatus.h"

#include <cmath>

#include "common/Scenes.h"
#include "frontend/StoredKeys.h"
#include "mission/Rejoin.h"
#include "mission/RoomConnector.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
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
        WatchRoom();
        KeepSeat();
        // Needs the latch as well, so a client still on its way to its first connection does not
        // count as lost. Clearing it makes the block run once per loss.
        if (Connected && !net->IsConnected()) {
            Connected = false;
            // The seat may be held for this device: the menu offers to take it back.
            if (const auto& ticket = net->rejoinTicket()) Rejoin::Keep(runtime(), *ticket);
            // The menu shows the line once and deletes it.
            Set(runtime().prefs(), keys::MenuNotice, "Connection lost");
            runtime().log().Warning("ConnectionStatus: the connection to the room service was lost");
            runtime().LoadScene(scenes::Menu);
        }
    }
    if (playersinLobby) playersinLobby->text = PlayersText(players);
    if (noticeLeft_ > 0) {
        // Unscaled time, so the line still expires while the game clock is stopped.
        noticeLeft_ -= runtime().time().unscaledDeltaTime();
        if (noticeLeft_ <= 0) notice.clear();
    }
    if (noticeText) noticeText->text = notice;
}

void ConnectionStatus::WatchRoom() {
    auto* net = runtime().GetService<sc::NetClient>();
    if (!net || !net->InRoom() || net->IsOfflineMode()) {
        // A host of 0 means there is nothing to compare with yet: the first frame in a room only
        // records its state and announces nothing.
        lastHost_ = 0;
        lastActors_.clear();
        lastAway_.clear();
        return;
    }
    const auto actors = net->Actors();
    std::set<int> now(actors.begin(), actors.end()), away;
    for (int a : actors)
        if (net->IsAway(a)) away.insert(a);
    const bool known = lastHost_ != 0;
    if (known) {
        for (int a : away)
            if (!lastAway_.count(a)) Notify(NameOf(a) + " disconnected");
        // Being back takes more than no longer being away: an actor that left the room is missing
        // from both sets and gets no notice.
        for (int a : lastAway_)
            if (!away.count(a) && now.count(a)) Notify(NameOf(a) + " is back");
        if (net->HostActor() != lastHost_) {
            const std::string who = net->IsHost() ? std::string("you are") : NameOf(net->HostActor()) + " is";
            Notify("The host left: " + who + " the host now");
        }
    }
    lastHost_ = net->HostActor();
    lastActors_ = std::move(now);
    lastAway_ = std::move(away);
}

void ConnectionStatus::KeepSeat() {
    auto* net = runtime().GetService<sc::NetClient>();
    if (!net || !net->InRoom()) return;
    // The ticket is polled every frame but written to the store only when its secret changes.
    if (const auto& ticket = net->rejoinTicket(); ticket && !sc::SameSecret(ticket->secret, keptSecret_)) {
        keptSecret_ = ticket->secret;
        // A rejoin's first ticket: the body kept before the drop is put back once it starts.
        if (auto* connector = scene().FindObjectOfType<RoomConnector>();
            connector && connector->rejoining && connector->rejoining->ticket.room == ticket->room)
            restore_ = connector->rejoining->body;
        Rejoin::Keep(runtime(), *ticket);
    }
    // Tried again each frame until the body is there to take the state. Clearing the connector's
    // copy afterwards keeps a later ticket for the same room from bringing the old state back.
    if (restore_ && Rejoin::PutBody(scene(), *restore_)) {
        runtime().log().Info("ConnectionStatus: back in the held seat, the body as it was kept");
        restore_.reset();
        if (auto* connector = scene().FindObjectOfType<RoomConnector>()) connector->rejoining.reset();
    }
    keepBodyIn_ -= runtime().time().unscaledDeltaTime();
    // The body is saved about once a second, the first time without a wait. While a restore is
    // pending nothing is saved, or the newly spawned body would overwrite the kept one.
    if (keepBodyIn_ > 0 || restore_ || !net->rejoinTicket()) return;
    keepBodyIn_ = 1;
    if (auto body = Rejoin::ReadBody(scene())) Rejoin::KeepBody(runtime(), *body);
}

std::string ConnectionStatus::NameOf(int actor) const {
    auto* net = runtime().GetService<sc::NetClient>();
    std::string name = net ? net->NickNameOf(actor) : std::string();
    return name.empty() ? "Player " + std::to_string(actor) : name;
}

// There is one line and no queue: if a player drops and the host changes in the same frame, both
// are logged but only the host notice stays up.
void ConnectionStatus::Notify(std::string line) {
    runtime().log().Info("ConnectionStatus: " + line);
    notice = std::move(line);
    noticeLeft_ = kNoticeSeconds;
}

std::string ConnectionStatus::PlayersText(float players) {
    // Rounded before the noun is chosen, so number and noun agree: 1 gives "1 player", 0 gives "0
    // players".
    const long n = std::lround(players);
    return std::to_string(n) + (n == 1 ? " player" : " players");
}

void ConnectionStatus::RestartGame() { Leave(); }
void ConnectionStatus::MainMenu() { Leave(); }

void ConnectionStatus::Leave() {
    // Cleared before Disconnect, or Update could take the departure for a loss, keep the ticket
    // again and leave the "Connection lost" notice.
    Connected = false;
    Rejoin::Forget(runtime());  // left on purpose: no seat to come back to
    if (auto* net = runtime().GetService<sc::NetClient>()) net->Disconnect();
    runtime().LoadScene(scenes::Menu);
}

void ConnectionStatus::HideTouchControls() {
    if (touchRig) touchRig->SetActive(false);
}

}  // namespace game

#pragma once
// Bots in the empty seats of a squad. On the host, when the mission starts (the squad is
// seated), it places the bots the mode asks for: single player the stored number ("play
// with bots"), a room as many as there are free places when the host chose to fill them.
// A person who joins the lobby takes a place, so the bots placed are one fewer; until the
// start the lobby's board shows the bots it will get. Bots' bodies are the host's objects,
// marked for every peer by a room property (common/Seats.h); after a hand-over the new host
// drives the marked bodies that have come to it, and a peer that is no longer host stops
// driving the ones it had.
#include <cstdint>
#include <string>
#include <vector>

#include "bots/Bots.h"
#include "common/Seats.h"
#include "platform/net/NetCallbacks.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class GameObject;
class NetClient;
class Runtime;
}  // namespace sc

namespace game {

class Manager;

/// What the play-mode menu stores for the mission: the bots single player takes (0 to 3)
/// and whether a room's host fills its empty seats.
int StoredBotCount(sc::Runtime& runtime);
bool StoredFillSeats(sc::Runtime& runtime);

/// Parses kBotBodiesProperty's text; anything but decimal ids separated by commas is left
/// out (false when something was).
bool ParseBotBodies(const std::string& text, std::vector<uint32_t>& ids);

class BotSeats : public sc::Component, public sc::NetCallbacks, public Seats {
    SC_COMPONENT(BotSeats)
public:
    // ---- configuration ----
    sc::Handle<Manager> manager;

    void Start() override;
    void Update() override;
    /// After the controller's lobby board is written: the bots to come are added to it.
    void LateUpdate() override;
    void OnRoomPropertyChanged(const std::string& key) override;
    void OnRoomJoined() override;

    int BotSeatOf(const sc::GameObject& anyPartOfBody) const override;
    int BotsToPlace() const override;
    int BotsPlaced() const override { return static_cast<int>(marked_.size()); }

private:
    sc::NetClient* Net() const;
    bool Host() const;
    void PublishFill();
    void PlaceBots(int count);
    /// Drives every marked body this peer owns as host; lets go of those it no longer may.
    void KeepDriving();
    void ReadMarks();

    std::vector<uint32_t> marked_;
    std::vector<sc::Handle<sc::GameObject>> driven_;
    bool startSeen_ = false;
    int storedBots_ = 0;
    /// -1: not published yet; 0 or 1: this host's choice, published; -2: inherited.
    int publishedFill_ = -1;
};

}  // namespace game

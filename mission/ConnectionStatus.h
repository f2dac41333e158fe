#pragma once
// The connecting screen and the room's peer count, and the way back to MenuScene when the
// connection to the room service is lost, leaving "Connection lost" for the menu to show.
// Polls the network client every frame; a loss is handled in the frame in which it is
// noticed (the scene load runs at that frame's end).
#include <set>
#include <string>

#include "mission/Rejoin.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class GameObject;
class Text;
}

namespace game {

class ConnectionStatus : public sc::Component {
    SC_COMPONENT(ConnectionStatus)
public:
    // ---- configuration (scene) ----
    /// The connecting screen: shown when the scene starts, hidden once in a room.
    sc::Handle<sc::GameObject> connectingObj;
    /// The on-screen touch controls (HideTouchControls).
    sc::Handle<sc::GameObject> touchRig;
    /// Shows the peer count: "1 player", "2 players".
    sc::Handle<sc::Text> playersinLobby;
    /// A short line on who dropped, came back or took over as host; empty when unset.
    sc::Handle<sc::Text> noticeText;

    // ---- state ----
    /// The room's peer count, kept for the lobby board.
    float players = 0;
    /// Latch: connected at least once since the scene loaded.
    bool Connected = false;
    /// The line shown for kNoticeSeconds: "Ann disconnected", "Ann is back",
    /// "The host left: Bob is the host now". Empty when none is up.
    std::string notice;
    static constexpr float kNoticeSeconds = 4;

    // ---- actions bound to interface controls ----
    /// Both leave the room service and load MenuScene.
    void RestartGame();
    void MainMenu();
    void HideTouchControls();

    /// The peer count as the lobby's corner shows it.
    static std::string PlayersText(float players);

    void Start() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<ConnectionStatus>& t);

private:
    void Leave();
    /// Notices of the room's changes since the last frame.
    void WatchRoom();
    void Notify(std::string line);
    /// The actor's nickname, or "Player 2" without one.
    std::string NameOf(int actor) const;
    /// Keeps the seat's ticket and the body in the store while in a room, and puts the
    /// body back after a rejoin.
    void KeepSeat();
    sc::SeatSecret keptSecret_;
    float keepBodyIn_ = 0;
    std::optional<KeptBody> restore_;
    int lastHost_ = 0;
    std::set<int> lastActors_, lastAway_;
    float noticeLeft_ = 0;
};

}  // namespace game

#pragma once
// Brings the local peer into a room when MissionScene loads: reads the room code, picks the
// service application by the code's first character and the region by the stored server,
// then connects once with a version string that holds the code, so that only peers with
// an equal code, version and region meet. Joins any open room of that partition, or
// creates one for four peers. With "Offline" stored as 1 it plays in a local one-peer room.
#include <optional>
#include <string>
#include <string_view>

#include "mission/Rejoin.h"
#include "platform/net/NetCallbacks.h"
#include "platform/net/NetTypes.h"
#include "platform/scene/Component.h"

namespace sc {
class Config;
class NetClient;
}

namespace game {

/// The three service applications and the configured default, from the same configuration
/// the service admits by: "net.applications.first", ".second", ".third" (GUIDs as text) and
/// the one named by "net.defaultApplication".
struct ApplicationIds {
    std::string first, second, third, configured;
    static ApplicationIds FromConfig(const sc::Config& config);
};

class RoomConnector : public sc::Component, public sc::NetCallbacks {
    SC_COMPONENT(RoomConnector)
public:
    /// Rooms hold at most this many peers.
    static constexpr int kMaxPeers = 4;
    /// Stored when the stored code reads empty.
    static constexpr std::string_view kDefaultCode = "11111";

    // ---- configuration ----
    bool AutoConnect = true;
    /// The game version, first part of the version string (0..255).
    int Version = 1;

    // ---- state ----
    /// The room code in use, read from the store when the component starts.
    std::string Code;
    /// A connection attempt is still to be made; cleared by the attempt.
    bool ConnectInUpdate = true;
    /// What the attempt uses: the service's configured connection settings, overwritten
    /// from the code and the stored server when starting.
    sc::ConnectionSettings settings;
    /// This load takes back a seat held after a drop (the menu's "Rejoin"), not a random room.
    std::optional<HeldSeat> rejoining;

    /// The application a code selects: "0…" the first, "1…"/"2…" the second, "3…"/"4…"
    /// the third; any other first character (or an empty code) the configured one.
    static std::string ApplicationFor(std::string_view code, const ApplicationIds& ids);
    /// The region of a stored "Server" value: 0 "asia", 1 "us", 2 "eu"; nullopt otherwise.
    static std::optional<std::string> RegionFor(int server);
    /// `version` in decimal, ".", the build index in decimal, then the code: "1.1" + "11111".
    static std::string VersionString(int version, int buildIndex, std::string_view code);

    void Awake() override;
    void Start() override;
    void Update() override;

    void OnServiceConnected() override;
    void OnRoomListJoined() override;
    void OnRandomJoinFailed() override;
    /// The service is at its room limit: try joining again shortly, so that a connected
    /// peer still ends in some room.
    void OnCreateRoomFailed() override;
    void RetryJoin();
    void OnConnectFailed(sc::NetCause cause) override;

    static void Reflect(sc::TypeBuilder<RoomConnector>& t);

private:
    sc::NetClient* net() const;
    /// Into the held seat, or a random room.
    void Enter();
};

}  // namespace game

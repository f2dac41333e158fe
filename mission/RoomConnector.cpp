/*
 * Turns the stored code and server into connection settings, makes one connection attempt per
 * load, then follows the network client's callbacks towards a room. Start prepares the settings
 * and closes any earlier connection, and Update makes the attempt. Both connection callbacks lead
 * to Enter, which asks for a held seat or a random room; a failed random join creates a room, and
 * a failed creation schedules another join. The rejoining member carries the held seat from Start
 * through Enter to Update, and is cleared once that seat cannot be had.
 */
#include "mission/RoomConnector.h"

#include "common/Scenes.h"

#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/core/Config.h"
#include "platform/scene/Scene.h"

namespace game {

ApplicationIds ApplicationIds::FromConfig(const sc::Config& config) {
    return {config.GetString("net.applications.first"), config.GetString("net.applications.second"),
            config.GetString("net.applications.third"), sc::DefaultConnectionSettings(config).applicationId};
}

std::string RoomConnector::ApplicationFor(std::string_view code, const ApplicationIds& ids) {
    // An empty code is mapped to '\0' because front() on an empty view is undefined; it then falls
    // to the default case. "20417" starts with '2' and selects the second application.
    switch (code.empty() ? '\0' : code.front()) {
        case '0': return ids.first;
        case '1':
        case '2': return ids.second;
        case '3':
        case '4': return ids.third;
        default: return ids.configured;
    }
}

std::optional<std::string> RoomConnector::RegionFor(int server) {
    switch (server) {
        case 0: return "asia";
        case 1: return "us";
        case 2: return "eu";
        default: return std::nullopt;
    }
}

std::string RoomConnector::VersionString(int version, int buildIndex, std::string_view code) {
    return std::to_string(version) + "." + std::to_string(buildIndex) + std::string(code);
}

void RoomConnector::Reflect(sc::TypeBuilder<RoomConnector>& t) {
    t.field("AutoConnect", &RoomConnector::AutoConnect)
        .field("Version", &RoomConnector::Version, sc::Range{0, 1000000})
        .field("Code", &RoomConnector::Code)
        .field("ConnectInUpdate", &RoomConnector::ConnectInUpdate)
        .method("RetryJoin", &RoomConnector::RetryJoin)
        .field("applicationId", "string",
               [](const RoomConnector& c) { return c.settings.applicationId; },
               [](RoomConnector& c, const std::string& s) { c.settings.applicationId = s; return true; })
        .field("region", "string", [](const RoomConnector& c) { return c.settings.region; },
               [](RoomConnector& c, const std::string& s) { c.settings.region = s; return true; });
}

sc::NetClient* RoomConnector::net() const { return runtime().GetService<sc::NetClient>(); }

void RoomConnector::Awake() {
    const sc::Config& config = runtime().config();
    settings = sc::DefaultConnectionSettings(config);
}

void RoomConnector::Start() {
    sc::Prefs& prefs = runtime().prefs();
    Code = Get(prefs, keys::Code);
    if (Code.empty()) {
        Code = std::string(kDefaultCode);
        Set(prefs, keys::Code, Code);
    }

    // A stored server outside 0 to 2 leaves the region that Awake took from the configuration.
    if (auto region = RegionFor(Get(prefs, keys::Server))) settings.region = *region;

    ApplicationIds ids = ApplicationIds::FromConfig(runtime().config());
    // The fallback is taken from the current settings, so an applicationId set through the
    // reflected field after Awake still counts for codes outside '0' to '4'.
    ids.configured = settings.applicationId;
    settings.applicationId = ApplicationFor(Code, ids);
    if (settings.applicationId.empty())
        runtime().log().Warning("RoomConnector: no application id configured for code '" + Code +
                                "'; set net.applications.first, .second and .third");

    sc::NetClient* client = net();
    if (!client) {
        runtime().log().Warning("RoomConnector: the device has no network client; staying unconnected");
        return;
    }
    // The client outlives scenes. A reload of this scene straight from a mission (a
    // restart) finds the last room still joined, with this peer's old body in it; one
    // attempt per load means starting again from a closed connection.
    client->Disconnect();
    // Chosen clears its mark as it is read, so the result is kept here for the later callbacks.
    rejoining = Rejoin::Chosen(runtime());
    if (Get(prefs, keys::Offline) == 1) client->SetOfflineMode(true);
    client->SetAutoJoinLobby(false);
}

void RoomConnector::Update() {
    if (rejoining) {
        // Polled ahead of the connection checks below, which return early once the attempt has
        // been made and would hide a refusal.
        if (sc::NetClient* client = net(); client && client->rejoinRefused()) {
            // Said on the menu, where the player chooses again.
            runtime().log().Info("RoomConnector: the held seat was refused; back to the menu");
            Rejoin::Forget(runtime());
            rejoining.reset();
            Set(runtime().prefs(), keys::MenuNotice, "Your place in the room was not kept");
            runtime().LoadScene(scenes::Menu);
            return;
        }
    }
    if (!ConnectInUpdate || !AutoConnect) return;
    sc::NetClient* client = net();
    if (!client || client->IsConnected()) return;
    // Cleared before connecting, so a failed attempt is not repeated on the next frame. While
    // there is no client, or it is still connected, the flag stays set and Update tries again.
    ConnectInUpdate = false;
    client->ConnectWithVersion(settings, VersionString(Version, scene().buildIndex(), Code));
}

void RoomConnector::Enter() {
    sc::NetClient* client = net();
    if (!client) return;
    // On success rejoining stays set, because Update still has to watch for a refusal.
    if (rejoining && !client->IsOfflineMode() && client->Rejoin(rejoining->ticket)) return;
    if (rejoining) {
        runtime().log().Warning("RoomConnector: the service holds no seats; joining a room instead");
        rejoining.reset();
        Rejoin::Forget(runtime());
    }
    client->JoinRandomRoom();
}

void RoomConnector::OnServiceConnected() { Enter(); }

void RoomConnector::OnRoomListJoined() { Enter(); }

void RoomConnector::OnRandomJoinFailed() {
    if (auto* client = net()) client->CreateRoom(kMaxPeers);
}

void RoomConnector::OnCreateRoomFailed() {
    runtime().log().Warning("RoomConnector: the service could not create a room; joining again in 2 s");
    // The string must match the method name registered in Reflect.
    ScheduleCall("RetryJoin", 2.0f);
}

void RoomConnector::RetryJoin() {
    // The connection may have dropped, or a room been entered, during the two-second wait. If this
    // join fails too, OnRandomJoinFailed tries to create a room again.
    if (auto* client = net(); client && client->IsConnected() && !client->InRoom()) client->JoinRandomRoom();
}

void RoomConnector::OnConnectFailed(sc::NetCause cause) {
    runtime().log().Warning(std::string("Cause: ") + sc::ToString(cause));
}

}  // namespace game

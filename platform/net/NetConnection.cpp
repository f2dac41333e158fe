// The client's connection state machine: connect (admission, refusals, the wall-clock
// timeout), redirects to the node that serves a room, join, leave and disconnect, offline
// mode, and what the service says of the room's membership (peers joining and leaving, the
// host's hand-over, properties). Disconnected -> Connecting -> Connected <-> Joining ->
// InRoom -> Leaving -> Connected; any state falls back to Disconnected when the
// connection ends.
#include <algorithm>
#include <type_traits>

#include "platform/app/Runtime.h"
#include "platform/net/EnetServer.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/NetClientImpl.h"
#include "platform/net/NetHub.h"
#include "platform/net/NetView.h"

namespace sc {

using namespace proto;
using netclient::State;
using Event = netclient::Event;

namespace {

bool IsLoopback(const std::string& host) { return host == "127.0.0.1" || host == "localhost"; }

// True when T is exactly one of U. References and const would break the match, so Handle decays
// the type first.
template <class T, class... U>
constexpr bool kOneOf = (std::is_same_v<T, U> || ...);

}  // namespace

ConnectionSettings DefaultConnectionSettings(const Config& config) {
    ConnectionSettings s;
    // The id takes two lookups: net.defaultApplication gives a name, and net.applications.<name>
    // gives the id. With no default set, the key read is net.applications.first.
    s.applicationId = config.GetString("net.applications." + config.GetString("net.defaultApplication", "first"));
    s.region = config.GetString("net.defaultRegion", "eu");
    return s;
}

// ---- what the game asks for ----

void NetClient::SetOfflineMode(bool on) {
    Impl& d = *impl_;
    if (on == d.offline) return;
    if (on) {
        // Disconnect must run before `offline` is set: with the flag up it would take its offline
        // branch and leave the transport open.
        if (d.state != State::Disconnected) Disconnect();
        d.offline = true;
        d.state = State::Connected;
        d.Raise(Event::Kind::ServiceConnected);
    } else {
        d.ClearRoom();
        d.offline = false;
        d.state = State::Disconnected;
    }
}

void NetClient::SetAutoJoinLobby(bool on) { impl_->autoJoinLobby = on; }

bool NetClient::ConnectWithVersion(const ConnectionSettings& settings, std::string version) {
    Impl& d = *impl_;
    if (d.offline) {
        d.log().Warning("net: ConnectWithVersion ignored in offline mode");
        return false;
    }
    if (d.state != State::Disconnected) {
        d.log().Debug("net: ConnectWithVersion ignored: already connected or connecting");
        return false;
    }
    // Both are kept beyond this call: OnTransport puts them in the Hello it sends to this endpoint
    // and again to each node a redirect leads to.
    d.settings = settings;
    d.version = std::move(version);
    // A bad argument still returns true, because the failure arrives as an event; the state stays
    // Disconnected, so the game may try again. The version is judged first, then the region: if
    // both are too long, the cause is InvalidVersion. A length equal to its limit passes.
    if (d.version.empty() || d.version.size() > netlimits::kMaxVersionLength ||
        settings.applicationId.size() > netlimits::kMaxAppIdLength || settings.region.size() > netlimits::kMaxRegionLength) {
        d.Raise(Event::Kind::ConnectFailed,
                d.version.empty() || d.version.size() > netlimits::kMaxVersionLength ? NetCause::InvalidVersion
                : settings.region.size() > netlimits::kMaxRegionLength                ? NetCause::InvalidRegion
                                                                                      : NetCause::InvalidApplicationId);
        return true;
    }
    // The result can be ignored: when it is false, ConnectFailed has already been raised.
    d.OpenTransport(settings);
    return true;
}

// The caller's transport, the hub's, or ENet to the region's endpoint (starting the
// embedded service for this machine's). False once ConnectFailed is raised.
bool NetClient::Impl::OpenTransport(const ConnectionSettings& s) {
    // These values go to Connect when a given or hub transport has no configured endpoint; the
    // ENet branch replaces both.
    std::string host = "hub";
    int port = 0;
    transport.reset();
    // EndConnection may have left this set for the previous transport; it must not apply to the
    // one opened below.
    dropTransport = false;
    if (given) {
        // A caller's transport goes where the region's endpoint is, when one is configured.
        const std::string key = "net.regions." + s.region;
        const std::string configured = s.host.empty() ? rt.config().GetString(key + ".host") : s.host;
        // Host and port fall back separately: settings with a host but port 0 take the port from
        // the configuration.
        const int configuredPort = s.port > 0 ? s.port : rt.config().GetInt(key + ".port", 0);
        if (!configured.empty() && configuredPort > 0 && configuredPort <= 65535) {
            host = configured;
            port = configuredPort;
        }
        // The move leaves `given` empty, so a later connect uses the hub or ENet.
        transport = std::move(given);
    } else if (hub) {
        transport = hub->CreateTransport();
    } else {
        const std::string key = "net.regions." + s.region;
        host = s.host.empty() ? rt.config().GetString(key + ".host") : s.host;
        port = s.port > 0 ? s.port : rt.config().GetInt(key + ".port", 0);
        if (host.empty() || port <= 0 || port > 65535) {
            log().Warning("net: no endpoint configured for region '" + s.region + "' (" + key + ")");
            Raise(Event::Kind::ConnectFailed, NetCause::NoEndpoint);
            return false;
        }
        // The embedded service has to be up before Connect below tries its port.
        MaybeStartEmbedded(host, port);
        transport = CreateEnetTransport(log());
    }
    // The state changes only after Connect succeeds, so a failure here leaves the client
    // Disconnected and free to connect again.
    if (!transport->Connect(host, port)) {
        transport.reset();
        Raise(Event::Kind::ConnectFailed, NetCause::ConnectFailed);
        return false;
    }
    endpointHost = host;
    seatToken = 0;
    state = State::Connecting;
    connectStartedAt = std::chrono::steady_clock::now();
    return true;
}

void NetClient::Disconnect() {
    Impl& d = *impl_;
    if (d.state == State::Disconnected) return;
    // The goodbye comes first because it checks the state and `welcomed` and needs the open
    // transport, all of which are reset below. The ticket goes too, since the seat is being given
    // up; EndConnection keeps it so that the device can come back.
    d.SayGoodbye();
    d.ticket.reset();
    d.ClearRoom();
    if (d.offline) {
        d.offline = false;
    } else if (d.transport) {
        d.transport->Disconnect();
        d.transport.reset();
    }
    d.outbox.clear();
    d.state = State::Disconnected;
    d.welcomed = false;
    d.seatToken = 0;
    d.Raise(Event::Kind::Disconnected, NetCause::DisconnectByClient);
}

void NetClient::Impl::SayGoodbye() {
    if (!Online() || !welcomed || !(state == State::InRoom || state == State::Joining)) return;
    std::vector<uint8_t> bytes;
    if (!Encode(proto::LeaveRoom{}, bytes)) return;
    // This bypasses the outbox, which Disconnect clears before any later frame could send it; the
    // flush pushes the message out before the transport closes.
    transport->Send(NetChannel::Reliable, bytes);
    transport->Flush();
}

void NetClient::Impl::SendKeepAlive() {
    if (!Online() || !welcomed || serviceLevel < netlimits::kServiceLevel) return;
    const double now = Now();
    if (now < keepAliveAt) return;
    // The next time counts from now, not from the missed deadline, so a long stall is followed by
    // one keep-alive and not a burst.
    keepAliveAt = now + netlimits::kKeepAliveInterval;
    if (outbox.empty()) Queue(proto::KeepAlive{});  // anything else says as much
}

bool NetClient::Rejoin(const RejoinTicket& t) {
    Impl& d = *impl_;
    // Offline mode also uses State::Connected, so it needs its own test here.
    if (d.state != State::Connected || d.offline || d.serviceLevel < netlimits::kServiceLevel || t.secret.empty()) {
        d.log().Debug("net: Rejoin ignored: not connected, in or joining a room, or the service holds no seats");
        return false;
    }
    d.rejoinRefused = false;
    d.Queue(proto::Rejoin{t.room, t.actor, t.secret});
    // The ticket is kept until the service answers: if the room is on another node, On(Welcome)
    // there sends the same Rejoin again. Joined, a refusal or the end of the connection clears it.
    d.rejoinAfter = t;
    d.state = State::Joining;
    return true;
}

bool NetClient::rejoinRefused() const { return impl_->rejoinRefused; }
const std::optional<RejoinTicket>& NetClient::rejoinTicket() const { return impl_->ticket; }
bool NetClient::IsAway(int actor) const { return impl_->away.count(actor) > 0; }

bool NetClient::JoinRandomRoom() {
    Impl& d = *impl_;
    if (d.state != State::Connected) {
        d.log().Debug("net: JoinRandomRoom ignored: not connected, or in or joining a room");
        return false;
    }
    if (d.offline) {
        d.OpenOfflineRoom();
        return true;
    }
    d.Queue(JoinRandom{});
    // Set at once, before the request has left the outbox, so a second join call in the same frame
    // is turned down.
    d.state = State::Joining;
    return true;
}

bool NetClient::CreateRoom(int maxPeers) {
    Impl& d = *impl_;
    if (d.state != State::Connected) {
        d.log().Debug("net: CreateRoom ignored: not connected, or in or joining a room");
        return false;
    }
    if (d.offline) {
        // `maxPeers` plays no part offline: the local room has one place.
        d.OpenOfflineRoom();
        return true;
    }
    // With the limit of 4, a request for 0 gives 1 and a request for 9 gives 4.
    d.Queue(proto::CreateRoom{std::clamp(maxPeers, 1, netlimits::kMaxRoomPeers)});
    d.state = State::Joining;
    return true;
}

bool NetClient::LeaveRoom() {
    Impl& d = *impl_;
    if (!d.InRoom()) return false;
    // The room is emptied at once, without waiting for the service. Online, the state is then
    // Leaving, so Handle drops spawns, calls and syncs still on their way, and RoomLeft is raised
    // only when the service confirms.
    d.ClearRoom();
    if (d.offline) {
        d.state = State::Connected;
        d.Raise(Event::Kind::RoomLeft);
    } else {
        d.Queue(proto::LeaveRoom{});
        d.state = State::Leaving;
    }
    return true;
}

// ---- the connection ----

void NetClient::Impl::EndConnection(NetCause cause) {
    // Read before the reset because it picks the event: an admitted client gets Disconnected, one
    // that never had its Welcome gets ConnectFailed. It stays true during a redirect, so a move
    // that fails is reported as Disconnected.
    const bool wasWelcomed = welcomed;
    ClearRoom();
    state = State::Disconnected;
    welcomed = false;
    seatToken = 0;
    rejoinAfter.reset();
    // The transport is only marked here, not destroyed, because this can run while one of its own
    // events is being handled.
    dropTransport = true;
    outbox.clear();
    if (wasWelcomed) Raise(Event::Kind::Disconnected, cause);
    else Raise(Event::Kind::ConnectFailed, cause);
}

void NetClient::Impl::OnTransport(TransportEvent& e) {
    switch (e.kind) {
        case TransportEvent::Kind::Connected:
            // A Hello is due in three cases: the first connect, a redirect with a seat token, and
            // a redirected rejoin. In the last two the state is still Joining, not Connecting.
            if (state == State::Connecting || seatToken != 0 || (rejoinAfter && state == State::Joining))
                Queue(Hello{kProtocolVersion, settings.applicationId, settings.region, version, nick});
            return;
        case TransportEvent::Kind::Disconnected:
            // After a refusal or a local end the state is already Disconnected, so the transport's
            // own report raises no second event.
            if (state != State::Disconnected) EndConnection(e.cause);
            return;
        case TransportEvent::Kind::Packet: break;
    }
    ++stats.packetsReceived;
    Message msg;
    if (!Decode(e.data, msg)) {
        ++stats.malformed;
        // The counter is shared with the sync warnings, so those use up this allowance of eight
        // too.
        if (warnings++ < 8) log().Warning("net: undecodable packet from the service dropped");
        return;
    }
    Handle(msg);
}

// The room is on another node: move the connection there without telling the game.
void NetClient::Impl::FollowRedirect(const proto::Redirect& m) {
    // An empty host means the same machine as now, with only the port changing.
    const std::string host = m.host.empty() ? endpointHost : m.host;
    log().Debug("net: the room is served at " + host + ":" + std::to_string(m.port) + "; moving there");
    transport->Disconnect();
    outbox.clear();  // for the node just left
    if (!transport->Connect(host, static_cast<int>(m.port))) {
        EndConnection(NetCause::ConnectFailed);
        return;
    }
    endpointHost = host;
    // A token other than 0 marks the move as under way: it lets OnTransport send the Hello, and
    // On(Welcome) trades it for the seat. The state stays Joining throughout.
    seatToken = m.token;
    connectStartedAt = std::chrono::steady_clock::now();
}

void NetClient::Impl::Handle(Message& msg) {
    std::visit(
        [&](auto& m) {
            using T = std::decay_t<decltype(m)>;
            // These handlers check the state themselves. A new message type must be added to one
            // of the two lists, or it ends in the last branch and counts as malformed.
            if constexpr (kOneOf<T, Welcome, Refused, proto::Redirect, JoinFailed, Joined, JoinDone, RoomLeft,
                                 ActorJoined, ActorLeft, SetProperty, SetOpen, proto::SetNickName, SeatToken,
                                 ActorAway, ActorBack, RejoinRedirect>) {
                On(m);
            } else if constexpr (kOneOf<T, proto::Spawn, proto::Destroy, proto::Rpc, proto::Sync>) {
                if (!InRoom()) return;
                if constexpr (std::is_same_v<T, proto::Spawn>) ApplySpawn(m);
                else if constexpr (std::is_same_v<T, proto::Destroy>) ApplyDestroy(m);
                else if constexpr (std::is_same_v<T, proto::Rpc>) ApplyRpc(m);
                else
                    for (auto& e : m.entries) ApplySync(m.actor, e);
            } else {
                ++stats.malformed;
                log().Warning(std::string("net: unexpected ") + ToString(T::kType) + " from the service");
            }
        },
        msg);
}

void NetClient::Impl::On(const Welcome& m) {
    serviceLevel = m.protocol;
    // First, before any join, so that the service holds this peer's seat and counts its
    // silence from now on.
    if (serviceLevel >= netlimits::kServiceLevel) Queue(proto::KeepAlive{});
    keepAliveAt = Now() + netlimits::kKeepAliveInterval;
    if (rejoinAfter && state == State::Joining) {
        // Arrived at the node of the held seat's room.
        Queue(proto::Rejoin{rejoinAfter->room, rejoinAfter->actor, rejoinAfter->secret});
        return;
    }
    // The exchange zeroes the token, so it is claimed once and On(Redirect) can accept another
    // move afterwards.
    if (seatToken != 0) {
        // Arrived at the room's node: the game still sees one join in progress.
        Queue(proto::ClaimSeat{std::exchange(seatToken, 0)});
        return;
    }
    if (state != State::Connecting) return;
    state = State::Connected;
    welcomed = true;
    Raise(Event::Kind::ServiceConnected);
    if (autoJoinLobby) Raise(Event::Kind::RoomListJoined);
}

void NetClient::Impl::On(const Refused& m) {
    log().Info(std::string("net: the service refused the connection: ") + ToString(m.cause));
    if (transport) transport->Disconnect();
    EndConnection(m.cause);
}

void NetClient::Impl::On(const proto::Redirect& m) {
    // Only one move at a time: a second redirect before the first token is claimed is counted as
    // malformed and ignored.
    if (state != State::Joining || seatToken != 0 || !transport) {
        ++stats.malformed;
        return;
    }
    FollowRedirect(m);
}

void NetClient::Impl::On(const JoinFailed& m) {
    if (state != State::Joining) return;
    state = State::Connected;
    // No event is raised for this one; the game learns of it from rejoinRefused().
    if (m.reason == JoinFailure::RejoinRefused) {
        log().Info("net: the service refused to give the held seat back (freed, or the ticket was used)");
        rejoinAfter.reset();
        ticket.reset();
        rejoinRefused = true;
        return;
    }
    if (m.reason == JoinFailure::TooManyRooms) Raise(Event::Kind::CreateRoomFailed);
    else if (m.reason == JoinFailure::NoOpenRoom) Raise(Event::Kind::RandomJoinFailed);
}

void NetClient::Impl::On(const Joined& m) {
    if (state != State::Joining) return;
    // This must precede the assignments below, which it would otherwise reset.
    ClearRoom();
    rejoinAfter.reset();
    rejoinRefused = false;
    ticket.reset();
    // The state is InRoom before the snapshot arrives, because Handle drops spawns and calls
    // outside a room.
    state = State::InRoom;
    roomId = m.roomId;
    localActor = m.actor;
    hostActor = m.hostActor;
    maxPeers = m.maxPeers;
    open = m.open;
    actors[localActor] = nick;
    inSnapshot = true;
}

// The end of the room's snapshot (its peers, objects and buffered calls): the game learns
// of the room only now, with everything in it.
void NetClient::Impl::On(const JoinDone&) {
    // If the game left during the snapshot the state is now Leaving, and no RoomJoined is raised.
    const bool wasInRoom = InRoom();
    inSnapshot = false;
    if (wasInRoom) Raise(Event::Kind::RoomJoined);
}

void NetClient::Impl::On(const RoomLeft&) {
    if (state != State::Leaving) return;
    state = State::Connected;
    Raise(Event::Kind::RoomLeft);
}

void NetClient::Impl::On(const ActorJoined& m) {
    if (!InRoom()) return;
    actors[m.actor] = m.nickName;
    // Peers in the snapshot were there first, so they are recorded without an event.
    if (!m.snapshot) Raise(Event::Kind::PeerJoined, NetCause::None, m.actor);
}

void NetClient::Impl::On(const SeatToken& m) {
    // A ticket that arrives after its room was left, or for another actor, is ignored.
    if (!InRoom() || m.roomId != roomId || m.actor != localActor) return;
    ticket = RejoinTicket{m.roomId, m.actor, m.secret, m.grace};
}

// The actor's connection is gone, its seat held: its objects stay as they are. When it was
// the host, the service has elected another, as for a leave.
void NetClient::Impl::On(const ActorAway& m) {
    if (!InRoom() || m.actor == localActor) return;
    away.insert(m.actor);
    if (m.hostActor != hostActor) {
        hostActor = m.hostActor;
        Raise(Event::Kind::HostChanged, NetCause::None, hostActor);
    }
}

void NetClient::Impl::On(const ActorBack& m) {
    // The host stays as it is: an actor who lost that role while away does not regain it here.
    if (InRoom()) away.erase(m.actor);
}

void NetClient::Impl::On(const RejoinRedirect& m) {
    if (state != State::Joining || !rejoinAfter || !transport) {
        ++stats.malformed;
        return;
    }
    const std::string host = m.host.empty() ? endpointHost : m.host;
    log().Debug("net: the held seat's room is served at " + host + ":" + std::to_string(m.port) + "; moving there");
    transport->Disconnect();
    outbox.clear();
    if (!transport->Connect(host, static_cast<int>(m.port))) {
        EndConnection(NetCause::ConnectFailed);
        return;
    }
    endpointHost = host;
    connectStartedAt = std::chrono::steady_clock::now();
}

// The service elects the new host when the old one leaves; every peer hears it here.
void NetClient::Impl::On(const ActorLeft& m) {
    if (!InRoom()) return;
    // Objects and the actor's entry go before the event is raised, so a PeerLeft handler no longer
    // finds them. If host 1 leaves and the message names 2, the game gets PeerLeft for 1, then
    // HostChanged for 2.
    RemoveObjectsOf(m.actor);
    actors.erase(m.actor);
    away.erase(m.actor);
    Raise(Event::Kind::PeerLeft, NetCause::None, m.actor);
    if (m.hostActor != hostActor) {
        hostActor = m.hostActor;
        Raise(Event::Kind::HostChanged, NetCause::None, hostActor);
    }
}

void NetClient::Impl::On(const SetProperty& m) {
    if (!InRoom()) return;
    SetLocalProperty(m.key, m.value);
    Raise(Event::Kind::PropertyChanged, NetCause::None, m.actor, m.key);
}

void NetClient::Impl::On(const SetOpen& m) {
    if (InRoom()) open = m.open;
}

void NetClient::Impl::On(const proto::SetNickName& m) {
    // Without the count test, operator[] would put an actor who has already left back in the list.
    if (InRoom() && actors.count(m.actor)) actors[m.actor] = m.nickName;
}

// ---- the room ----

// Back to "connected, in no room": spawned objects go, scene objects stay.
void NetClient::Impl::ClearRoom() {
    // Roots are collected first because destroying an object unregisters views, which would upset
    // a loop over the map.
    std::vector<NetView*> spawned;
    for (auto& [id, v] : views)
        if (id >= netlimits::kSceneViewEnd && v->viewId_ == v->rootId_) spawned.push_back(v);
    // The client test skips a view that an earlier destroy in this loop has already unregistered.
    for (NetView* v : spawned)
        if (v->client_ == &self) DestroyObjectOf(*v);
    // Forgetting the sequence numbers lets the first frame for an id in the next room apply
    // whatever its number.
    sync.clear();
    roomId = 0;
    localActor = hostActor = maxPeers = 0;
    open = true;
    actors.clear();
    away.clear();
    properties.clear();
    nextSerial = 1;
    inSnapshot = false;
    refusalsLogged.clear();
}

void NetClient::Impl::OpenOfflineRoom() {
    ClearRoom();
    state = State::InRoom;
    localActor = hostActor = 1;
    maxPeers = 1;
    actors[1] = nick;
    Raise(Event::Kind::RoomJoined);
}

void NetClient::Impl::SetLocalProperty(const std::string& key, const Value& value) {
    for (auto& [k, v] : properties)
        if (k == key) {
            v = value;
            return;
        }
    properties.emplace_back(key, value);
}

void NetClient::Impl::MaybeStartEmbedded(const std::string& host, int port) {
    if (!rt.config().GetBool("net.embeddedServer.enabled", true) || !IsLoopback(host)) return;
    // A reconnect to the same port keeps the running service and its rooms.
    if (embedded && embedded->port() == port) return;
    EnetServerSettings s;
    // Bound to loopback, so other devices cannot reach this service.
    s.bindAddress = "127.0.0.1";
    s.port = port;
    s.room = RoomServerSettings::FromConfig(rt.config(), &log());
    // A few games of one machine, not a public service: an idle slot costs every frame.
    s.maxConnections = s.room.maxPeers = rt.config().GetInt("net.embeddedServer.maxConnections", 32, {1, 4000}, log());
    std::string busy;  // the normal case when another game or a server already serves the port
    // A failed start is not an error: the caller goes on to connect to whatever holds the port,
    // and an `embedded` from before stays in place.
    if (auto server = EnetServer::Start(s, log(), &busy)) {
        embedded = std::move(server);
        log().Info("net: serving rooms in-process on 127.0.0.1:" + std::to_string(port));
    } else {
        log().Info("net: 127.0.0.1:" + std::to_string(port) + " is served by another program (" + busy + ")");
    }
}

}  // namespace sc

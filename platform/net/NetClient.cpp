// NetClient's public face, the events it raises to the game, and its frame: incoming
// packets are applied in BeginFrame, in the order the service sent them, and what the game
// queued leaves in EndFrame. The other pieces are listed in NetClientImpl.h.
#include "platform/net/NetClient.h"

#include <algorithm>

#include "platform/app/Runtime.h"
#include "platform/net/EnetServer.h"
#include "platform/net/NetCallbacks.h"
#include "platform/net/NetClientImpl.h"
#include "platform/net/NetView.h"
#include "platform/scene/Scene.h"

namespace sc {

using namespace proto;
using netclient::State;
using Event = netclient::Event;

namespace {

// Cuts to at most `max` bytes without splitting a UTF-8 character. Bytes of the form 10xxxxxx
// continue a character, so the cut moves left until it stands before a leading byte. With max 4
// and "abc" followed by a two-byte character, s[4] is a continuation byte, n drops to 3 and "abc"
// remains.
std::string CutUtf8(std::string s, size_t max) {
    if (s.size() <= max) return s;
    size_t n = max;
    while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;  // not inside a character
    s.resize(n);
    return s;
}

}  // namespace

NetClient::Impl::Impl(NetClient& s, Runtime& r, NetHub* h) : self(s), rt(r), hub(h) {
    syncRate = rt.config().GetFloat("net.syncRate", 15.0f, {1, 60}, rt.log());
}

NetClient::Impl::~Impl() = default;

Log& NetClient::Impl::log() { return rt.log(); }
double NetClient::Impl::Now() const { return rt.time().realtimeSinceStartup(); }

// Only records the event. Game callbacks run later, from FlushEvents, and not in the middle of the
// change that raised it.
void NetClient::Impl::Raise(Event::Kind kind, NetCause cause, int actor, std::string key) {
    events.push_back({kind, cause, actor, std::move(key)});
}

// Encodes at once, so a message that does not fit is reported here and not at the end of the
// frame. The bytes wait in the outbox until EndFrame. While the client is not Online the message
// is dropped without a log line.
void NetClient::Impl::Queue(const Message& m) {
    if (!Online()) return;
    std::vector<uint8_t> bytes;
    if (!Encode(m, bytes)) {
        log().Error(std::string("net: message not sent, a field is out of range or it is over ") +
                    std::to_string(netlimits::kMaxPacketBytes) + " bytes: " + ToString(TypeOf(m)));
        return;
    }
    outbox.push_back({TypeOf(m) == MsgType::Sync ? NetChannel::Sync : NetChannel::Reliable, std::move(bytes)});
}

void NetClient::Impl::Refusal(const std::string& line) {
    // Once the counter reaches 16 further lines are dropped, so a stream of refused calls cannot
    // flood the log.
    if (warnings >= 16) return;
    ++warnings;
    log().Warning(line);
}

void NetClient::Impl::Deliver(const Event& e) {
    const size_t nListeners = listeners.size();
    // A copy, because callbacks may add or remove listeners while the loop runs. Listeners come
    // first and scene components after them, so the index tells which of the two checks below
    // applies.
    std::vector<NetCallbacks*> targets = listeners;
    for (NetCallbacks* cb : rt.scene().FindObjectsOfType<NetCallbacks>()) targets.push_back(cb);
    for (size_t i = 0; i < targets.size(); ++i) {
        NetCallbacks* cb = targets[i];
        // Skip what an earlier callback of this event removed, destroyed or deactivated.
        if (i < nListeners) {
            // Compares addresses only: a listener that has been removed may already be dead and
            // must not be touched.
            if (std::find(listeners.begin(), listeners.end(), cb) == listeners.end()) continue;
        } else if (auto* c = dynamic_cast<Component*>(cb); !c || c->destroyed() || !c->isActiveAndEnabled()) {
            continue;
        }
        switch (e.kind) {
            case Event::Kind::ServiceConnected: cb->OnServiceConnected(); break;
            case Event::Kind::RoomListJoined: cb->OnRoomListJoined(); break;
            case Event::Kind::ConnectFailed: cb->OnConnectFailed(e.cause); break;
            case Event::Kind::Disconnected: cb->OnDisconnected(e.cause); break;
            case Event::Kind::RandomJoinFailed: cb->OnRandomJoinFailed(); break;
            case Event::Kind::CreateRoomFailed: cb->OnCreateRoomFailed(); break;
            case Event::Kind::RoomJoined: cb->OnRoomJoined(); break;
            case Event::Kind::RoomLeft: cb->OnRoomLeft(); break;
            case Event::Kind::PeerJoined: cb->OnPeerJoined(e.actor); break;
            case Event::Kind::PeerLeft: cb->OnPeerLeft(e.actor); break;
            case Event::Kind::HostChanged: cb->OnHostChanged(e.actor); break;
            case Event::Kind::PropertyChanged: cb->OnRoomPropertyChanged(e.key); break;
        }
    }
}

void NetClient::Impl::FlushEvents() {
    if (delivering) return;  // the outer loop delivers what callbacks raise
    delivering = true;
    // Events raised by a callback join the back of the queue and go out in this same loop. The
    // guard stops callbacks that keep raising events for each other after 100000 deliveries; what
    // is left stays queued for the next call.
    for (int guard = 0; !events.empty() && guard < 100000; ++guard) {
        Event e = std::move(events.front());
        events.pop_front();
        Deliver(e);
    }
    delivering = false;
}

void NetClient::Impl::Poll() {
    std::vector<TransportEvent> incoming;
    transport->Poll(Now(), incoming);
    for (auto& e : incoming) {
        if (dropTransport) break;
        OnTransport(e);
        // Delivered after each transport event, so that callbacks see the state right after that
        // packet and not after the whole batch.
        FlushEvents();
    }
    // Wall time: a service that accepts the connection but never admits the peer. (ENet
    // gives up on an endpoint that does not answer at all well before this.)
    if ((state == State::Connecting || seatToken != 0) &&
        std::chrono::steady_clock::now() - connectStartedAt > std::chrono::seconds(15)) {
        transport->Disconnect();
        EndConnection(NetCause::Timeout);
    }
    // The reset waits until here because the code above still uses the transport, and the timeout
    // branch calls Disconnect on it.
    if (dropTransport) {
        transport.reset();
        dropTransport = false;
    }
}

NetClient::NetClient(Runtime& runtime) : impl_(std::make_unique<Impl>(*this, runtime, nullptr)) {}
NetClient::NetClient(Runtime& runtime, NetHub& hub) : impl_(std::make_unique<Impl>(*this, runtime, &hub)) {}
NetClient::NetClient(Runtime& runtime, std::unique_ptr<ClientTransport> transport)
    : impl_(std::make_unique<Impl>(*this, runtime, nullptr)) {
    impl_->given = std::move(transport);
}

NetClient::~NetClient() {
    // Views still registered lose their back pointer first, so that none of them is left pointing
    // at a dead client.
    for (auto& [id, v] : impl_->views) v->client_ = nullptr;
    impl_->SayGoodbye();
    if (impl_->transport) impl_->transport->Disconnect();
}

// Defined by exclusion: a newly added State counts as connected unless it is listed here.
bool NetClient::IsConnected() const { return impl_->state != State::Disconnected && impl_->state != State::Connecting; }
bool NetClient::InRoom() const { return impl_->InRoom(); }
bool NetClient::IsHost() const { return impl_->IsHost(); }
bool NetClient::IsOfflineMode() const { return impl_->offline; }

int NetClient::RoomPlayerCount() const { return InRoom() ? static_cast<int>(impl_->actors.size()) : 0; }
int NetClient::RoomMaxPeers() const { return InRoom() ? impl_->maxPeers : 0; }

float NetClient::RoundTripMs() const { return impl_->transport ? impl_->transport->RoundTripMs() : -1.0f; }
bool NetClient::IsRoomOpen() const { return InRoom() && impl_->open; }

void NetClient::SetRoomOpen(bool open) {
    Impl& d = *impl_;
    if (!d.IsHost()) {
        d.log().Warning("net: SetRoomOpen: only the host of a room may open or close it");
        return;
    }
    // Set without waiting for the service, so IsRoomOpen gives the new answer at once.
    d.open = open;
    d.Queue(SetOpen{0, open});
}

void NetClient::SetRoomProperty(const std::string& key, const Value& value) {
    Impl& d = *impl_;
    if (!d.InRoom()) {
        d.log().Warning("net: SetRoomProperty('" + key + "') outside a room; ignored");
        return;
    }
    if (!d.IsHost()) {
        d.log().Warning("net: SetRoomProperty('" + key + "'): only the host of a room may set its properties");
        return;
    }
    // The property limit applies to new keys only; a room that is full can still change the values
    // it has.
    const bool known = GetRoomProperty(key).has_value();
    if (key.empty() || key.size() > netlimits::kMaxPropertyKeyLength || !Impl::ValidValue(value) ||
        (!known && d.properties.size() >= size_t(netlimits::kMaxRoomProperties))) {
        d.log().Warning("net: SetRoomProperty('" + key + "') refused: key, value or property count out of bounds");
        return;
    }
    d.SetLocalProperty(key, value);
    if (d.Online()) d.Queue(SetProperty{0, key, value});  // the service's echo raises the event
    else d.Raise(Event::Kind::PropertyChanged, NetCause::None, d.localActor, key);
}

// An empty result means either that there is no room or that the key is not set.
std::optional<Value> NetClient::GetRoomProperty(std::string_view key) const {
    if (!InRoom()) return std::nullopt;
    for (auto& [k, v] : impl_->properties)
        if (k == key) return v;
    return std::nullopt;
}

int NetClient::LocalActor() const { return impl_->localActor; }
int NetClient::HostActor() const { return impl_->hostActor; }

std::vector<int> NetClient::Actors() const {
    std::vector<int> out;
    for (auto& [a, _] : impl_->actors) out.push_back(a);
    return out;
}

void NetClient::SetNickName(std::string name) {
    Impl& d = *impl_;
    // The limit counts bytes, so a name in a non-Latin script is cut after fewer characters.
    d.nick = CutUtf8(std::move(name), netlimits::kMaxNickNameLength);
    // Keeps NickNameOf for the local actor in step with NickName without an answer from the
    // service.
    if (d.InRoom()) d.actors[d.localActor] = d.nick;
    if (d.welcomed) d.Queue(proto::SetNickName{0, d.nick});
}

const std::string& NetClient::NickName() const { return impl_->nick; }

std::string NetClient::NickNameOf(int actor) const {
    auto it = impl_->actors.find(actor);
    return it == impl_->actors.end() ? std::string() : it->second;
}

// Owner 0 stands for the current host, so the name returned for such a view changes when the host
// does.
std::string NetClient::OwnerNickName(const NetView& view) const {
    if (!InRoom()) return impl_->nick;
    return NickNameOf(view.ownerActor() == 0 ? impl_->hostActor : view.ownerActor());
}

// Adding a listener twice has no effect, so one RemoveListener is enough. The pointer is kept
// without ownership: a listener must be removed before it dies.
void NetClient::AddListener(NetCallbacks& listener) {
    auto& l = impl_->listeners;
    if (std::find(l.begin(), l.end(), &listener) == l.end()) l.push_back(&listener);
}

void NetClient::RemoveListener(NetCallbacks& listener) { std::erase(impl_->listeners, &listener); }

const NetClient::Stats& NetClient::stats() const { return impl_->stats; }

void NetClient::BeginFrame() {
    Impl& d = *impl_;
    // Runs when the load count has changed, ahead of any packet, so that incoming messages meet
    // the current scene.
    if (d.indexedLoads != d.rt.sceneLoads()) d.IndexScene(d.rt.scene());
    // The embedded server goes first and takes in what has arrived for it before this client polls
    // for its own packets.
    if (d.embedded) d.embedded->Service(0);
    if (d.transport) d.Poll();
    // Catches events raised outside Poll's packet loop, such as the property change that
    // SetRoomProperty raises itself when no service will echo it.
    d.FlushEvents();
}

void NetClient::EndFrame() {
    Impl& d = *impl_;
    // This and the keep-alive come before the outbox is emptied, so whatever they queue leaves in
    // the same frame.
    if (d.Online() && d.InRoom()) d.CollectSync();
    d.SendKeepAlive();
    if (d.transport) {
        for (auto& [channel, bytes] : d.outbox) d.transport->Send(channel, bytes);
        // Counts packets handed to the transport, which may still drop one, as EnetTransport::Send
        // does before the connect event.
        d.stats.packetsSent += d.outbox.size();
        d.outbox.clear();
        d.transport->Flush();
    }
    if (d.embedded) d.embedded->Flush();
}

// Views with owner 0 belong to whoever is host. With local actor 2 as host, views owned by 2 and
// by 0 are mine; once actor 3 is host, only those owned by 2 are. Outside a room or offline, every
// view is.
bool NetClient::IsMine(const NetView& view) const {
    const Impl& d = *impl_;
    if (!d.InRoom() || d.offline) return true;
    return view.ownerActor() == d.localActor || (view.ownerActor() == 0 && d.hostActor == d.localActor);
}

}  // namespace sc

/*
 * Runs the room server and its clients inside one process, with a time-ordered queue of flights in
 * place of a network. A transport collects packets on Send and hands them over on Flush; Launch
 * gives each a delivery time, and Pump delivers what is due to the server or to a transport's
 * inbox, then ticks the server. The server answers through Send and Drop, which use the same
 * queue, and the client sees the result at its next Poll. Both ends share a link entry, which
 * Forget erases once neither side has it open and no transport is attached.
 */
#include "platform/net/NetHub.h"

#include <algorithm>
#include <queue>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/net/Transport.h"

namespace sc {

NetHubSettings NetHubSettings::Accepting(std::vector<std::string> applicationIds) {
    NetHubSettings s;
    s.server.applicationIds = std::move(applicationIds);
    return s;
}

namespace {

class HubTransport;

// One message under way on a link. Connect and Disconnect travel to the server, Closed and
// Connected to the client, Packet either way; cause matters for Closed only, data for Packet only.
struct Flight {
    enum class Kind : uint8_t { Connect, Disconnect, Packet, Closed, Connected };
    double at = 0;
    // Breaks ties between flights due at the same moment, so with no latency they arrive in launch
    // order.
    uint64_t order = 0;
    PeerId link = 0;
    bool toServer = true;
    Kind kind = Kind::Packet;
    NetChannel channel = NetChannel::Reliable;
    NetCause cause = NetCause::None;
    uint32_t syncSeq = 0;  // order of unreliable packets on their link and direction
    std::vector<uint8_t> data;
};

// priority_queue keeps its largest element on top, so "later" counts as larger and the earliest
// flight surfaces. Flights (at 0.2, order 5), (0.1, 7) and (0.1, 6) come out as 6, 7, 5.
struct Later {
    bool operator()(const Flight& a, const Flight& b) const {
        return a.at != b.at ? a.at > b.at : a.order > b.order;
    }
};

struct Link {
    HubTransport* transport = nullptr;
    bool serverOpen = false;  // the room logic knows the peer
    bool clientOpen = true;   // the client end still listens
    double lastReliable[2] = {0, 0};  // [toServer] delivery time of the latest reliable flight
    // Counted up before use, so the first packet is number 1 and passes the check against the
    // initial 0 in syncDelivered.
    uint32_t syncSent[2] = {0, 0};
    uint32_t syncDelivered[2] = {0, 0};
};

}  // namespace

struct NetHub::Impl : RoomServerOutput {
    // Declaration order matters here: settings is filled first because random and server are built
    // from it, and log is bound before server takes it.
    NetHubSettings settings;
    Log ownLog;
    Log& log;
    Random random;
    RoomServer server;
    double clock = 0;
    uint64_t order = 0;
    uint64_t lost = 0;
    // Ids are not reused, so a flight left over from an erased link finds no entry and is
    // discarded. 0 stays free as a transport's value before its first Connect.
    PeerId nextLink = 1;
    std::priority_queue<Flight, std::vector<Flight>, Later> flights;
    std::unordered_map<PeerId, Link> links;

    Impl(NetHubSettings s, Log* l)
        : settings(std::move(s)), log(l ? *l : ownLog), random(settings.seed), server(settings.server, *this, log) {}

    // Latency 0.1 with jitter 0.05 gives 0.1 to 0.15 seconds. Without jitter no random number is
    // drawn, so switching it on changes the draws that loss sees for the same seed.
    double Delay() {
        double d = settings.latency;
        if (settings.jitter > 0) d += random.Range(0.0f, static_cast<float>(settings.jitter));
        return d;
    }

    void Launch(Flight f) {
        auto it = links.find(f.link);
        if (it == links.end()) return;
        Link& l = it->second;
        const int dir = f.toServer ? 1 : 0;
        f.at = clock + Delay();
        if (f.kind == Flight::Kind::Packet && f.channel == NetChannel::Sync) {
            // A lost packet leaves before it gets a sequence number or an order, but its delay has
            // already been drawn from the generator.
            if (settings.loss > 0 && random.value() < settings.loss) {
                ++lost;
                return;
            }
            f.syncSeq = ++l.syncSent[dir];
        } else {
            // Reliable traffic, connects and closes keep their order on a link.
            f.at = std::max(f.at, l.lastReliable[dir]);
            // If the last reliable flight is due at 1.30 and this one would land at 1.25, it is
            // held until 1.30, and its higher order number then puts it second.
            l.lastReliable[dir] = f.at;
        }
        f.order = ++order;
        flights.push(std::move(f));
    }

    // ---- RoomServerOutput ----
    void Send(PeerId to, NetChannel channel, std::span<const uint8_t> packet) override {
        auto it = links.find(to);
        if (it == links.end() || !it->second.serverOpen) return;
        Flight f;
        f.link = to;
        f.toServer = false;
        f.channel = channel;
        // The span belongs to the caller and the flight may wait in the queue, so it needs its own
        // copy of the bytes.
        f.data.assign(packet.begin(), packet.end());
        Launch(std::move(f));
    }
    void Drop(PeerId peer, NetCause cause) override {
        auto it = links.find(peer);
        if (it == links.end()) return;
        // Cleared at once, not on delivery: later Sends to the peer and its packets still under
        // way are ignored from here on. Closed follows the reliable order, so reliable packets
        // sent earlier still arrive before it.
        it->second.serverOpen = false;
        Flight f;
        f.link = peer;
        f.toServer = false;
        f.kind = Flight::Kind::Closed;
        f.cause = cause;
        Launch(std::move(f));
    }

    void Deliver(Flight& f);
    void Pump(double now) {
        clock = std::max(clock, now);
        while (!flights.empty() && flights.top().at <= clock) {
            // Taken off the queue before delivery, because Deliver can launch new flights and so
            // change the queue. With no delay those are due immediately and this same loop
            // delivers them.
            Flight f = flights.top();
            flights.pop();
            Deliver(f);
        }
        // Whatever the tick sends stays queued until the next Pump, even with zero latency.
        server.Tick(clock);
    }
    // A link closed by the server alone must stay, since the Closed flight still needs it to find
    // the transport.
    void Forget(PeerId link) {
        auto it = links.find(link);
        if (it != links.end() && !it->second.serverOpen && !it->second.clientOpen && !it->second.transport)
            links.erase(it);
    }
};

namespace {

class HubTransport : public ClientTransport {
public:
    explicit HubTransport(NetHub::Impl& hub) : hub_(&hub) {}
    ~HubTransport() override {
        Disconnect();
        if (hub_) {
            if (auto it = hub_->links.find(link_); it != hub_->links.end()) it->second.transport = nullptr;
            // Erases the entry now if the server does not have the link open; otherwise that
            // happens when the Disconnect flight lands.
            hub_->Forget(link_);
        }
    }

    // The address is ignored. True means only that the attempt has started: the Connect flight
    // leaves without waiting for Flush, and success arrives later as a Connected event.
    bool Connect(const std::string&, int) override {
        if (!hub_ || open_) return false;
        link_ = hub_->nextLink++;
        Link& l = hub_->links[link_];
        l.transport = this;
        open_ = true;
        Flight f;
        f.link = link_;
        f.kind = Flight::Kind::Connect;
        hub_->Launch(std::move(f));
        return true;
    }
    // Discards unread events and unflushed packets, and puts no Disconnected event in its own
    // inbox. If the service closed the connection first, there is nothing left to announce.
    void Disconnect() override {
        inbox_.clear();
        pending_.clear();
        if (!hub_ || !open_) return;
        open_ = false;
        auto it = hub_->links.find(link_);
        if (it == hub_->links.end()) return;
        it->second.clientOpen = false;
        Flight f;
        f.link = link_;
        f.kind = Flight::Kind::Disconnect;
        hub_->Launch(std::move(f));
    }
    void Send(NetChannel channel, std::span<const uint8_t> packet) override {
        if (!hub_ || !open_) return;
        pending_.push_back({channel, std::vector<uint8_t>(packet.begin(), packet.end())});
    }
    void Flush() override {
        if (!hub_) return;
        for (auto& [channel, data] : pending_) {
            Flight f;
            f.link = link_;
            f.channel = channel;
            f.data = std::move(data);
            hub_->Launch(std::move(f));
        }
        pending_.clear();
        // Pumping at the current clock moves no time but delivers what is due, so without delay
        // the server has handled these packets before Flush returns.
        hub_->Pump(hub_->clock);
    }
    void Poll(double now, std::vector<TransportEvent>& out) override {
        if (hub_) {
            // Each device counts its own time from its start; one that starts after the hub
            // has run a while is read from where the hub's clock stood, or the service's
            // clock would stand still (no token refills, no delayed delivery) until it caught up.
            if (!timed_) offset_ = std::max(0.0, hub_->clock - now);
            timed_ = true;
            // With the hub at 40 and a first poll at 2, the offset is 38 and a poll at 3 counts as
            // 41. A device ahead of the hub gets offset 0 and pulls the clock forward.
            hub_->Pump(now + offset_);
        }
        for (auto& e : inbox_) out.push_back(std::move(e));
        inbox_.clear();
    }

    // After a Disconnected event nothing more is accepted until the next Connect, so it is the
    // last event of its connection.
    void Receive(TransportEvent e) {
        if (!open_) return;
        if (e.kind == TransportEvent::Kind::Disconnected) open_ = false;
        inbox_.push_back(std::move(e));
    }
    // The pointer is cleared first, so later calls skip the hub. The event goes straight to the
    // inbox, which Poll still hands out without a hub.
    void HubGone() {
        hub_ = nullptr;
        if (open_) Receive({TransportEvent::Kind::Disconnected, NetChannel::Reliable, NetCause::DisconnectByServer, {}});
    }

private:
    NetHub::Impl* hub_;
    PeerId link_ = 0;
    // True from the Connect call, before the service has answered, so packets may be sent without
    // waiting for Connected.
    bool open_ = false;
    bool timed_ = false;
    double offset_ = 0;  // added to the device's time to give the hub's
    std::vector<TransportEvent> inbox_;
    std::vector<std::pair<NetChannel, std::vector<uint8_t>>> pending_;
};

}  // namespace

void NetHub::Impl::Deliver(Flight& f) {
    auto it = links.find(f.link);
    if (it == links.end()) return;
    Link& l = it->second;
    const int dir = f.toServer ? 1 : 0;
    if (f.kind == Flight::Kind::Packet && f.channel == NetChannel::Sync) {
        // Unreliable sequenced: a packet overtaken by a newer one is dropped.
        if (f.syncSeq <= l.syncDelivered[dir]) return;
        // If 7 arrives before 6, this becomes 7 and the late 6 is discarded; a gap left by a
        // missing number does no harm.
        l.syncDelivered[dir] = f.syncSeq;
    }
    if (f.toServer) {
        switch (f.kind) {
            case Flight::Kind::Connect: {
                // Set before OnConnect so that replies sent from inside it are not refused by
                // Send.
                l.serverOpen = true;
                server.OnConnect(f.link, clock);
                // Looked up afresh because OnConnect may Drop the peer; it then gets Closed and no
                // Connected.
                auto again = links.find(f.link);
                if (again != links.end() && again->second.serverOpen) {
                    Flight c;
                    c.link = f.link;
                    c.toServer = false;
                    c.kind = Flight::Kind::Connected;
                    Launch(std::move(c));
                }
                break;
            }
            case Flight::Kind::Disconnect:
                // A peer the server has already dropped is not reported to it a second time.
                if (l.serverOpen) {
                    l.serverOpen = false;
                    server.OnDisconnect(f.link);
                }
                // May erase the entry, so l must not be used after this.
                Forget(f.link);
                break;
            case Flight::Kind::Packet:
                if (l.serverOpen) server.OnReceive(f.link, f.channel, f.data, clock);
                break;
            default: break;
        }
        return;
    }
    if (!l.transport || !l.clientOpen) return;
    auto* t = static_cast<HubTransport*>(l.transport);
    switch (f.kind) {
        case Flight::Kind::Connected: t->Receive({TransportEvent::Kind::Connected, NetChannel::Reliable, NetCause::None, {}}); break;
        case Flight::Kind::Closed:
            l.clientOpen = false;
            t->Receive({TransportEvent::Kind::Disconnected, NetChannel::Reliable, f.cause, {}});
            break;
        case Flight::Kind::Packet: t->Receive({TransportEvent::Kind::Packet, f.channel, NetCause::None, std::move(f.data)}); break;
        default: break;
    }
}

NetHub::NetHub(NetHubSettings settings, Log* log) : impl_(std::make_unique<Impl>(std::move(settings), log)) {}

NetHub::~NetHub() {
    for (auto& [id, link] : impl_->links)
        if (link.transport) static_cast<HubTransport*>(link.transport)->HubGone();
}

std::unique_ptr<ClientTransport> NetHub::CreateTransport() { return std::make_unique<HubTransport>(*impl_); }

void NetHub::Pump(double now) { impl_->Pump(now); }
double NetHub::now() const { return impl_->clock; }

void NetHub::DisconnectAll(NetCause cause) {
    for (auto& [id, link] : impl_->links) {
        if (!link.serverOpen) continue;
        // Closed before OnDisconnect, so the server's Sends to this peer are ignored. The client's
        // event skips the queue and its delay, and entries stay in the table, which keeps the
        // loop's iterator valid.
        link.serverOpen = false;
        impl_->server.OnDisconnect(id);
        if (link.transport && link.clientOpen) {
            link.clientOpen = false;
            static_cast<HubTransport*>(link.transport)
                ->Receive({TransportEvent::Kind::Disconnected, NetChannel::Reliable, cause, {}});
        }
    }
}

// Affects only flights launched from now on. After a cut from 0.5 to 0, a new reliable packet
// still waits behind those already queued in its direction.
void NetHub::SetLatency(double latency, double jitter) {
    impl_->settings.latency = std::max(0.0, latency);
    impl_->settings.jitter = std::max(0.0, jitter);
}
void NetHub::SetLoss(float loss) { impl_->settings.loss = std::clamp(loss, 0.0f, 1.0f); }

RoomServer& NetHub::server() { return impl_->server; }
const RoomServer& NetHub::server() const { return impl_->server; }
uint64_t NetHub::lostPackets() const { return impl_->lost; }

}  // namespace sc

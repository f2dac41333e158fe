/*
 * Adapts one ENet client host with a single peer to the ClientTransport interface. Connect
 * resolves the name and starts the handshake, Poll turns ENet's events into TransportEvents, and
 * Send and Flush hand packets over and push them out. Packets are accepted only once Poll has seen
 * the connect event, so a caller has to keep polling between Connect and its first Send. The host
 * is made by the first Connect and reused by later ones, while the peer pointer is cleared
 * whenever a connection ends.
 */
#include "platform/net/EnetTransport.h"

#include <enet/enet.h>

#include "platform/core/Log.h"

namespace sc {

namespace {

// The disconnect data is read as a NetCause when it lies in 1..NoEndpoint. Anything else,
// including the 0 that ENet reports for a timeout, is judged by how far the connection got: 0
// gives Timeout after a connect and ConnectFailed before one.
NetCause CauseOf(uint32_t data, bool wasConnected) {
    if (data > 0 && data <= static_cast<uint32_t>(NetCause::NoEndpoint)) return static_cast<NetCause>(data);
    return wasConnected ? NetCause::Timeout : NetCause::ConnectFailed;
}

class EnetTransport : public ClientTransport {
public:
    explicit EnetTransport(Log& log) : log_(log) {}
    ~EnetTransport() override {
        // Has to precede the destroy, because it still flushes through the host.
        Disconnect();
        if (host_) enet_host_destroy(host_);
    }

    bool Connect(const std::string& hostName, int port) override {
        // One connection at a time: a second call fails, even while the first attempt is pending,
        // until the peer is cleared.
        if (peer_) return false;
        if (!host_) {
            enet_initialize();
            host_ = enet_host_create(nullptr, 1, kNetChannelCount, 0, 0);
            if (!host_) {
                log_.Error("net: cannot create an ENet client host");
                return false;
            }
            // ENet uses no checksum by default, and both ends must set the same one or packets are
            // discarded.
            host_->checksum = enet_crc32;
            host_->maximumPacketSize = netlimits::kMaxPacketBytes;
        }
        ENetAddress address{};
        if (enet_address_set_host(&address, hostName.c_str()) != 0) {
            log_.Warning("net: cannot resolve '" + hostName + "'");
            return false;
        }
        address.port = static_cast<enet_uint16>(port);
        // The magic number reaches the server as the data of its connect event. A non-null peer
        // means only that the attempt has begun; the outcome arrives through Poll.
        peer_ = enet_host_connect(host_, &address, kNetChannelCount, netlimits::kProtocolMagic);
        if (!peer_) return false;
        // An endpoint that does not answer at all is given up on within a few seconds.
        enet_peer_timeout(peer_, 32, 2000, 4000);
        connected_ = false;
        return true;
    }

    float RoundTripMs() const override {
        return peer_ && connected_ ? static_cast<float>(peer_->roundTripTime) : -1.0f;
    }

    void Disconnect() override {
        if (!peer_) return;
        // This resets the peer at once and raises no local disconnect event, so the fields are
        // cleared here and Poll reports no Disconnected for it.
        enet_peer_disconnect_now(peer_, static_cast<uint32_t>(NetCause::DisconnectByClient));
        enet_host_flush(host_);
        peer_ = nullptr;
        connected_ = false;
    }

    void Send(NetChannel channel, std::span<const uint8_t> packet) override {
        if (!peer_ || !connected_) return;
        if (packet.size() > netlimits::kMaxPacketBytes) {
            // The service would drop it anyway; better said here, where the caller is.
            log_.Error("net: packet of " + std::to_string(packet.size()) + " bytes not sent: over the limit of " +
                       std::to_string(netlimits::kMaxPacketBytes));
            return;
        }
        ENetPacket* p = enet_packet_create(packet.data(), packet.size(),
                                           channel == NetChannel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        // ENet takes over the packet only when the send succeeds; after a failure it is still ours
        // to free.
        if (p && enet_peer_send(peer_, static_cast<enet_uint8>(channel), p) < 0) enet_packet_destroy(p);
    }

    void Flush() override {
        if (host_) enet_host_flush(host_);
    }

    int WaitHandle() const override { return host_ ? static_cast<int>(host_->socket) : -1; }

    void Poll(double, std::vector<TransportEvent>& out) override {
        if (!host_) return;
        ENetEvent ev;
        while (host_ && enet_host_service(host_, &ev, 0) > 0) {
            switch (ev.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    connected_ = true;
                    // Patient with a phone that stalls for a few seconds, yet notices a dead link.
                    enet_peer_timeout(peer_, 32, 5000, 15000);
                    out.push_back({TransportEvent::Kind::Connected, NetChannel::Reliable, NetCause::None, {}});
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    if (ev.channelID < kNetChannelCount)
                        out.push_back({TransportEvent::Kind::Packet, static_cast<NetChannel>(ev.channelID),
                                       NetCause::None,
                                       std::vector<uint8_t>(ev.packet->data, ev.packet->data + ev.packet->dataLength)});
                    // The payload was copied into the event, so the packet can go, also when its
                    // channel was out of range and nothing was pushed.
                    enet_packet_destroy(ev.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    // Built before connected_ is cleared below, since CauseOf needs the value from
                    // before this event.
                    out.push_back({TransportEvent::Kind::Disconnected, NetChannel::Reliable, CauseOf(ev.data, connected_), {}});
                    peer_ = nullptr;
                    connected_ = false;
                    break;
                case ENET_EVENT_TYPE_NONE: break;
            }
        }
    }

private:
    Log& log_;
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
};

}  // namespace

std::unique_ptr<ClientTransport> CreateEnetTransport(Log& log) { return std::make_unique<EnetTransport>(log); }

}  // namespace sc

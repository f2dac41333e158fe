#include "platform/net/EnetServer.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/net/RoomDirectory.h"

namespace sc {

struct EnetServer::Impl : RoomServerOutput {
    Log& log;
    ENetHost* host = nullptr;
    int port = 0;
    RoomServer room;
    std::unordered_map<PeerId, ENetPeer*> peers;
    PeerId nextPeer = 1;

    Impl(const EnetServerSettings& s, Log& l) : log(l), room(s.room, *this, l) {}
    ~Impl() override {
        if (!host) return;
        for (auto& [id, peer] : peers) enet_peer_disconnect_now(peer, static_cast<uint32_t>(NetCause::DisconnectByServer));
        enet_host_flush(host);
        enet_host_destroy(host);
    }

    static double Now() { return EnetServer::Now(); }

    void Send(PeerId to, NetChannel channel, std::span<const uint8_t> packet) override {
        auto it = peers.find(to);
        if (it == peers.end()) return;
        ENetPacket* p = enet_packet_create(packet.data(), packet.size(),
                                           channel == NetChannel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (p && enet_peer_send(it->second, static_cast<enet_uint8>(channel), p) < 0) enet_packet_destroy(p);
    }

    void Drop(PeerId id, NetCause cause) override {
        auto it = peers.find(id);
        if (it == peers.end()) return;
        it->second->data = nullptr;
        // Later: what was queued for the peer (the refusal and its cause) goes out first.
        enet_peer_disconnect_later(it->second, static_cast<uint32_t>(cause));
        peers.erase(it);
    }

    void Handle(ENetEvent& ev) {
        const double now = Now();
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                // Not speaking our protocol: gone before anything is allocated for it.
                if (ev.data != netlimits::kProtocolMagic) {
                    enet_peer_disconnect_now(ev.peer, static_cast<uint32_t>(NetCause::ProtocolMismatch));
                    return;
                }
                const PeerId id = nextPeer++;
                ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
                peers[id] = ev.peer;
                room.OnConnect(id, now);
                return;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                const auto id = static_cast<PeerId>(reinterpret_cast<uintptr_t>(ev.peer->data));
                if (id != 0 && ev.channelID < kNetChannelCount)
                    room.OnReceive(id, static_cast<NetChannel>(ev.channelID),
                                   std::span<const uint8_t>(ev.packet->data, ev.packet->dataLength), now);
                enet_packet_destroy(ev.packet);
                return;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                const auto id = static_cast<PeerId>(reinterpret_cast<uintptr_t>(ev.peer->data));
                ev.peer->data = nullptr;
                if (id != 0 && peers.erase(id)) room.OnDisconnect(id);
                return;
            }
            case ENET_EVENT_TYPE_NONE: return;
        }
    }
};

EnetServer::EnetServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EnetServer::~EnetServer() = default;

std::unique_ptr<EnetServer> EnetServer::Start(const EnetServerSettings& settings, Log& log, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<EnetServer> {
        if (error) *error = why;
        else log.Error("net server: " + why);
        return nullptr;
    };
    enet_initialize();
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, settings.bindAddress.c_str()) != 0)
        return fail("bad bind address '" + settings.bindAddress + "'");
    if (settings.port <= 0 || settings.port > 65535) return fail("bad port " + std::to_string(settings.port));
    address.port = static_cast<enet_uint16>(settings.port);
    auto impl = std::make_unique<Impl>(settings, log);
    // A few slots beyond the admitted peers, so that a connection over the limit can still
    // be told why it is refused ("ServerFull") instead of timing out.
    const size_t peers = static_cast<size_t>(std::clamp(settings.maxConnections + 16, 1, 4095));
    impl->host = enet_host_create(&address, peers, kNetChannelCount, 0, 0);
    if (!impl->host)
        return fail("cannot listen on " + settings.bindAddress + ":" + std::to_string(settings.port) + " (in use?)");
    impl->host->checksum = enet_crc32;
    impl->host->duplicatePeers = static_cast<size_t>(std::max(1, settings.peersPerAddress));
    impl->host->maximumPacketSize = netlimits::kMaxPacketBytes;
    impl->port = settings.port;
    if (settings.directory) {
        RoomNode node;
        node.id = settings.nodeId.empty() ? settings.bindAddress + ":" + std::to_string(settings.port) : settings.nodeId;
        node.host = settings.advertiseHost;
        node.port = settings.port;
        node.roomCapacity = settings.room.maxRooms;
        impl->room.JoinDirectory(*settings.directory, node, Impl::Now());
    }
    return std::unique_ptr<EnetServer>(new EnetServer(std::move(impl)));
}

void EnetServer::Service(int timeoutMs) {
    ENetEvent ev;
    int r = enet_host_service(impl_->host, &ev, static_cast<enet_uint32>(std::max(0, timeoutMs)));
    while (r > 0) {
        impl_->Handle(ev);
        r = enet_host_service(impl_->host, &ev, 0);
    }
    impl_->room.Tick(impl_->Now());
}

double EnetServer::Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void EnetServer::Flush() { enet_host_flush(impl_->host); }
int EnetServer::port() const { return impl_->port; }
RoomServer& EnetServer::room() { return impl_->room; }

}  // namespace sc

#include "platform/net/EnetServer.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/net/RoomDirectory.h"

namespace sc {

namespace {

// What ENet will assemble at all. Packets between the protocol's limit and this are
// received, acknowledged and then dropped and counted, so that a sender's reliable channel
// goes on; past this ENet could not acknowledge them and the channel would stall for good.
constexpr size_t kMaxAssembledBytes = 64 * 1024;
constexpr size_t kMaxWaitingBytes = 512 * 1024;

// Markers of the refusal events the intercept hands to Handle (a receive without a packet).
constexpr enet_uint8 kWrongMagicEvent = 0xFF;
constexpr enet_uint8 kOversizedEvent = 0xFE;

// Looks into each datagram before ENet does: a connect that does not carry this protocol's
// magic is dropped before ENet gives it a peer slot, and a fragment of a packet past what
// ENet will assemble is reported instead of stalling its sender's channel in silence. Has no
// context but the host, so it tells Handle through the event it may return.
int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent* event) {
    const enet_uint8* data = host->receivedData;
    const size_t length = host->receivedDataLength;
    if (length < 2) return 0;
    enet_uint16 peerId = 0;
    std::memcpy(&peerId, data, 2);
    peerId = ENET_NET_TO_HOST_16(peerId);
    const enet_uint16 flags = peerId & ENET_PROTOCOL_HEADER_FLAG_MASK;
    if (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return 0;  // ENet refuses these itself
    peerId &= ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    size_t at = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : 2;
    if (host->checksum) at += sizeof(enet_uint32);
    auto report = [&](enet_uint8 kind, enet_uint32 value, ENetPeer* peer) {
        if (!event) return 1;
        event->type = ENET_EVENT_TYPE_RECEIVE;
        event->peer = peer;
        event->packet = nullptr;
        event->channelID = kind;
        event->data = value;
        return 1;
    };
    while (at + sizeof(ENetProtocolCommandHeader) <= length) {
        ENetProtocol command;
        const enet_uint8 type = data[at] & ENET_PROTOCOL_COMMAND_MASK;
        const size_t size = enet_protocol_command_size(type);
        if (size == 0 || at + size > length) return 0;
        std::memcpy(&command, data + at, size);
        at += size;
        switch (type) {
            case ENET_PROTOCOL_COMMAND_CONNECT:
                if (ENET_NET_TO_HOST_32(command.connect.data) != netlimits::kProtocolMagic)
                    return report(kWrongMagicEvent, 0, nullptr);
                break;
            case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: {
                const enet_uint32 total = ENET_NET_TO_HOST_32(command.sendFragment.totalLength);
                if (total > host->maximumPacketSize) {
                    ENetPeer* peer = peerId < host->peerCount ? &host->peers[peerId] : nullptr;
                    if (peer && (peer->address.host != host->receivedAddress.host ||
                                 peer->address.port != host->receivedAddress.port || !peer->data))
                        peer = nullptr;
                    return report(kOversizedEvent, total, peer);
                }
                at += ENET_NET_TO_HOST_16(command.sendFragment.dataLength);
                break;
            }
            case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
                at += ENET_NET_TO_HOST_16(command.sendReliable.dataLength);
                break;
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
                at += ENET_NET_TO_HOST_16(command.sendUnreliable.dataLength);
                break;
            case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
                at += ENET_NET_TO_HOST_16(command.sendUnsequenced.dataLength);
                break;
            default: break;
        }
    }
    return 0;
}

std::string AddressText(const ENetAddress& a) {
    char ip[64] = "?";
    enet_address_get_host_ip(&a, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(a.port);
}

// Bytes ENet holds for one peer: counted up on send, down when ENet frees the packet (sent,
// or for reliable packets acknowledged). Outlives the peer while ENet still holds packets.
struct PeerBacklog {
    size_t bytes = 0;
    int packets = 0;
    bool orphan = false;
};

void ENET_CALLBACK Released(ENetPacket* packet) {
    auto* b = static_cast<PeerBacklog*>(packet->userData);
    if (!b) return;
    b->bytes -= packet->dataLength;
    if (--b->packets == 0 && b->orphan) delete b;
}

}  // namespace

struct EnetServer::Impl : RoomServerOutput {
    Log& log;
    ENetHost* host = nullptr;
    int port = 0;
    RoomServer room;
    std::unordered_map<PeerId, ENetPeer*> peers;
    std::unordered_map<PeerId, PeerBacklog*> backlogs;
    PeerId nextPeer = 1;
    RoomServerOutput* door = nullptr;

    Impl(const EnetServerSettings& s, Log& l) : log(l), room(s.room, *this, l) {}
    ~Impl() override {
        if (!host) return;
        for (auto& [id, peer] : peers) enet_peer_disconnect_now(peer, static_cast<uint32_t>(NetCause::DisconnectByServer));
        enet_host_flush(host);
        enet_host_destroy(host);  // frees every packet, so every orphan too
        for (auto& [id, b] : backlogs) delete b;
    }

    void ForgetBacklog(PeerId id) {
        auto it = backlogs.find(id);
        if (it == backlogs.end()) return;
        if (it->second->packets == 0) delete it->second;
        else it->second->orphan = true;
        backlogs.erase(it);
    }

    size_t Backlog(PeerId id) const override {
        if (id & kSecondDoorPeerBit) return door ? door->Backlog(id) : 0;
        auto it = backlogs.find(id);
        return it == backlogs.end() ? 0 : it->second->bytes;
    }

    static double Now() { return EnetServer::Now(); }

    void Send(PeerId to, NetChannel channel, std::span<const uint8_t> packet) override {
        if (to & kSecondDoorPeerBit) {
            if (door) door->Send(to, channel, packet);
            return;
        }
        auto it = peers.find(to);
        if (it == peers.end()) return;
        ENetPacket* p = enet_packet_create(packet.data(), packet.size(),
                                           channel == NetChannel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (!p) return;
        auto& b = backlogs[to];
        if (!b) b = new PeerBacklog;
        p->userData = b;
        p->freeCallback = Released;
        b->bytes += p->dataLength;
        ++b->packets;
        if (enet_peer_send(it->second, static_cast<enet_uint8>(channel), p) < 0) enet_packet_destroy(p);
    }

    void Drop(PeerId id, NetCause cause) override {
        if (id & kSecondDoorPeerBit) {
            if (door) door->Drop(id, cause);
            return;
        }
        auto it = peers.find(id);
        if (it == peers.end()) return;
        it->second->data = nullptr;
        // Later: what was queued for the peer (the refusal and its cause) goes out first.
        enet_peer_disconnect_later(it->second, static_cast<uint32_t>(cause));
        peers.erase(it);
        ForgetBacklog(id);
    }

    void Handle(ENetEvent& ev) {
        const double now = Now();
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                // Not speaking our protocol (the intercept normally stops these first).
                if (ev.data != netlimits::kProtocolMagic) {
                    room.OnWrongMagic(AddressText(ev.peer->address));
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
                if (!ev.packet) return Refusal(ev);
                const auto id = static_cast<PeerId>(reinterpret_cast<uintptr_t>(ev.peer->data));
                if (ev.packet->dataLength > netlimits::kMaxPacketBytes) {
                    if (id != 0) room.OnOversized(id, ev.packet->dataLength);
                } else if (id != 0 && ev.channelID < kNetChannelCount)
                    room.OnReceive(id, static_cast<NetChannel>(ev.channelID),
                                   std::span<const uint8_t>(ev.packet->data, ev.packet->dataLength), now);
                enet_packet_destroy(ev.packet);
                return;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                const auto id = static_cast<PeerId>(reinterpret_cast<uintptr_t>(ev.peer->data));
                ev.peer->data = nullptr;
                if (id != 0 && peers.erase(id)) {
                    ForgetBacklog(id);
                    room.OnDisconnect(id);
                }
                return;
            }
            case ENET_EVENT_TYPE_NONE: return;
        }
    }

    // What the intercept refused.
    void Refusal(ENetEvent& ev) {
        if (ev.channelID == kWrongMagicEvent) return room.OnWrongMagic(AddressText(host->receivedAddress));
        if (ev.channelID != kOversizedEvent) return;
        const auto id = ev.peer ? static_cast<PeerId>(reinterpret_cast<uintptr_t>(ev.peer->data)) : 0;
        if (id == 0) return;  // the rest of a packet whose peer is already gone
        room.OnOversized(id, ev.data);
        // ENet cannot take it, so its reliable channel would wait for it for ever.
        log.Warning("net server: peer " + std::to_string(id) + " dropped: it sends packets past anything it may send");
        ev.peer->data = nullptr;
        enet_peer_disconnect_now(ev.peer, static_cast<uint32_t>(NetCause::MalformedTraffic));
        peers.erase(id);
        ForgetBacklog(id);
        room.OnDisconnect(id);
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
    impl->host->maximumPacketSize = kMaxAssembledBytes;
    impl->host->maximumWaitingData = kMaxWaitingBytes;
    impl->host->intercept = Intercept;
    impl->port = settings.port;
    if (settings.directory) {
        RoomNode node;
        node.id = settings.nodeId.empty() ? settings.bindAddress + ":" + std::to_string(settings.port) : settings.nodeId;
        node.host = settings.advertiseHost;
        node.port = settings.port;
        node.roomCapacity = settings.room.maxRooms;
        impl->room.JoinDirectory(*settings.directory, node, Impl::Now(), settings.heldRooms);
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
void EnetServer::AttachDoor(RoomServerOutput* door) { impl_->door = door; }
int EnetServer::WaitHandle() const { return static_cast<int>(impl_->host->socket); }

}  // namespace sc

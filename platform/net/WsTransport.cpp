/*
 * Holds one WebSocket client connection over libwebsockets (lws) and turns what happens on it into
 * TransportEvents. Connect begins the handshake, and the rest happens in Callback, which lws runs
 * from inside Poll, Flush or Connect itself; without those calls nothing moves. Received frames
 * and changes of state collect in events_ until Poll hands them over, while packets to send wait
 * in queue_ until the socket is writable. wsi_ names the live connection, and callbacks for
 * another one raise no event.
 */
#include "platform/net/WsTransport.h"

#include <libwebsockets.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <openssl/ssl.h>

#include <deque>

#include "platform/core/Log.h"
#include "platform/net/WsFrame.h"

namespace sc {

namespace {

constexpr size_t kMaxAssembledBytes = 64 * 1024;

// Undoes the server's mapping: kCloseCauseBase + 2 gives cause 2. A status at or below the base,
// or past NoEndpoint, counts as DisconnectByServer, so a cause added after NoEndpoint needs this
// bound moved.
NetCause CauseOfClose(int status) {
    const int cause = status - wsframe::kCloseCauseBase;
    if (cause > 0 && cause <= static_cast<int>(NetCause::NoEndpoint)) return static_cast<NetCause>(cause);
    return NetCause::DisconnectByServer;
}

class LwsTransport : public WsTransport {
public:
    LwsTransport(Log& log, WsTransportSettings settings) : log_(log), settings_(std::move(settings)) {}
    ~LwsTransport() override {
        Disconnect();
        // The context goes before the SSL_CTX it was given, which lws uses but does not free.
        if (context_) lws_context_destroy(context_);
        if (ssl_) SSL_CTX_free(ssl_);
    }

    // False means that a connection already exists or no context could be made. Any other failure
    // returns true and is told as a Disconnected event with ConnectFailed.
    bool Connect(const std::string& host, int port) override {
        if (wsi_) return false;
        if (!context_ && !CreateContext()) return false;
        connected_ = false;
        closeStatus_ = 0;
        refusedStatus_ = 0;
        host_ = host;
        lws_client_connect_info ci{};
        ci.context = context_;
        ci.address = host_.c_str();
        ci.port = port;
        ci.path = settings_.path.c_str();
        ci.host = host_.c_str();
        ci.origin = settings_.origin.empty() ? nullptr : settings_.origin.c_str();
        ci.ssl_connection = settings_.tls ? LCCSCF_USE_SSL : 0;
        ci.pwsi = &pending_;
        failed_ = false;
        // lws may report an error before the call returns, while wsi_ is still null. This flag
        // lets Callback accept that report, and failed_ then keeps it from being told twice.
        connecting_ = true;
        lws* wsi = lws_client_connect_via_info(&ci);
        connecting_ = false;
        if (failed_) return true;  // already told, from within the call
        // No connection and no error callback either, so the event is raised here.
        if (!wsi) Failed();
        wsi_ = wsi;
        return true;
    }

    void Disconnect() override {
        if (!wsi_) return;
        lws* wsi = wsi_;
        // Cleared before the kill below, which runs the close callback at once: Callback then no
        // longer sees a live connection and raises no event.
        wsi_ = nullptr;
        connected_ = false;
        // A fresh queue, so that packets meant for this connection do not go out on the next one.
        queue_ = wsframe::SendQueue(LWS_PRE);
        lws_set_timeout(wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_SYNC);  // no event follows
    }

    void Send(NetChannel channel, std::span<const uint8_t> packet) override {
        // Packets sent before the Connected event or after the end are discarded silently, not
        // kept for later.
        if (!wsi_ || !connected_) return;
        if (packet.size() > netlimits::kMaxPacketBytes) {
            log_.Error("net: packet of " + std::to_string(packet.size()) + " bytes not sent: over the limit of " +
                       std::to_string(netlimits::kMaxPacketBytes));
            return;
        }
        queue_.Push(channel, packet);
        lws_callback_on_writable(wsi_);
    }

    // Sends the bytes exactly as given, as a text or binary message, with neither the channel
    // framing nor the size limit of Send.
    void SendFrame(std::span<const uint8_t> bytes, bool binary) override {
        if (!wsi_ || !connected_) return;
        // The buffer starts with the LWS_PRE spare bytes that lws_write needs in front of the
        // payload.
        raw_.push_back({std::vector<uint8_t>(LWS_PRE), binary});
        raw_.back().first.insert(raw_.back().first.end(), bytes.begin(), bytes.end());
        lws_callback_on_writable(wsi_);
    }

    void Flush() override {
        // A negative timeout makes lws return without waiting. Events that arise here stay in
        // events_ for the next Poll.
        if (context_ && wsi_) lws_service(context_, -1);
    }

    void Poll(double, std::vector<TransportEvent>& out) override {
        if (context_) lws_service(context_, -1);
        for (auto& e : events_) out.push_back(std::move(e));
        events_.clear();
    }

    int WaitHandle() const override { return wsi_ ? static_cast<int>(lws_get_socket_fd(wsi_)) : -1; }
    int refusedStatus() const override { return refusedStatus_; }

private:
    // Runs on the first Connect; later ones reuse the context, and with it the TLS settings made
    // here.
    bool CreateContext() {
        lws_set_log_level(LLL_ERR, nullptr);
        protocols_[0].name = "strikecell-client";
        protocols_[0].callback = &LwsTransport::Callback;
        protocols_[0].rx_buffer_size = 4096;
        lws_context_creation_info info{};
        info.port = CONTEXT_PORT_NO_LISTEN;
        info.protocols = protocols_;
        info.user = this;
        info.gid = -1;
        info.uid = -1;
        info.fd_limit_per_thread = 8;
        info.options = LWS_SERVER_OPTION_JUST_USE_RAW_ORIGIN;  // the origin as given, as a browser sends it
        if (settings_.tls) {
            // Our own TLS context, which we free: lws's own keeps the system's certificates
            // past the end of its context.
            info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
            ssl_ = SSL_CTX_new(TLS_client_method());
            // A given caFile takes the place of the system's certificates and is not added to
            // them.
            const bool trusted = ssl_ && (settings_.caFile.empty()
                                              ? SSL_CTX_set_default_verify_paths(ssl_) == 1
                                              : SSL_CTX_load_verify_locations(ssl_, settings_.caFile.c_str(), nullptr) == 1);
            if (!trusted) {
                log_.Error("net: cannot trust the certificates in '" + settings_.caFile + "'");
                return false;
            }
            // The handshake fails unless the server's certificate chains up to one trusted above.
            SSL_CTX_set_verify(ssl_, SSL_VERIFY_PEER, nullptr);
            info.provided_client_ssl_ctx = ssl_;
        }
        context_ = lws_create_context(&info);
        if (!context_) log_.Error("net: cannot create a WebSocket client context");
        return context_ != nullptr;
    }

    void Push(TransportEvent::Kind kind, NetCause cause = NetCause::None) {
        events_.push_back({kind, NetChannel::Reliable, cause, {}});
    }

    // Clearing wsi_ makes further callbacks for this connection count as not live, so the failure
    // yields a single event.
    void Failed() {
        failed_ = true;
        wsi_ = nullptr;
        connected_ = false;
        Push(TransportEvent::Kind::Disconnected, NetCause::ConnectFailed);
    }

    void Receive(lws* wsi, const uint8_t* data, size_t len) {
        if (lws_is_first_fragment(wsi)) {
            rx_.clear();
            rxBinary_ = lws_frame_is_binary(wsi) != 0;
        }
        if (rx_.size() + len <= kMaxAssembledBytes) rx_.insert(rx_.end(), data, data + len);
        // A message may come in several pieces; it is parsed once the last fragment has no bytes
        // left.
        if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) > 0) return;
        wsframe::Frame f;
        const auto e = wsframe::Parse(rx_, rxBinary_, f);
        // A bad frame costs just that message: it is logged, and the connection goes on.
        if (e != wsframe::FrameError::None) {
            log_.Warning(std::string("net: frame from the service dropped: ") + wsframe::ToString(e));
            return;
        }
        // The packet is copied out, because rx_ is reused for the next message while the event
        // waits for Poll.
        events_.push_back({TransportEvent::Kind::Packet, f.channel, NetCause::None,
                           std::vector<uint8_t>(f.packet.begin(), f.packet.end())});
    }

    int Writeable(lws* wsi) {
        // Raw frames go out ahead of queued packets, whatever the order in which they were handed
        // in. An error returns -1, upon which lws closes the connection.
        while (!raw_.empty() && !lws_send_pipe_choked(wsi)) {
            auto& [bytes, binary] = raw_.front();
            if (lws_write(wsi, bytes.data() + LWS_PRE, bytes.size() - LWS_PRE,
                          binary ? LWS_WRITE_BINARY : LWS_WRITE_TEXT) < 0)
                return -1;
            raw_.pop_front();
        }
        while (!queue_.empty() && !lws_send_pipe_choked(wsi)) {
            auto& f = queue_.front();
            if (lws_write(wsi, f.data() + LWS_PRE, f.size() - LWS_PRE, LWS_WRITE_BINARY) < 0) return -1;
            queue_.Pop();
        }
        // A writable callback is given once per request, so whatever the socket would not take
        // must ask again.
        if (!queue_.empty() || !raw_.empty()) lws_callback_on_writable(wsi);
        return 0;
    }

    static int Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
        auto* self = static_cast<LwsTransport*>(lws_context_user(lws_get_context(wsi)));
        // Only the live connection speaks; one ended by Disconnect is silent.
        const bool live = self && self->wsi_ == wsi;
        switch (reason) {
            case LWS_CALLBACK_CLIENT_ESTABLISHED: {
                if (!live) return -1;
                const int one = 1;
                setsockopt(lws_get_socket_fd(wsi), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                self->connected_ = true;
                self->Push(TransportEvent::Kind::Connected);
                return 0;
            }
            case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
                if (self && (live || (self->connecting_ && !self->wsi_))) {
                    // The HTTP status of a refused handshake, such as 403 for an origin the server
                    // does not allow. Connect resets it to 0.
                    self->refusedStatus_ = static_cast<int>(lws_http_client_http_response(wsi));
                    self->Failed();
                }
                return 0;
            case LWS_CALLBACK_CLIENT_RECEIVE:
                if (live) self->Receive(wsi, static_cast<const uint8_t*>(in), len);
                return 0;
            case LWS_CALLBACK_CLIENT_WRITEABLE: return live ? self->Writeable(wsi) : -1;
            case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
                if (live && len >= 2) {
                    const auto* b = static_cast<const uint8_t*>(in);
                    // A close payload starts with the status in network byte order: bytes 3 and
                    // 232 give 3 * 256 + 232 = 1000. It is kept for the closed callback that
                    // follows.
                    self->closeStatus_ = (b[0] << 8) | b[1];
                }
                return 0;
            case LWS_CALLBACK_CLIENT_CLOSED:
                if (live) {
                    self->wsi_ = nullptr;
                    self->connected_ = false;
                    // Without a status from the peer, closeStatus_ is still the 0 set by Connect,
                    // which becomes DisconnectByServer.
                    self->Push(TransportEvent::Kind::Disconnected, CauseOfClose(self->closeStatus_));
                }
                return 0;
            default: return lws_callback_http_dummy(wsi, reason, user, in, len);
        }
    }

    // Held by reference, so the log must outlive the transport.
    Log& log_;
    WsTransportSettings settings_;
    lws_protocols protocols_[2]{};
    lws_context* context_ = nullptr;
    SSL_CTX* ssl_ = nullptr;
    lws* wsi_ = nullptr;
    lws* pending_ = nullptr;  // lws's own note of the connection it is making; not ours to read
    bool connecting_ = false;  // within lws_client_connect_via_info
    std::string host_;
    bool connected_ = false;
    bool failed_ = false;
    int closeStatus_ = 0;
    int refusedStatus_ = 0;
    wsframe::SendQueue queue_{LWS_PRE};
    // Each entry is a buffer with its spare front bytes, and true when it goes out as binary.
    std::deque<std::pair<std::vector<uint8_t>, bool>> raw_;
    std::vector<uint8_t> rx_;
    bool rxBinary_ = true;
    std::vector<TransportEvent> events_;
};

}  // namespace

std::unique_ptr<WsTransport> CreateWsTransport(Log& log, WsTransportSettings settings) {
    return std::make_unique<LwsTransport>(log, std::move(settings));
}

}  // namespace sc

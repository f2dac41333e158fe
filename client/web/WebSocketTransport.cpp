/*
 * Carries the game's packets over one browser WebSocket at a time. Connect opens the socket and
 * hands the browser four callbacks, which only log, set flags and queue events; the caller sees
 * those events when it calls Poll. Outgoing packets take the opposite route: Send frames and
 * queues them, and Flush passes the queue to the browser. A link ended by the far side keeps its
 * handle until the next Poll, so the caller has to keep polling before it can connect again.
 */
#include "client/web/WebSocketTransport.h"

#include <emscripten.h>
#include <emscripten/websocket.h>

#include <string>
#include <utility>
#include <vector>

#include "client/web/WebSocketWire.h"
#include "platform/core/Log.h"

namespace strikecell {

namespace {

EM_JS(int, PageIsSecureJs, (), { return location.protocol === "https:" ? 1 : 0; });

// Past this many bytes waiting in the browser's send buffer, state packets are left out:
// the next one carries newer state, and queueing it behind a stalled TCP segment would only
// make every later one staler. Calls still queue: they must all arrive, in order.
constexpr unsigned long long kStateBacklogBytes = 16 * 1024;

// Its state lies in three fields: socket_ above zero means a handle is held, opened_ that packets
// may go out, ended_ that the close event has come but Poll has not yet released the handle.
class WebSocketTransport final : public sc::ClientTransport {
public:
    explicit WebSocketTransport(sc::Log& log) : log_(log) {}
    ~WebSocketTransport() override { Close(); }

    bool Connect(const std::string& host, int port) override {
        // Also refuses after the far end has closed, until Poll or Disconnect has released the old
        // handle.
        if (socket_ > 0) return false;
        if (host.empty() || port <= 0 || port > 65535) {
            log_.Warning("net: no WebSocket address to open for '" + host + ":" + std::to_string(port) + "'");
            return false;
        }
        ws::PageLocation page;
        // UrlOf reads nothing of the page but its protocol, so the other fields stay empty.
        page.protocol = PageIsSecureJs() ? "https:" : "http:";
        url_ = ws::UrlOf(page, host, port);
        EmscriptenWebSocketCreateAttributes attrs;
        emscripten_websocket_init_create_attributes(&attrs);
        attrs.url = url_.c_str();
        attrs.protocols = nullptr;
        attrs.createOnMainThread = EM_TRUE;
        const EMSCRIPTEN_WEBSOCKET_T s = emscripten_websocket_new(&attrs);
        // Handles are positive; zero or less is an error code, which the log line shows.
        if (s <= 0) {
            log_.Warning("net: the browser refused to open " + url_ + " (" + std::to_string(s) + ")");
            return false;
        }
        // Set before the callbacks are registered, because each of them ignores events whose
        // socket is not socket_.
        socket_ = s;
        opened_ = ended_ = false;
        emscripten_websocket_set_onopen_callback(s, this, &OnOpen);
        emscripten_websocket_set_onmessage_callback(s, this, &OnMessage);
        emscripten_websocket_set_onerror_callback(s, this, &OnError);
        emscripten_websocket_set_onclose_callback(s, this, &OnClose);
        return true;
    }

    void Disconnect() override {
        Close();
        events_.clear();  // nothing follows a Disconnect
        outbox_.clear();
    }

    void Send(sc::NetChannel channel, std::span<const uint8_t> packet) override {
        // A packet sent before the socket opens is dropped, not held for later.
        if (socket_ <= 0 || !opened_ || ended_) return;
        if (packet.size() > sc::netlimits::kMaxPacketBytes) {
            log_.Error("net: packet of " + std::to_string(packet.size()) + " bytes not sent: over the limit of " +
                       std::to_string(sc::netlimits::kMaxPacketBytes));
            return;
        }
        outbox_.push_back(ws::EncodeFrame(channel, packet));
    }

    void Flush() override {
        if (socket_ <= 0 || !opened_ || ended_) {
            outbox_.clear();
            return;
        }
        unsigned long long buffered = 0;
        emscripten_websocket_get_buffered_amount(socket_, &buffered);
        // The browser's count is read once, so each message's size is added by hand to keep the
        // limit true within one flush. With 16000 bytes waiting, a 500-byte call brings the count
        // to 16500, over 16384, and a Sync packet queued after it is skipped.
        for (std::vector<uint8_t>& m : outbox_) {
            // EncodeFrame puts the channel first, so m[0] exists even for an empty packet.
            if (m[0] == static_cast<uint8_t>(sc::NetChannel::Sync) && buffered > kStateBacklogBytes) {
                ++skippedStates_;
                continue;
            }
            // A message that fails here is not tried again: the outbox is emptied below whatever
            // the result.
            if (emscripten_websocket_send_binary(socket_, m.data(), static_cast<uint32_t>(m.size())) != EMSCRIPTEN_RESULT_SUCCESS)
                log_.Warning("net: the browser did not send a message to " + url_);
            buffered += m.size();
        }
        outbox_.clear();
    }

    void Poll(double, std::vector<sc::TransportEvent>& out) override {
        // The events go out before Close, so the caller gets the last packets and then the
        // Disconnected that followed them.
        for (sc::TransportEvent& e : events_) out.push_back(std::move(e));
        events_.clear();
        // Releasing the handle here rather than in OnClose keeps it from being deleted inside its
        // own callback, and lets Connect work again.
        if (ended_) Close();
    }

private:
    static EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent* e, void* self) {
        auto& t = *static_cast<WebSocketTransport*>(self);
        // An event of an earlier socket must not change the state of the present one.
        if (e->socket != t.socket_) return EM_TRUE;
        t.opened_ = true;
        t.events_.push_back({sc::TransportEvent::Kind::Connected, sc::NetChannel::Reliable, sc::NetCause::None, {}});
        return EM_TRUE;
    }

    static EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* e, void* self) {
        auto& t = *static_cast<WebSocketTransport*>(self);
        if (e->socket != t.socket_ || t.ended_) return EM_TRUE;
        std::string why;
        std::optional<ws::Frame> f = ws::DecodeFrame(std::span<const uint8_t>(e->data, e->numBytes), e->isText, &why);
        // Only the bad message is dropped; the connection stays up.
        if (!f) {
            // A broken service could send a stream of these: the first few are enough to say.
            if (t.refused_++ < 8) t.log_.Warning("net: " + why + " from " + t.url_ + " dropped");
            return EM_TRUE;
        }
        t.events_.push_back({sc::TransportEvent::Kind::Packet, f->channel, sc::NetCause::None, std::move(f->packet)});
        return EM_TRUE;
    }

    static EM_BOOL OnError(int, const EmscriptenWebSocketErrorEvent* e, void* self) {
        auto& t = *static_cast<WebSocketTransport*>(self);
        if (e->socket != t.socket_) return EM_TRUE;
        // The browser says no more than this; its close event, which follows, ends the link.
        t.log_.Warning(std::string("net: the WebSocket to ") + t.url_ + (t.opened_ ? " failed" : " could not be opened"));
        return EM_TRUE;
    }

    static EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* e, void* self) {
        auto& t = *static_cast<WebSocketTransport*>(self);
        if (e->socket != t.socket_ || t.ended_) return EM_TRUE;
        // Needs opened_ as it was during the connection, so it comes before the flag is cleared
        // below.
        const sc::NetCause cause = ws::CauseOfClose(e->code, t.opened_);
        t.log_.Info("net: the WebSocket to " + t.url_ + " closed (code " + std::to_string(e->code) +
                    (e->reason[0] ? std::string(", \"") + e->reason + "\"" : std::string()) + "): " + sc::ToString(cause));
        t.ended_ = true;
        t.opened_ = false;
        t.events_.push_back({sc::TransportEvent::Kind::Disconnected, sc::NetChannel::Reliable, cause, {}});
        return EM_TRUE;
    }

    // Releases the handle and resets the link's flags, but leaves events_ alone: Poll has already
    // emptied it, and Disconnect clears it itself. A second call does nothing, so the destructor
    // may follow a Disconnect.
    void Close() {
        if (socket_ <= 0) return;
        // A socket whose close event has come needs no closing, only its handle deleted.
        if (!ended_) emscripten_websocket_close(socket_, 1000, "");
        emscripten_websocket_delete(socket_);
        socket_ = 0;
        opened_ = false;
        ended_ = false;
        if (skippedStates_ > 0)
            log_.Debug("net: " + std::to_string(skippedStates_) + " state packets left out while the link was backed up");
        skippedStates_ = 0;
    }

    sc::Log& log_;
    EMSCRIPTEN_WEBSOCKET_T socket_ = 0;
    std::string url_;
    bool opened_ = false;
    bool ended_ = false;  // closed by the far end or the link: no more callbacks are taken
    // Counts over the transport's whole life, since Close does not reset it: the eight warnings
    // are shared by all its connections.
    int refused_ = 0;
    long skippedStates_ = 0;
    std::vector<sc::TransportEvent> events_;
    std::vector<std::vector<uint8_t>> outbox_;
};

}  // namespace

std::unique_ptr<sc::ClientTransport> CreateWebSocketTransport(sc::Log& log) {
    return std::make_unique<WebSocketTransport>(log);
}

}  // namespace strikecell

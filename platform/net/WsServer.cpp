/*
 * Runs a WebSocket listener on libwebsockets (lws) that feeds its peers into the room logic of an
 * EnetServer. Start checks the settings, creates the lws context and attaches the door; afterwards
 * Service must be called repeatedly, since the callbacks run from there. Incoming fragments are
 * gathered per connection, parsed as frames and handed to the room, whose answers come back
 * through Send and Drop, wait in a queue per peer and leave when lws reports the socket writable.
 * The map of connections, keyed by peer id, is the state these steps share. Plain HTTP requests on
 * the same port are answered with files from the web root.
 */
#include "platform/net/WsServer.h"

#include <libwebsockets.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/net/EnetServer.h"
#include "platform/net/Protocol.h"
#include "platform/net/RoomServer.h"

namespace sc {

namespace {

// What a message may grow to before its sender is dropped: as on the ENet door, a packet
// past the limit is read, dropped and counted and the sender goes on; past this it is no
// client of ours and would only cost the server memory.
constexpr size_t kMaxAssembledBytes = 64 * 1024;
// Frames written per writable socket per turn, so that one busy peer cannot starve the rest.
constexpr int kFramesPerTurn = 32;
constexpr const char* kProtocolName = "strikecell";

// lws allocates this per connection, zeroed, without constructors: only the peer's id.
struct Session {
    // Stays 0 until Accept sets it. No peer has id 0, because nextPeer starts at 1, so a lookup
    // made with an unset id finds nothing.
    PeerId id;
};

// Doubles as the list of types the door serves: nullptr makes ResolveWebFile refuse the file. The
// comparison is case-sensitive, so "a.PNG" is refused, and just the last extension counts, so
// "app.js.map" is looked up as ".map".
const char* MimeOf(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    if (ext == ".html") return "text/html";
    if (ext == ".js") return "text/javascript";
    if (ext == ".wasm") return "application/wasm";
    if (ext == ".data") return "application/octet-stream";
    if (ext == ".css") return "text/css";
    if (ext == ".png") return "image/png";
    return nullptr;
}

// The real path of the file the URI names under `root` (itself a real path), or empty
// when it names none there: a ".." segment, a link out of the root, a missing file, a
// directory or a type the door does not serve.
std::string ResolveWebFile(const std::string& root, std::string uri) {
    if (root.empty()) return {};
    uri = uri.substr(0, uri.find('?'));
    if (uri.empty() || uri == "/") uri = "/index.html";
    if (uri.front() != '/' || uri.find('\\') != std::string::npos) return {};
    // Compares each segment between slashes with "..". For "/a/../b" the first pass looks at "a"
    // (at 0, next 2), the second at ".." (at 2, next 5) and refuses. A name such as "..a" passes,
    // because the whole segment is compared.
    for (size_t at = 0; at != std::string::npos;) {
        const size_t next = uri.find('/', at + 1);
        if (uri.compare(at + 1, next == std::string::npos ? std::string::npos : next - at - 1, "..") == 0) return {};
        at = next;
    }
    std::error_code ec;
    // canonical follows symbolic links and fails on a missing file, so the prefix test below sees
    // where the file really lies and not how the URI spelled it.
    const auto real = std::filesystem::canonical(std::filesystem::path(root) / uri.substr(1), ec);
    if (ec || !std::filesystem::is_regular_file(real, ec)) return {};
    const std::string text = real.string();
    // The slash belongs to the prefix: with root "/srv/web", the file "/srv/web2/a.js" would
    // otherwise pass as lying inside it.
    if (text.compare(0, root.size() + 1, root + "/") != 0) return {};
    if (!MimeOf(real)) return {};
    return text;
}

// Empty when the certificate and the key can be read and belong together, else why not.
std::string CheckCertificate(const std::string& cert, const std::string& key) {
    // A throwaway context: the pair is tried out here so that Start can say which of the two files
    // is at fault before lws loads them itself.
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) return "cannot set up TLS";
    std::string why;
    EVP_PKEY* pkey = nullptr;
    if (BIO* in = BIO_new_file(key.c_str(), "r")) {
        pkey = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
        BIO_free(in);
    }
    if (SSL_CTX_use_certificate_chain_file(ctx, cert.c_str()) != 1)
        why = "certificate '" + cert + "' cannot be read as PEM";
    else if (!pkey)
        why = "private key '" + key + "' cannot be read as PEM";
    else if (SSL_CTX_use_PrivateKey(ctx, pkey) != 1 || SSL_CTX_check_private_key(ctx) != 1)
        why = "private key '" + key + "' does not belong to certificate '" + cert + "'";
    // SSL_CTX_use_PrivateKey takes its own reference, so ours is released in any case;
    // EVP_PKEY_free accepts the null left by an unreadable key.
    EVP_PKEY_free(pkey);
    SSL_CTX_free(ctx);
    // Failed reads leave entries in OpenSSL's per-thread error queue, where a later TLS call on
    // this thread could take them for its own.
    ERR_clear_error();
    return why;
}

// Does nothing by design: the timer's falling due is what ends the wait in Service.
void WakeUp(lws_sorted_usec_list_t*) {}

}  // namespace

// With offset 1000, port 7000 becomes 8000, while 65000 would become 66000 and gives 0. Send
// checks for that 0 before it rewrites a redirect.
int WsRedirectPort(int enetPort, int offset) {
    const int port = enetPort + offset;
    return port >= 1 && port <= 65535 ? port : 0;
}

// Both the state behind the door and the output the room logic writes to. Its address is given to
// lws as the context's user pointer, so it must not move while the context lives.
struct WsServer::Impl : RoomServerOutput {
    struct Conn {
        lws* wsi = nullptr;
        // Each queued buffer starts with LWS_PRE spare bytes, which lws_write needs in front of
        // the payload for the frame header.
        wsframe::SendQueue queue{LWS_PRE};
        std::string address;
        std::vector<uint8_t> rx;
        // Counts the whole message, even the bytes no longer stored once rxOversized is set, so
        // the kMaxAssembledBytes limit still works then.
        size_t rxTotal = 0;
        bool rxBinary = true;
        bool rxOversized = false;
        int refusedFrames = 0;
        int warnings = 0;
        bool dropped = false;  // the room has forgotten it: close once the queue is out
        NetCause cause = NetCause::None;
    };

    WsServerSettings settings;
    EnetServer& enet;
    RoomServer& room;
    Log& log;
    // The second entry stays zeroed: lws reads the array up to an entry without a name. It is kept
    // here because lws uses it for as long as the context exists.
    lws_protocols protocols[2]{};
    lws_context* context = nullptr;
    lws_sorted_usec_list_t wake{};
    std::string webRoot;  // real path
    // An entry lives from Accept to Closed. Drop just marks it, so room calls that end in Drop
    // cannot invalidate an iterator or reference held further up the stack.
    std::unordered_map<PeerId, Conn> conns;
    // Raised in Accept and lowered in Closed, under the same address text; ConfirmUpgrade reads
    // it.
    std::unordered_map<std::string, int> perAddress;
    PeerId nextPeer = 1;
    Stats stats;
    bool closing = false;

    Impl(const WsServerSettings& s, EnetServer& e, Log& l) : settings(s), enet(e), room(e.room()), log(l) {}
    ~Impl() override {
        // The door is detached before the peers are reported gone. Destroying the context then
        // makes lws close the remaining sockets, which calls Closed for them; `closing` keeps it
        // from telling the room a second time. The maps are still alive at that point, as members
        // are destroyed after this body.
        enet.AttachDoor(nullptr);
        closing = true;
        for (auto& [id, c] : conns)
            if (!c.dropped) room.OnDisconnect(id);
        if (context) lws_context_destroy(context);
    }

    static Impl& Of(lws* wsi) { return *static_cast<Impl*>(lws_context_user(lws_get_context(wsi))); }

    void Warn(PeerId id, Conn& c, const std::string& text) {
        // Four lines per peer at most, the fourth carrying the note that later ones are left out.
        // The id is logged without the bit that marks this door's peers.
        if (c.warnings >= 4) return;
        ++c.warnings;
        log.Warning("ws door: peer " + std::to_string(id & ~kSecondDoorPeerBit) + " (" + c.address + "): " + text +
                    (c.warnings == 4 ? " (further problems of this peer are only counted)" : ""));
    }

    size_t Backlog(PeerId id) const override {
        auto it = conns.find(id);
        return it == conns.end() ? 0 : it->second.queue.bytes();
    }

    void Send(PeerId to, NetChannel channel, std::span<const uint8_t> packet) override {
        auto it = conns.find(to);
        if (it == conns.end() || it->second.dropped) return;
        Conn& c = it->second;
        // Declared outside the block because `packet` may be pointed at it and is still read by
        // Push below.
        std::vector<uint8_t> translated;
        if (!packet.empty() && packet[0] == static_cast<uint8_t>(proto::MsgType::Redirect)) {
            // The room logic names the other node's ENet door; this peer speaks WebSocket.
            proto::Message m;
            if (proto::Decode(packet, m)) {
                auto& r = std::get<proto::Redirect>(m);
                r.port = static_cast<uint32_t>(WsRedirectPort(static_cast<int>(r.port), settings.redirectPortOffset));
                if (r.port != 0 && proto::Encode(m, translated)) packet = translated;
            }
        }
        // The queue keeps a running count of its own, so just the difference is added: from 3 to 5
        // adds 2. The door's total thus outlives the connection.
        const uint64_t before = c.queue.replaced();
        c.queue.Push(channel, packet);
        stats.replaced += c.queue.replaced() - before;
        lws_callback_on_writable(c.wsi);
    }

    // Only marks the peer and asks for a writable callback; Writeable sends what is queued and
    // then closes with this cause. A second call changes nothing, so the first cause stands.
    void Drop(PeerId id, NetCause cause) override {
        auto it = conns.find(id);
        if (it == conns.end() || it->second.dropped) return;
        it->second.dropped = true;
        it->second.cause = cause;
        lws_callback_on_writable(it->second.wsi);
    }

    // Refusals the room logic cannot see: it is told of none of these frames.
    void Refuse(PeerId id, Conn& c, wsframe::FrameError e) {
        ++stats.frames[static_cast<size_t>(e)];
        Warn(id, c, std::string("frame refused: ") + wsframe::ToString(e));
        // With maxMalformed at 10, the eleventh refused frame drops the peer. The count runs over
        // the whole connection and is not reset by good frames.
        if (++c.refusedFrames > room.settings().maxMalformed) {
            log.Warning("ws door: peer " + std::to_string(id & ~kSecondDoorPeerBit) + " dropped: too many bad frames");
            Forget(id, c, NetCause::MalformedTraffic);
        }
    }

    // Closes the peer on the room logic's behalf, telling it so.
    void Forget(PeerId id, Conn& c, NetCause cause) {
        if (c.dropped) return;
        // Told before Drop sets the flag, because Closed skips the room for a dropped peer. Each
        // peer is thus reported gone once, whichever side ends it.
        room.OnDisconnect(id);
        Drop(id, cause);
    }

    int Accept(lws* wsi, Session* session) {
        char ip[64] = "?";
        lws_get_peer_simple(wsi, ip, sizeof ip);
        // The bit keeps these ids apart from those of the ENet door, since both feed the same room
        // logic.
        const PeerId id = kSecondDoorPeerBit | nextPeer++;
        session->id = id;
        Conn& c = conns[id];
        c.wsi = wsi;
        c.address = ip;
        ++perAddress[c.address];
        const int one = 1;
        // Turns off Nagle's algorithm, which would hold small frames back while earlier data is
        // unacknowledged.
        setsockopt(lws_get_socket_fd(wsi), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Comes last, so that the entry and its wsi are in place should the room send to the new
        // peer or drop it from within this call.
        room.OnConnect(id, EnetServer::Now());
        return 0;
    }

    // A browser names its page's origin; anything else (no Origin header) is let in.
    bool OriginAllowed(lws* wsi, std::string& origin) {
        const int n = lws_hdr_total_length(wsi, WSI_TOKEN_ORIGIN);
        if (n <= 0 || settings.origins.empty()) return true;
        // lws_hdr_copy also writes a terminating NUL, so an origin of 20 characters needs 21
        // bytes. The string is cut back to 20 afterwards, or the comparison with the configured
        // origins would never match.
        origin.assign(static_cast<size_t>(n) + 1, '\0');
        if (lws_hdr_copy(wsi, origin.data(), n + 1, WSI_TOKEN_ORIGIN) < 0) return false;
        origin.resize(static_cast<size_t>(n));
        return std::find(settings.origins.begin(), settings.origins.end(), origin) != settings.origins.end();
    }

    // Runs during the handshake, before the peer has an id or an entry. A nonzero return refuses
    // the upgrade after the HTTP status has been written.
    int ConfirmUpgrade(lws* wsi) {
        char ip[64] = "?";
        lws_get_peer_simple(wsi, ip, sizeof ip);
        std::string origin;
        if (!OriginAllowed(wsi, origin)) {
            if (origin.size() > 128) origin = origin.substr(0, 128) + "...";
            // No peer to charge the lines to: the first few are logged, then one in a thousand.
            if (++stats.badOrigin <= 8 || stats.badOrigin % 1000 == 0)
                log.Warning(std::string("ws door: handshake from ") + ip + " refused: its Origin '" + origin +
                            "' is not allowed (" + std::to_string(stats.badOrigin) + " so far)");
            lws_return_http_status(wsi, HTTP_STATUS_FORBIDDEN, "origin not allowed");
            return 1;
        }
        auto it = perAddress.find(ip);
        // With peersPerAddress at 64, the 65th connection is refused. The total may go 16 over
        // maxConnections: at 4000, refusal starts once 4016 entries are held. Dropped peers count
        // until their socket has closed.
        if ((it != perAddress.end() && it->second >= settings.peersPerAddress) ||
            static_cast<int>(conns.size()) >= settings.maxConnections + 16) {
            ++stats.addressLimited;
            lws_return_http_status(wsi, HTTP_STATUS_SERVICE_UNAVAILABLE, "too many connections");
            return 1;
        }
        return 0;
    }

    int Receive(lws* wsi, Session* session, const uint8_t* data, size_t len) {
        auto it = conns.find(session->id);
        if (it == conns.end()) return -1;
        Conn& c = it->second;
        // A dropped peer stays connected until its queue is out; what it sends meanwhile is
        // ignored.
        if (c.dropped) return 0;
        // One message may arrive in several calls, as WebSocket fragments or as pieces of a frame
        // larger than the receive buffer. Its kind is noted at the start, because continuation
        // frames do not carry it.
        if (lws_is_first_fragment(wsi)) {
            c.rx.clear();
            c.rxTotal = 0;
            c.rxOversized = false;
            c.rxBinary = lws_frame_is_binary(wsi) != 0;
        }
        c.rxTotal += len;
        // One byte above the packet limit is allowed for the framing, and taken off again where
        // the size is reported below. Past that the stored bytes are let go and the rest is merely
        // counted.
        if (!c.rxOversized && c.rx.size() + len > netlimits::kMaxPacketBytes + 1) {
            c.rxOversized = true;
            c.rx.clear();
        }
        if (!c.rxOversized) c.rx.insert(c.rx.end(), data, data + len);
        if (c.rxTotal > kMaxAssembledBytes) {
            ++stats.frames[static_cast<size_t>(wsframe::FrameError::Oversized)];
            room.OnOversized(session->id, c.rxTotal);
            log.Warning("ws door: peer " + std::to_string(session->id & ~kSecondDoorPeerBit) +
                        " dropped: it sends messages past anything it may send");
            Forget(session->id, c, NetCause::MalformedTraffic);
            // Returns 0 and not -1, so that Writeable can still send the queue and the close
            // reason.
            return 0;
        }
        // Both tests are needed: the last fragment may itself still have bytes to come.
        if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) > 0) return 0;
        if (c.rxOversized) {
            ++stats.frames[static_cast<size_t>(wsframe::FrameError::Oversized)];
            room.OnOversized(session->id, c.rxTotal - 1);
            return 0;
        }
        wsframe::Frame frame;
        const auto e = wsframe::Parse(c.rx, c.rxBinary, frame);
        if (e != wsframe::FrameError::None) {
            Refuse(session->id, c, e);
            return 0;
        }
        room.OnReceive(session->id, frame.channel, frame.packet, EnetServer::Now());
        return 0;
    }

    int Writeable(Session* session) {
        auto it = conns.find(session->id);
        if (it == conns.end()) return -1;
        Conn& c = it->second;
        // Stops early when the socket takes no more, as lws would otherwise have to buffer the
        // output itself.
        for (int n = 0; n < kFramesPerTurn && !c.queue.empty() && !lws_send_pipe_choked(c.wsi); ++n) {
            auto& f = c.queue.front();
            if (lws_write(c.wsi, f.data() + LWS_PRE, f.size() - LWS_PRE, LWS_WRITE_BINARY) < 0) return -1;
            c.queue.Pop();
        }
        if (!c.queue.empty()) {
            // A writable callback is given once per request, so a queue left over must ask again.
            lws_callback_on_writable(c.wsi);
            return 0;
        }
        if (!c.dropped) return 0;
        const std::string why = ToString(c.cause);
        // The close status carries the cause as an offset from kCloseCauseBase, which lets the
        // client turn it back into a NetCause. Returning -1 then makes lws close the connection,
        // and Closed removes the entry.
        lws_close_reason(c.wsi, static_cast<lws_close_status>(wsframe::kCloseCauseBase + static_cast<int>(c.cause)),
                         reinterpret_cast<unsigned char*>(const_cast<char*>(why.data())), why.size());
        return -1;
    }

    void Closed(Session* session) {
        auto it = conns.find(session->id);
        if (it == conns.end()) return;
        if (!it->second.dropped && !closing) room.OnDisconnect(session->id);
        // The count is erased at zero so the map does not grow with each address ever seen. This
        // precedes conns.erase, which destroys the address string used here.
        if (--perAddress[it->second.address] <= 0) perAddress.erase(it->second.address);
        conns.erase(it);
    }

    int ServeFile(lws* wsi, const char* uri) {
        const std::string path = ResolveWebFile(webRoot, uri ? uri : "");
        if (path.empty()) {
            ++stats.filesRefused;
            lws_return_http_status(wsi, HTTP_STATUS_NOT_FOUND, nullptr);
            return lws_http_transaction_completed(wsi) ? -1 : 0;
        }
        ++stats.filesServed;
        // A positive result means the response is already complete; 0 means it is still being sent
        // and LWS_CALLBACK_HTTP_FILE_COMPLETION will finish the transaction. MimeOf cannot be null
        // here, since ResolveWebFile has checked it.
        const int n = lws_serve_http_file(wsi, path.c_str(), MimeOf(path), nullptr, 0);
        if (n < 0 || (n > 0 && lws_http_transaction_completed(wsi))) return -1;
        return 0;
    }

    static int Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
        auto* session = static_cast<Session*>(user);
        switch (reason) {
            case LWS_CALLBACK_HTTP_CONFIRM_UPGRADE: return Of(wsi).ConfirmUpgrade(wsi);
            case LWS_CALLBACK_ESTABLISHED: return Of(wsi).Accept(wsi, session);
            case LWS_CALLBACK_RECEIVE: return Of(wsi).Receive(wsi, session, static_cast<const uint8_t*>(in), len);
            case LWS_CALLBACK_SERVER_WRITEABLE: return Of(wsi).Writeable(session);
            case LWS_CALLBACK_CLOSED: Of(wsi).Closed(session); return 0;
            case LWS_CALLBACK_HTTP: return Of(wsi).ServeFile(wsi, static_cast<const char*>(in));
            case LWS_CALLBACK_HTTP_FILE_COMPLETION: return lws_http_transaction_completed(wsi) ? -1 : 0;
            // Nothing is read here, so the socket stays readable: until the EnetServer reads it,
            // the next wait returns at once.
            case LWS_CALLBACK_RAW_RX_FILE: return 0;  // the ENet socket: its server reads it
            case LWS_CALLBACK_OPENSSL_LOAD_EXTRA_SERVER_VERIFY_CERTS:
                // For this reason `user` is the SSL_CTX and not a Session. The server then keeps
                // no TLS sessions and issues no TLS 1.3 tickets.
                SSL_CTX_set_session_cache_mode(static_cast<SSL_CTX*>(user), SSL_SESS_CACHE_OFF);
                SSL_CTX_set_num_tickets(static_cast<SSL_CTX*>(user), 0);
                return 0;
            default: return lws_callback_http_dummy(wsi, reason, user, in, len);
        }
    }
};

WsServer::WsServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
WsServer::~WsServer() = default;

std::unique_ptr<WsServer> WsServer::Start(const WsServerSettings& settings, EnetServer& beside, Log& log,
                                          std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<WsServer> {
        if (error) *error = why;
        else log.Error("ws door: " + why);
        return nullptr;
    };
    if (settings.port <= 0 || settings.port > 65535) return fail("bad port " + std::to_string(settings.port));
    const bool tls = !settings.certificateFile.empty() || !settings.privateKeyFile.empty();
    if (tls) {
        if (settings.certificateFile.empty() || settings.privateKeyFile.empty())
            return fail("wss needs both a certificate and a private key file");
        if (auto why = CheckCertificate(settings.certificateFile, settings.privateKeyFile); !why.empty()) return fail(why);
    }
    auto impl = std::make_unique<Impl>(settings, beside, log);
    if (!settings.webRoot.empty()) {
        std::error_code ec;
        const auto root = std::filesystem::canonical(settings.webRoot, ec);
        if (ec || !std::filesystem::is_directory(root, ec)) return fail("web root '" + settings.webRoot + "' is no directory");
        // Stored as a real path because ResolveWebFile compares it with the start of another real
        // path.
        impl->webRoot = root.string();
    }
    lws_set_log_level(LLL_ERR, nullptr);
    impl->protocols[0].name = kProtocolName;
    impl->protocols[0].callback = &Impl::Callback;
    impl->protocols[0].per_session_data_size = sizeof(Session);
    impl->protocols[0].rx_buffer_size = 4096;
    lws_context_creation_info info{};
    info.port = settings.port;
    info.iface = settings.bindAddress == "0.0.0.0" ? nullptr : settings.bindAddress.c_str();
    info.protocols = impl->protocols;
    info.user = impl.get();
    info.gid = -1;
    info.uid = -1;
    // Sockets of plain HTTP requests, the listener and the copied ENet socket take places here
    // too, hence more than the peers alone need.
    info.fd_limit_per_thread = static_cast<unsigned>(settings.maxConnections + 64);
    info.options = LWS_SERVER_OPTION_DISABLE_IPV6;
    if (tls) {
        // The door asks no client for a certificate, so it needs no authority to check one.
        info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT | LWS_SERVER_OPTION_DISABLE_OS_CA_CERTS;
        info.ssl_cert_filepath = settings.certificateFile.c_str();
        info.ssl_private_key_filepath = settings.privateKeyFile.c_str();
    }
    impl->context = lws_create_context(&info);
    if (!impl->context)
        return fail("cannot listen on " + settings.bindAddress + ":" + std::to_string(settings.port) + " (in use?)");
    // One wait for both doors: the ENet socket (a copy of it, which lws may close) is
    // watched with this door's sockets.
    lws_sock_file_fd_type fd;
    fd.filefd = dup(beside.WaitHandle());
    if (fd.filefd < 0 || !lws_adopt_descriptor_vhost(lws_get_vhost_by_name(impl->context, "default"),
                                                     LWS_ADOPT_RAW_FILE_DESC, fd, kProtocolName, nullptr))
        return fail("cannot watch the ENet socket beside the WebSocket door");
    // Attached last, once nothing can fail any more, so the room is never given a door that does
    // not listen.
    beside.AttachDoor(impl.get());
    // make_unique cannot reach the private constructor. Moving the pointer leaves the Impl where
    // lws knows it.
    return std::unique_ptr<WsServer>(new WsServer(std::move(impl)));
}

void WsServer::Service(int timeoutMs) {
    if (timeoutMs <= 0) {
        lws_service(impl_->context, -1);
        return;
    }
    // lws_service(context, 0) sleeps until something is due, so the timeout is set as a timer in
    // microseconds: 50 ms becomes 50000. A negative argument, as above, returns without waiting.
    lws_sul_schedule(impl_->context, 0, &impl_->wake, WakeUp, static_cast<lws_usec_t>(timeoutMs) * 1000);
    lws_service(impl_->context, 0);
    lws_sul_cancel(&impl_->wake);
}

int WsServer::port() const { return impl_->settings.port; }
// Start refuses a certificate without a key and the reverse, so looking at one of them is enough.
bool WsServer::tls() const { return !impl_->settings.certificateFile.empty(); }
size_t WsServer::connections() const { return impl_->conns.size(); }
const WsServer::Stats& WsServer::stats() const { return impl_->stats; }

}  // namespace sc

#pragma once
// The room service's WebSocket door: a listener beside an EnetServer, feeding the same room
// logic, so that a browser is just another peer of its rooms (framing: WsFrame.h). The same
// packet size, message rate and join limits hold, and its refusals are counted by cause.
// It can also serve the web page's files on the same port. Server-only (not in the web
// build); libwebsockets stays inside the .cpp. Single-threaded, on the EnetServer's thread.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/WsFrame.h"

namespace sc {

class EnetServer;
class Log;

struct WsServerSettings {
    std::string bindAddress = "0.0.0.0";
    int port = 0;
    int maxConnections = 4000;  ///< sockets held at once; the room logic's maxPeers still applies
    int peersPerAddress = 64;   ///< WebSocket connections from one IP address
    /// wss:// when both are set: PEM files, read at Start.
    std::string certificateFile;
    std::string privateKeyFile;
    /// Origins a browser may open the door from ("https://play.example.org"); a handshake
    /// that names another is refused with 403. One without an Origin header (not a browser)
    /// is let in. Empty: any origin.
    std::vector<std::string> origins;
    /// Served over HTTP(S) GET on the same port when set (index.html for "/").
    std::string webRoot;
    /// What to add to the ENet port of a Redirect for a peer of this door: every node of a
    /// directory keeps its WebSocket door at the same distance from its ENet port.
    int redirectPortOffset = 0;
};

/// A redirect's ENet port translated for the door; 0 when it would leave the port range.
int WsRedirectPort(int enetPort, int offset);

class WsServer {
public:
    struct Stats {
        std::array<uint64_t, wsframe::kFrameErrorCount> frames{};  ///< refused frames by cause
        uint64_t badOrigin = 0;      ///< handshakes refused with 403
        uint64_t addressLimited = 0; ///< handshakes past peersPerAddress or maxConnections
        uint64_t replaced = 0;       ///< queued object states replaced by newer ones
        uint64_t filesServed = 0;
        uint64_t filesRefused = 0;   ///< GETs answered 404
        uint64_t framesOf(wsframe::FrameError e) const { return frames[static_cast<size_t>(e)]; }
    };

    /// Listens on settings.port beside `beside` (which must outlive this door) and attaches
    /// to its room logic. nullptr when the port cannot be bound, the certificate or key
    /// cannot be read or do not match, or the web root is no directory: logged, or written
    /// to `*error` instead when `error` is given.
    static std::unique_ptr<WsServer> Start(const WsServerSettings& settings, EnetServer& beside, Log& log,
                                           std::string* error = nullptr);
    ~WsServer();
    WsServer(const WsServer&) = delete;
    WsServer& operator=(const WsServer&) = delete;

    /// Waits at most `timeoutMs` for traffic on this door or on the EnetServer's socket,
    /// handles this door's, and writes what is queued for its sockets. Call the EnetServer's
    /// Service(0) and Flush after it.
    void Service(int timeoutMs = 0);
    int port() const;
    bool tls() const;
    size_t connections() const;
    const Stats& stats() const;

    struct Impl;

private:
    explicit WsServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace sc

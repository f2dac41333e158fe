#pragma once
// The client end of the WebSocket door (framing: WsFrame.h), for tests and benchmarks of
// the door with real sockets; the browser has a transport of its own. libwebsockets stays
// inside the .cpp. Native builds only.
#include <memory>
#include <span>
#include <string>

#include "platform/net/Transport.h"

namespace sc {

class Log;

struct WsTransportSettings {
    bool tls = false;        ///< wss://
    std::string caFile;      ///< the certificate to trust (a test server's own); empty: the system's
    std::string origin;      ///< sent as the Origin header when set, as a browser's page would
    std::string path = "/";
};

class WsTransport : public ClientTransport {
public:
    /// A frame exactly as given, text or binary, past every check: for tests of the door's
    /// refusals.
    virtual void SendFrame(std::span<const uint8_t> bytes, bool binary) = 0;
    /// The HTTP status a refused handshake was answered with (403, ...); 0 when none.
    virtual int refusedStatus() const = 0;
};

std::unique_ptr<WsTransport> CreateWsTransport(Log& log, WsTransportSettings settings = {});

}  // namespace sc

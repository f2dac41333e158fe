#pragma once
// The web build's way to the room service: a browser cannot speak ENet's UDP, so each
// packet rides one binary WebSocket message to the service's WebSocket door (the framing
// is in WebSocketWire.h). Open is Connected; a close or an error is Disconnected, with a
// log line saying why.
#include <memory>

#include "platform/net/Transport.h"

namespace sc {
class Log;
}

namespace strikecell {

std::unique_ptr<sc::ClientTransport> CreateWebSocketTransport(sc::Log& log);

}  // namespace strikecell

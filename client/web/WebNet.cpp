// The web build's net layer: where the game asks for ENet, a browser gets the WebSocket
// transport (client/web/WebSocketTransport.h); a page cannot serve rooms itself.
#include <memory>
#include <string>

#include "client/web/WebSocketTransport.h"
#include "platform/core/Log.h"
#include "platform/net/EnetServer.h"
#include "platform/net/EnetTransport.h"

namespace sc {

std::unique_ptr<ClientTransport> CreateEnetTransport(Log& log) { return strikecell::CreateWebSocketTransport(log); }

struct EnetServer::Impl {};
std::unique_ptr<EnetServer> EnetServer::Start(const EnetServerSettings&, Log&, std::string* error) {
    if (error) *error = "a web page cannot serve rooms";
    return nullptr;
}

EnetServer::~EnetServer() = default;

void EnetServer::Service(int) {}
void EnetServer::Flush() {}
int EnetServer::port() const { return 0; }

}  // namespace sc

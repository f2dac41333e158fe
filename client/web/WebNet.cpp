// The web build's way to the room service, until the WebSocket transport comes: browsers
// cannot speak ENet's UDP, so every online attempt fails at once, with one clear line, and
// the game carries on offline (Single Player). Nothing is served in the page either.
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/net/EnetServer.h"
#include "platform/net/EnetTransport.h"

namespace sc {

namespace {

class UnreachableTransport final : public ClientTransport {
public:
    explicit UnreachableTransport(Log& log) : log_(log) {}
    bool Connect(const std::string& host, int port) override {
        log_.Warning("net: the room service at " + host + ":" + std::to_string(port) +
                     " cannot be reached from a web page yet; play Single Player meanwhile");
        return false;
    }
    void Disconnect() override {}
    void Send(NetChannel, std::span<const uint8_t>) override {}
    void Flush() override {}
    void Poll(double, std::vector<TransportEvent>&) override {}

private:
    Log& log_;
};

}  // namespace

std::unique_ptr<ClientTransport> CreateEnetTransport(Log& log) { return std::make_unique<UnreachableTransport>(log); }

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

#pragma once
// The in-process room service: many runtimes in one process talk through the real room
// logic, packets encoded as on the wire. Deterministic: delivery follows the hub's clock
// (the latest time any attached client has polled with) and one seeded generator, so a
// test that steps its runtimes in a fixed order sees the same traffic every run. Optional
// latency, jitter and loss of unreliable packets simulate a real network; reliable packets
// are never lost and keep their order.
//
//   sc::NetHub hub(sc::NetHubSettings::Accepting({"app"}));
//   auto& client = runtime.AddService<sc::NetClient>(runtime, hub);
//
// The hub must outlive its clients' connections (a client outliving it sees a lost
// connection, never a dangling pointer).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/RoomServer.h"

namespace sc {

class ClientTransport;
class Log;

struct NetHubSettings {
    RoomServerSettings server;
    double latency = 0;  ///< one-way delay in seconds
    double jitter = 0;   ///< extra one-way delay, uniform in [0, jitter]
    float loss = 0;      ///< chance that an unreliable (sync) packet is lost, 0..1
    uint64_t seed = 1;

    /// Settings whose service accepts exactly these application ids.
    static NetHubSettings Accepting(std::vector<std::string> applicationIds);
};

class NetHub {
public:
    /// `log` receives the room logic's lines; null: the hub keeps its own.
    explicit NetHub(NetHubSettings settings = {}, Log* log = nullptr);
    ~NetHub();
    NetHub(const NetHub&) = delete;
    NetHub& operator=(const NetHub&) = delete;

    /// A new client end of the hub (what NetClient uses).
    std::unique_ptr<ClientTransport> CreateTransport();

    /// Delivers everything due by `now` (never moves the clock back). Clients call this
    /// when they poll and flush; tests rarely need to.
    void Pump(double now);
    double now() const;

    /// Ends every connection as a failing service would: each client sees its connection
    /// lost with `cause`.
    void DisconnectAll(NetCause cause = NetCause::DisconnectByServer);

    void SetLatency(double latency, double jitter = 0);
    void SetLoss(float loss);

    RoomServer& server();
    const RoomServer& server() const;
    /// Packets lost on purpose so far (simulated loss).
    uint64_t lostPackets() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace sc

#pragma once
// What the client needs of a transport: connect, send on a channel, drain what arrived.
// Implemented by the in-process hub and by ENet; no library type appears here.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/net/NetTypes.h"

namespace sc {

struct TransportEvent {
    enum class Kind : uint8_t { Connected, Disconnected, Packet };
    Kind kind = Kind::Packet;
    NetChannel channel = NetChannel::Reliable;
    NetCause cause = NetCause::None;  ///< for Disconnected
    std::vector<uint8_t> data;        ///< for Packet
};

class ClientTransport {
public:
    virtual ~ClientTransport() = default;
    /// Starts connecting; Connected or Disconnected (ConnectFailed) follows from Poll.
    /// False when the attempt cannot even start (bad address).
    virtual bool Connect(const std::string& host, int port) = 0;
    /// Ends the connection at once; no event follows.
    virtual void Disconnect() = 0;
    /// Queues a packet; it leaves at the next Flush.
    virtual void Send(NetChannel channel, std::span<const uint8_t> packet) = 0;
    virtual void Flush() = 0;
    /// Appends every event that has arrived. `now`: the device's real time in seconds.
    virtual void Poll(double now, std::vector<TransportEvent>& out) = 0;
    /// A descriptor that turns readable when Poll has something new, for a caller that waits
    /// on many transports at once (epoll); -1 when there is none (yet).
    virtual int WaitHandle() const { return -1; }
    /// The measured round trip to the service in milliseconds, or -1 when nothing has been
    /// measured (not connected; an in-process room has no wire to measure).
    virtual float RoundTripMs() const { return -1; }
};

}  // namespace sc

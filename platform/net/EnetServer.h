#pragma once
// The room logic served over ENet: the body of strikecell-server and of the server a game
// embeds. Single-threaded: call Service and Flush from one thread (the game thread when
// embedded). ENet stays inside the .cpp.
#include <memory>
#include <string>

#include "platform/net/RoomServer.h"

namespace sc {

class Log;
class HeldRooms;
class RoomDirectory;

struct EnetServerSettings {
    std::string bindAddress = "0.0.0.0";
    int port = 0;
    /// ENet peers, at most 4095. ENet walks every slot on each send, so a host is sized to
    /// the peers it will hold, not to the most it could.
    int maxConnections = 4000;
    int peersPerAddress = 64;    ///< connections from one IP address
    RoomServerSettings room;
    /// One node of several sharing this directory (which must outlive the server), named
    /// `nodeId` and reached by clients at `advertiseHost` (empty: the address they used)
    /// and this port.
    RoomDirectory* directory = nullptr;
    /// Set: another thread renews this node from what the server keeps here (which must
    /// outlive the server); unset: the server renews itself between its packets.
    HeldRooms* heldRooms = nullptr;
    std::string nodeId;
    std::string advertiseHost;
};

/// Peers of a second door into the same room logic (the WebSocket door) carry this bit in
/// their id; ENet's own peers never do.
inline constexpr PeerId kSecondDoorPeerBit = 0x80000000u;

class EnetServer {
public:
    /// Binds and listens; `log` (which must outlive the server) gets the room logic's lines.
    /// nullptr when the address cannot be bound, e.g. because another process serves that
    /// port: logged, or written to `*error` instead when `error` is given.
    static std::unique_ptr<EnetServer> Start(const EnetServerSettings& settings, Log& log,
                                             std::string* error = nullptr);
    ~EnetServer();
    EnetServer(const EnetServer&) = delete;
    EnetServer& operator=(const EnetServer&) = delete;

    /// Drains every pending network event, waiting at most `timeoutMs` for the first one,
    /// then runs the room logic's timed work.
    void Service(int timeoutMs = 0);
    /// Sends what the room logic queued.
    void Flush();
    int port() const;
    RoomServer& room();
    /// Makes `door` (nullptr: none) the transport of every peer whose id has
    /// kSecondDoorPeerBit: the room logic's sends, drops and backlog questions for those
    /// peers go there. The door detaches itself before it dies.
    void AttachDoor(RoomServerOutput* door);
    /// The host's socket, readable when Service has something to do, for a caller that
    /// waits on it together with other sockets.
    int WaitHandle() const;
    /// The clock the server hands the room logic: seconds on steady_clock, the same for
    /// every server of a process, so that they can share one directory.
    static double Now();

    struct Impl;

private:
    explicit EnetServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace sc

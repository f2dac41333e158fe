#pragma once
// The room service's framing over WebSocket, and what a socket's send queue does when it
// backs up. No socket here: the door (WsServer) and the native client (WsTransport) use it,
// and the browser's transport speaks the same framing.
//
// One WebSocket message is ONE binary frame carrying one packet: its first byte is the
// NetChannel (0 reliable, 1 state sync), the rest exactly the bytes an ENet packet on that
// channel carries, at most netlimits::kMaxPacketBytes of them. A close from the service
// carries the status 4000 + NetCause, so a client can tell why it was dropped.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/net/NetTypes.h"

namespace sc::wsframe {

/// The first close status of the service's own causes: 4000 + NetCause.
inline constexpr int kCloseCauseBase = 4000;

enum class FrameError : uint8_t { None, Text, Empty, UnknownChannel, Oversized, Count };
inline constexpr size_t kFrameErrorCount = static_cast<size_t>(FrameError::Count);
/// The status line's name of a refused frame: "text", "empty", ...
const char* ToString(FrameError error);

/// A received message taken apart; `packet` points into the message.
struct Frame {
    NetChannel channel = NetChannel::Reliable;
    std::span<const uint8_t> packet;
};

/// Takes one whole message apart. `binary`: whether it came as a binary frame.
FrameError Parse(std::span<const uint8_t> message, bool binary, Frame& out);
/// `headroom` free bytes (the socket library's own header room), the channel byte, the packet.
void Append(NetChannel channel, std::span<const uint8_t> packet, size_t headroom, std::vector<uint8_t>& out);

/// Frames waiting for one socket, oldest first. A reliable packet queues behind the rest;
/// a state packet (a Sync on the sync channel) that finds older state of its objects still
/// queued from the same sender writes its newer state into that older frame, in its place,
/// and queues only what is left: a stalled socket then carries each object's latest state
/// once, not seconds of stale state in turn. Every frame is stored with `headroom` free
/// bytes before it.
class SendQueue {
public:
    explicit SendQueue(size_t headroom = 0) : headroom_(headroom) {}

    void Push(NetChannel channel, std::span<const uint8_t> packet);
    bool empty() const { return frames_.empty(); }
    size_t frames() const { return frames_.size(); }
    /// Bytes queued (frames without their headroom): what the peer's backlog is judged by.
    size_t bytes() const { return bytes_; }
    /// Object states that newer ones replaced before they left.
    uint64_t replaced() const { return replaced_; }
    /// The oldest frame: headroom, channel byte, packet.
    std::vector<uint8_t>& front() { return frames_.front().bytes; }
    void Pop();

private:
    struct Queued {
        std::vector<uint8_t> bytes;
        int actor = -1;  // of a state frame; -1 for any other
        std::vector<uint32_t> views;  // the objects whose state it carries
    };
    static uint64_t Key(int actor, uint32_t view) { return (uint64_t(uint32_t(actor)) << 32) | view; }
    bool Merge(std::span<const uint8_t> packet);
    Queued& At(uint64_t serial) { return frames_[static_cast<size_t>(serial - first_)]; }

    size_t headroom_;
    std::deque<Queued> frames_;
    uint64_t first_ = 0;  // serial of frames_.front()
    size_t bytes_ = 0;
    uint64_t replaced_ = 0;
    std::unordered_map<uint64_t, uint64_t> latest_;  // (actor, view) -> serial of its queued state
};

}  // namespace sc::wsframe

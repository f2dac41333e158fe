/*
 * Puts a channel byte before each packet, takes received messages apart again, and keeps the
 * frames one socket has yet to send. A state packet pushed onto a waiting queue is decoded and
 * matched by sender and object against a map of queued frames; matches are rewritten in place and
 * the remainder joins the back. Frames are numbered by a running serial, so the map stays valid as
 * the front is popped, and the byte count leaves out headroom throughout.
 */
#include "platform/net/WsFrame.h"

#include <algorithm>

#include "platform/net/Protocol.h"

namespace sc::wsframe {

const char* ToString(FrameError error) {
    switch (error) {
        case FrameError::None: return "none";
        case FrameError::Text: return "text";
        case FrameError::Empty: return "empty";
        case FrameError::UnknownChannel: return "unknown_channel";
        case FrameError::Oversized: return "oversized";
        case FrameError::Count: break;
    }
    return "?";
}

FrameError Parse(std::span<const uint8_t> message, bool binary, Frame& out) {
    if (!binary) return FrameError::Text;
    // Must come before the channel test, which reads the first byte.
    if (message.empty()) return FrameError::Empty;
    if (message[0] >= kNetChannelCount) return FrameError::UnknownChannel;
    // The channel byte is not counted, so a message may be one byte longer than the packet limit.
    if (message.size() - 1 > netlimits::kMaxPacketBytes) return FrameError::Oversized;
    out.channel = static_cast<NetChannel>(message[0]);
    out.packet = message.subspan(1);
    return FrameError::None;
}

void Append(NetChannel channel, std::span<const uint8_t> packet, size_t headroom, std::vector<uint8_t>& out) {
    out.resize(out.size() + headroom);
    out.push_back(static_cast<uint8_t>(channel));
    out.insert(out.end(), packet.begin(), packet.end());
}

namespace {

bool DecodeSync(std::span<const uint8_t> packet, proto::Sync& out) {
    if (packet.empty() || packet[0] != static_cast<uint8_t>(proto::MsgType::Sync)) return false;
    proto::Message m;
    if (!proto::Decode(packet, m)) return false;
    out = std::move(std::get<proto::Sync>(m));
    return true;
}

}  // namespace

void SendQueue::Push(NetChannel channel, std::span<const uint8_t> packet) {
    // On an empty queue the frame is about to leave: nothing can be replaced, nothing kept.
    if (channel == NetChannel::Sync && !frames_.empty() && Merge(packet)) return;
    // Frames queued here get no entry in latest_, so even a state packet that found the queue
    // empty is not rewritten by a later one.
    Queued q;
    Append(channel, packet, headroom_, q.bytes);
    bytes_ += q.bytes.size() - headroom_;
    frames_.push_back(std::move(q));
}

// Writes the packet's states over older queued states of the same objects and queues what
// is left as a frame of its own; false when it is no state packet (queue it as it is).
bool SendQueue::Merge(std::span<const uint8_t> packet) {
    proto::Sync incoming;
    if (!DecodeSync(packet, incoming)) return false;
    std::vector<proto::SyncEntry> rest;
    const size_t count = incoming.entries.size();
    for (auto& entry : incoming.entries) {
        auto at = latest_.find(Key(incoming.actor, entry.viewId));
        if (at == latest_.end()) {
            rest.push_back(std::move(entry));
            continue;
        }
        Queued& older = At(at->second);
        proto::Sync queued;
        std::vector<uint8_t> encoded;
        auto span = std::span<const uint8_t>(older.bytes).subspan(headroom_ + 1);
        bool done = false;
        if (DecodeSync(span, queued)) {
            for (auto& e : queued.entries)
                if (e.viewId == entry.viewId) e = entry;
            done = proto::Encode(queued, encoded);
        }
        if (!done) {  // grown past a packet: it waits in a frame of its own
            // The older state stays queued ahead; latest_ is pointed at the new frame further
            // down, so later states replace that one.
            rest.push_back(std::move(entry));
            continue;
        }
        ++replaced_;
        bytes_ -= older.bytes.size() - headroom_;
        older.bytes.resize(headroom_ + 1);
        older.bytes.insert(older.bytes.end(), encoded.begin(), encoded.end());
        bytes_ += older.bytes.size() - headroom_;
    }
    if (rest.empty()) return true;
    std::vector<uint8_t> encoded;
    if (rest.size() < count) {
        incoming.entries = std::move(rest);
        if (!proto::Encode(incoming, encoded)) return false;
        // The buffer is declared outside this block because packet now points into it until Append
        // has copied it.
        packet = encoded;
    }
    Queued q;
    Append(NetChannel::Sync, packet, headroom_, q.bytes);
    q.actor = incoming.actor;
    // Taken before the push, this is the number the new frame will have: with first_ at 5 and
    // three frames queued (5, 6, 7) it is 8.
    const uint64_t serial = first_ + frames_.size();
    for (auto& e : incoming.entries) {
        q.views.push_back(e.viewId);
        latest_[Key(incoming.actor, e.viewId)] = serial;
    }
    bytes_ += q.bytes.size() - headroom_;
    frames_.push_back(std::move(q));
    return true;
}

void SendQueue::Pop() {
    if (frames_.empty()) return;
    Queued& q = frames_.front();
    for (uint32_t view : q.views) {
        auto it = latest_.find(Key(q.actor, view));
        // A newer frame may have taken over this object's entry; erasing it then would stop later
        // states from finding that frame.
        if (it != latest_.end() && it->second == first_) latest_.erase(it);
    }
    bytes_ -= q.bytes.size() - headroom_;
    frames_.pop_front();
    ++first_;
}

}  // namespace sc::wsframe

// The WebSocket framing and a stalled socket's send queue, without sockets.
#include <gtest/gtest.h>

#include "platform/net/Protocol.h"
#include "platform/net/WsFrame.h"

using namespace sc;
using namespace sc::wsframe;

namespace {

// The value is used both as the entry's second field and as all four payload bytes, so Drain can
// read it back from the first byte.
std::vector<uint8_t> SyncOf(int actor, std::vector<std::pair<uint32_t, uint8_t>> states) {
    proto::Sync s;
    s.actor = actor;
    for (auto [view, value] : states) s.entries.push_back({view, value, std::vector<uint8_t>(4, value)});
    std::vector<uint8_t> out;
    EXPECT_TRUE(proto::Encode(s, out));
    return out;
}

// What the queue's frames hold, oldest first: "r<type>" for a reliable packet, "s<actor>:
// view=value,..." for a state packet.
std::vector<std::string> Drain(SendQueue& q, size_t headroom) {
    std::vector<std::string> out;
    while (!q.empty()) {
        auto& f = q.front();
        Frame frame;
        // Each stored buffer begins with spare bytes that are not part of the frame. `headroom`
        // must equal what the queue was built with, or parsing starts at the wrong byte.
        EXPECT_EQ(Parse(std::span<const uint8_t>(f).subspan(headroom), true, frame), FrameError::None);
        proto::Message m;
        EXPECT_TRUE(proto::Decode(frame.packet, m));
        if (auto* s = std::get_if<proto::Sync>(&m)) {
            std::string line = "s" + std::to_string(s->actor) + ":";
            for (auto& e : s->entries)
                line += " " + std::to_string(e.viewId) + "=" + std::to_string(e.payload.at(0));
            out.push_back(line);
        } else {
            out.push_back("r" + std::string(proto::ToString(proto::TypeOf(m))));
        }
        // `f` and the frame parsed from it refer to the queue's own buffer, so the pop waits until
        // the line is written.
        q.Pop();
    }
    // Replacements change frames in place, so this also checks that the byte count kept up with
    // them.
    EXPECT_EQ(q.bytes(), 0u);
    return out;
}

}  // namespace

TEST(WsFrameTest, ParseRefusesWhatIsNoPacket) {
    // The limit applies to the packet, and the channel byte comes on top: one byte beyond the
    // limit is the longest good frame, two are too many.
    const std::vector<uint8_t> big(netlimits::kMaxPacketBytes + 2, 0);
    const std::vector<uint8_t> biggest(netlimits::kMaxPacketBytes + 1, 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool binary;
        FrameError want;
    } cases[] = {
        {"reliable", {0, 7, 8}, true, FrameError::None},
        {"sync", {1, 9}, true, FrameError::None},
        {"channel only", {0}, true, FrameError::None},
        {"largest packet", biggest, true, FrameError::None},
        {"text", {0, 7}, false, FrameError::Text},
        {"empty", {}, true, FrameError::Empty},
        {"unknown channel", {2, 7}, true, FrameError::UnknownChannel},
        {"over the packet limit", big, true, FrameError::Oversized},
    };
    for (auto& c : cases) {
        Frame f;
        EXPECT_EQ(Parse(c.bytes, c.binary, f), c.want) << c.name;
        if (c.want == FrameError::None) {
            // An accepted frame splits into its first byte and the rest. For {0} the rest is
            // empty, which still counts as a packet at this level.
            EXPECT_EQ(static_cast<uint8_t>(f.channel), c.bytes[0]) << c.name;
            EXPECT_EQ(f.packet.size(), c.bytes.size() - 1) << c.name;
        }
    }
}

TEST(WsFrameTest, AStalledQueueKeepsTheNewestStateOfEachObjectInItsPlace) {
    constexpr size_t kHead = 16;
    SendQueue q(kHead);
    std::vector<uint8_t> spawn, rpc;
    proto::Spawn s;
    s.actor = 1;
    s.viewId = 5;
    s.path = "Body";
    ASSERT_TRUE(proto::Encode(s, spawn));
    proto::Rpc r;
    r.actor = 1;
    r.viewId = 5;
    r.method = "Fire";
    ASSERT_TRUE(proto::Encode(r, rpc));

    q.Push(NetChannel::Reliable, spawn);                     // at the head: leaves as it is
    q.Push(NetChannel::Sync, SyncOf(1, {{5, 1}, {6, 1}}));
    q.Push(NetChannel::Reliable, rpc);
    q.Push(NetChannel::Sync, SyncOf(1, {{5, 2}}));           // replaces 5 before the call
    q.Push(NetChannel::Sync, SyncOf(2, {{5, 3}}));           // another sender: its own frame
    q.Push(NetChannel::Sync, SyncOf(1, {{6, 4}, {7, 4}}));   // 6 replaced, 7 new
    q.Push(NetChannel::Reliable, rpc);                       // calls always queue
    q.Push(NetChannel::Sync, SyncOf(1, {{7, 5}, {5, 5}}));
    // One for view 5, one for view 6, then 7 and 5 by the last state. That last push finds an
    // older place for both its entries and so adds no frame of its own.
    EXPECT_EQ(q.replaced(), 4u);
    // New values take the old places, so actor 1's 5=5 leaves ahead of both calls although it was
    // pushed after them. Actor 2's view 5 is untouched, since sender and view together name a
    // state.
    EXPECT_EQ(Drain(q, kHead), (std::vector<std::string>{"rSpawn", "s1: 5=5 6=4", "rRpc", "s2: 5=3", "s1: 7=5", "rRpc"}));
    // A state pushed after its older one left is queued anew.
    q.Push(NetChannel::Reliable, rpc);
    // The drained frames must no longer count as older places, so 5=6 gets a new frame. After the
    // pop it stands at the front, and 5=7 overwrites it there, ahead of the call pushed in
    // between.
    q.Push(NetChannel::Sync, SyncOf(1, {{5, 6}}));
    q.Pop();
    q.Push(NetChannel::Reliable, rpc);
    q.Push(NetChannel::Sync, SyncOf(1, {{5, 7}}));
    EXPECT_EQ(Drain(q, kHead), (std::vector<std::string>{"s1: 5=7", "rRpc"}));
}

TEST(WsFrameTest, AStateThatWouldOverfillItsOlderFrameQueuesBehindIt) {
    // A queued frame filled close to the packet limit, view 1's state one byte of it.
    proto::Sync full;
    full.actor = 1;
    full.entries.push_back({1, 1, {1}});
    for (uint32_t v = 2; v <= 5; ++v) full.entries.push_back({v, 1, std::vector<uint8_t>(netlimits::kMaxSyncPayload, 1)});
    full.entries.push_back({6, 1, {}});
    // Measure gives 0 for a message that does not fit. Counting down from the largest payload, the
    // first size that fits is also the biggest one possible.
    for (size_t n = netlimits::kMaxSyncPayload; n > 0; --n) {
        full.entries.back().payload.assign(n, 1);
        if (proto::Measure(full) != 0) break;
    }
    std::vector<uint8_t> filled, grown;
    ASSERT_TRUE(proto::Encode(full, filled));
    proto::Sync bigger;
    bigger.actor = 1;
    // View 1 grows from one byte to a full payload, which the filled frame has no room for.
    bigger.entries.push_back({1, 2, std::vector<uint8_t>(netlimits::kMaxSyncPayload, 2)});
    ASSERT_TRUE(proto::Encode(bigger, grown));

    SendQueue q;
    q.Push(NetChannel::Reliable, std::vector<uint8_t>{static_cast<uint8_t>(proto::MsgType::LeaveRoom)});
    q.Push(NetChannel::Sync, filled);
    q.Push(NetChannel::Sync, grown);
    // Nothing is replaced, and the old state leaves before the new one, so the receiver still ends
    // with view 1 at 2.
    EXPECT_EQ(q.replaced(), 0u);
    EXPECT_EQ(Drain(q, 0), (std::vector<std::string>{"rLeaveRoom", "s1: 1=1 2=1 3=1 4=1 5=1 6=1", "s1: 1=2"}));
}

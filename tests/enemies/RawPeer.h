#pragma once
// A bare connection to the hub's room logic that speaks the protocol itself, as a modified
// client would: it joins a room, builds nothing, and sends whatever calls and spawns it
// likes. What it sends passes the service's checks; what the game's peers do with it is
// theirs to judge.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/net/NetHub.h"
#include "platform/net/Protocol.h"
#include "platform/net/Transport.h"

namespace game::test {

class RawPeer {
public:
    explicit RawPeer(sc::NetHub& hub) : hub_(hub), link_(hub.CreateTransport()) {}

    /// Connects and joins the partition's open room; `step` runs the devices one frame.
    void Join(const std::function<void()>& step, const std::string& app = "app",
              const std::string& version = "1.1test") {
        ASSERT_TRUE(link_->Connect("hub", 0));
        for (int i = 0; i < 10 && !connected_; ++i) Pump(step);
        ASSERT_TRUE(connected_);
        Send(sc::proto::Hello{sc::proto::kProtocolVersion, app, "eu", version, "raw"});
        for (int i = 0; i < 10 && !welcomed_; ++i) Pump(step);
        ASSERT_TRUE(welcomed_);
        Send(sc::proto::JoinRandom{});
        for (int i = 0; i < 10 && !joined_; ++i) Pump(step);
        ASSERT_TRUE(joined_) << "the raw peer is in the room";
    }

    /// A remote call to every other peer, as the service relays it.
    void Call(uint32_t view, std::string method, sc::Args args, bool buffered = false) {
        sc::proto::Rpc m;
        m.viewId = view;
        m.method = std::move(method);
        m.args = std::move(args);
        m.buffered = buffered;
        Send(m);
    }
    /// A networked spawn owned by this peer, as NetSpawn would announce it.
    void Spawn(const std::string& path, sc::Vec3 at, int views) {
        sc::proto::Spawn m;
        m.viewId = (static_cast<uint32_t>(actor) << sc::netlimits::kActorViewShift) + nextSerial_;
        nextSerial_ += static_cast<uint32_t>(views);
        m.viewCount = views;
        m.path = path;
        m.position = at;
        m.rotation = sc::Quat::identity();
        Send(m);
    }

    void Send(const sc::proto::Message& m) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(sc::proto::Encode(m, bytes));
        link_->Send(sc::NetChannel::Reliable, bytes);
        link_->Flush();
    }

    int actor = 0;

private:
    void Pump(const std::function<void()>& step) {
        step();
        std::vector<sc::TransportEvent> events;
        link_->Poll(hub_.now(), events);
        for (auto& e : events) {
            if (e.kind == sc::TransportEvent::Kind::Connected) connected_ = true;
            if (e.kind != sc::TransportEvent::Kind::Packet) continue;
            sc::proto::Message m;
            if (!sc::proto::Decode(e.data, m)) continue;
            if (std::holds_alternative<sc::proto::Welcome>(m)) welcomed_ = true;
            if (auto* j = std::get_if<sc::proto::Joined>(&m)) actor = j->actor;
            if (std::holds_alternative<sc::proto::JoinDone>(m)) joined_ = true;
        }
    }

    sc::NetHub& hub_;
    std::unique_ptr<sc::ClientTransport> link_;
    bool connected_ = false, welcomed_ = false, joined_ = false;
    uint32_t nextSerial_ = 1;
};

}  // namespace game::test

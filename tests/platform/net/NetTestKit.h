#pragma once
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
// A few runtimes joined by one NetHub and stepped together, with components that record
// the remote calls and events they receive.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/Runtime.h"
#include "platform/net/NetCallbacks.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetHub.h"
#include "platform/net/NetSync.h"
#include "platform/net/NetTransformSync.h"
#include "platform/net/NetView.h"
#include "platform/net/Protocol.h"
#include "platform/net/Transport.h"
#include "platform/scene/Scene.h"

namespace nettest {

/// What one device saw, in order ("Note a from 2", "joined", ...).
struct Journal : sc::Service {
    std::vector<std::string> lines;
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

inline void Write(sc::Component& c, std::string line) {
    if (auto* j = c.runtime().GetService<Journal>()) j->lines.push_back(std::move(line));
}

/// Remote-call handlers of every kind of argument, plus a method that is callable by name
/// but is not a remote-call handler.
class Target : public sc::Component {
    SC_COMPONENT(Target)
public:
    void Note(std::string text) { Write(*this, "Note " + text + " from " + std::to_string(Sender())); }
    void Hit(float damage) { Write(*this, "Hit " + std::to_string(int(damage))); }
    void Aim(sc::Vec3 p, int n) { Write(*this, "Aim " + std::to_string(int(p.x)) + " " + std::to_string(n)); }
    void Ping() { Write(*this, "Ping Target"); }
    void Decide() { Write(*this, "Decide from " + std::to_string(Sender())); }
    void Steer() { Write(*this, "Steer from " + std::to_string(Sender())); }
    void Secret() { Write(*this, "Secret ran"); }
    int Sender() const {
        auto* net = runtime().GetService<sc::NetClient>();
        return net ? net->rpcSender() : 0;
    }
    static void Reflect(sc::TypeBuilder<Target>& t) {
        t.rpc("Note", &Target::Note).rpc("Hit", &Target::Hit).rpc("Aim", &Target::Aim).rpc("Ping", &Target::Ping);
        t.rpc("Decide", &Target::Decide, sc::RpcSender::Host).rpc("Steer", &Target::Steer, sc::RpcSender::Owner);
        t.method("Secret", &Target::Secret);
    }
};

/// A second handler of "Ping" on the same object.
class Echo : public sc::Component {
    SC_COMPONENT(Echo)
public:
    void Ping() { Write(*this, "Ping Echo"); }
    static void Reflect(sc::TypeBuilder<Echo>& t) { t.rpc("Ping", &Echo::Ping); }
};

/// Synced state that is not a transform, as an animation layer would add.
struct GaugeState {
    float level = 0;
    int mode = 0;
    bool lit = false;
    template <class S>
    bool Serialize(S& s) {
        return sc::wire::SerializeFloat(s, level, 0.0f, 1.0f) && sc::wire::SerializeInt(s, mode, -8, 8) &&
               sc::wire::SerializeBool(s, lit);
    }
};

class Gauge : public sc::Component, public sc::NetSyncedState<GaugeState> {
    SC_COMPONENT(Gauge)
public:
    float level = 0;
    int mode = 0;
    bool lit = false;
    int applied = 0;

protected:
    GaugeState CaptureSync() override { return {level, mode, lit}; }
    void ApplySync(const GaugeState& s, bool) override {
        level = s.level;
        mode = s.mode;
        lit = s.lit;
        ++applied;
    }
};

/// Records events and joins like the game's connector: a random room, else a new one.
class Connector : public sc::Component, public sc::NetCallbacks {
    SC_COMPONENT(Connector)
public:
    bool autoJoin = true;
    void OnServiceConnected() override {
        Write(*this, "connected");
        if (autoJoin) runtime().GetService<sc::NetClient>()->JoinRandomRoom();
    }
    void OnRoomListJoined() override { Write(*this, "lobby"); }
    void OnConnectFailed(sc::NetCause c) override { Write(*this, std::string("connect failed ") + sc::ToString(c)); }
    void OnDisconnected(sc::NetCause c) override { Write(*this, std::string("disconnected ") + sc::ToString(c)); }
    void OnRandomJoinFailed() override {
        Write(*this, "random join failed");
        if (autoJoin) runtime().GetService<sc::NetClient>()->CreateRoom(4);
    }
    void OnRoomJoined() override { Write(*this, "joined"); }
    void OnPeerJoined(int a) override { Write(*this, "peer joined " + std::to_string(a)); }
    void OnPeerLeft(int a) override { Write(*this, "peer left " + std::to_string(a)); }
    void OnHostChanged(int a) override { Write(*this, "host " + std::to_string(a)); }
    void OnRoomPropertyChanged(const std::string& k) override { Write(*this, "property " + k); }
};

/// A hub transport that a test can make lie: it edits the sync payloads the client sends
/// and slips messages of its own among those the client receives, as a hostile or broken
/// service would.
class Tamper : public sc::ClientTransport {
public:
    explicit Tamper(std::unique_ptr<sc::ClientTransport> inner) : inner_(std::move(inner)) {}
    std::function<void(std::vector<uint8_t>& payload)> editSync;
    std::vector<sc::proto::Message> inject;  ///< delivered with the next poll

    bool Connect(const std::string& host, int port) override { return inner_->Connect(host, port); }
    void Disconnect() override { inner_->Disconnect(); }
    void Flush() override { inner_->Flush(); }
    void Send(sc::NetChannel channel, std::span<const uint8_t> packet) override {
        sc::proto::Message m;
        if (editSync && channel == sc::NetChannel::Sync && sc::proto::Decode(packet, m)) {
            auto& sync = std::get<sc::proto::Sync>(m);
            for (auto& e : sync.entries) editSync(e.payload);
            std::vector<uint8_t> bytes;
            if (sc::proto::Encode(m, bytes)) return inner_->Send(channel, bytes);
        }
        inner_->Send(channel, packet);
    }
    void Poll(double now, std::vector<sc::TransportEvent>& out) override {
        inner_->Poll(now, out);
        for (auto& m : std::exchange(inject, {})) {
            sc::TransportEvent e;
            EXPECT_TRUE(sc::proto::Encode(m, e.data));
            out.push_back(std::move(e));
        }
    }

private:
    std::unique_ptr<sc::ClientTransport> inner_;
};

inline constexpr const char* kApp = "app-test";
inline constexpr const char* kVersion = "1.111111";

inline void RegisterContent(sc::Runtime& rt) {
    auto& t = rt.templates();
    // A player-like body: NetView, handlers, synced transform and gauge.
    t.Register("Body", [](sc::Scene& s) -> sc::GameObject& {
        auto& o = s.CreateObject("Body");
        o.AddComponent<sc::NetView>();
        o.AddComponent<Target>();
        o.AddComponent<Echo>();
        o.AddComponent<sc::NetTransformSync>();
        o.AddComponent<Gauge>();
        return o;
    });
    // A seated body as other peers see it: kinematic, moved only by the sync.
    t.Register("KinematicBody", [](sc::Scene& s) -> sc::GameObject& {
        auto& o = s.CreateObject("KinematicBody");
        o.AddComponent<sc::NetView>();
        o.AddComponent<sc::NetTransformSync>();
        o.AddComponent<sc::Rigidbody>().isKinematic = true;
        o.AddComponent<sc::CapsuleCollider>();
        return o;
    });
    // No NetView of its own: the client adds one to the root.
    t.Register("Spawnables/Crate", [](sc::Scene& s) -> sc::GameObject& {
        auto& o = s.CreateObject("Crate");
        o.AddComponent<Target>();
        o.AddComponent<sc::NetTransformSync>();
        return o;
    });
    // Two networked parts in one template.
    t.Register("Turret", [](sc::Scene& s) -> sc::GameObject& {
        auto& o = s.CreateObject("Turret");
        o.AddComponent<sc::NetView>();
        o.AddComponent<Target>();
        auto& head = s.CreateObject("Head", &o.transform());
        head.AddComponent<sc::NetView>();
        head.AddComponent<Echo>();
        auto& barrel = s.CreateObject("Barrel", &head.transform());
        auto& sync = barrel.AddComponent<sc::NetTransformSync>();
        sync.syncPosition = false;
        return o;
    });
    // The mission scene: a connector and two scene objects built the same way everywhere.
    rt.RegisterScene(1, "MissionScene", [](sc::Scene& s) {
        s.CreateObject("Connector").AddComponent<Connector>();
        auto& door = s.CreateObject("Door");
        door.AddComponent<sc::NetView>();
        door.AddComponent<Target>();
        door.AddComponent<sc::NetTransformSync>();
        auto& alarm = s.CreateObject("Alarm");  // one the host may remove, as a taken bag
        alarm.AddComponent<sc::NetView>().removableByHost = true;
        alarm.AddComponent<Target>();
    });
}

struct Device {
    std::unique_ptr<sc::Runtime> rt;
    sc::NetClient* net = nullptr;
    Journal* journal = nullptr;

    sc::Scene& scene() { return rt->scene(); }
    Connector& connector() { return *scene().FindObjectOfType<Connector>(); }
    sc::NetView* View(uint32_t id) { return net->FindView(id); }
    sc::NetView& SceneView(const char* name) { return *scene().Find(name)->GetComponent<sc::NetView>(); }
    std::vector<std::string> Take() { return journal->Take(); }
    /// Journal lines that start with `prefix`, taken.
    std::vector<std::string> TakeStarting(const std::string& prefix) {
        std::vector<std::string> out;
        std::erase_if(journal->lines, [&](const std::string& l) {
            if (l.rfind(prefix, 0) != 0) return false;
            out.push_back(l);
            return true;
        });
        return out;
    }
    int CountNamed(const std::string& name) {
        int n = 0;
        for (auto* r : scene().roots())
            if (r->name == name && !r->destroyed()) ++n;
        return n;
    }
};

class HubFixture : public ::testing::Test {
protected:
    explicit HubFixture(sc::NetHubSettings settings = sc::NetHubSettings::Accepting({kApp}))
        : hub(std::move(settings), &hubLog) {
        hubLog.SetMinLevel(sc::LogLevel::Error);
        hubLog.StartCapture();
    }

    /// A device in MissionScene, not connected; through `transport` when given.
    Device& Add(std::string name, std::unique_ptr<sc::ClientTransport> transport = nullptr) {
        auto d = std::make_unique<Device>();
        sc::RuntimeSettings rs;
        rs.name = name;
        rs.seed = devices.size() + 1;
        d->rt = std::make_unique<sc::Runtime>(rs);
        d->rt->log().SetMinLevel(sc::LogLevel::Error);
        d->rt->log().StartCapture();
        d->journal = &d->rt->AddService<Journal>();
        d->net = transport ? &d->rt->AddService<sc::NetClient>(*d->rt, std::move(transport))
                           : &d->rt->AddService<sc::NetClient>(*d->rt, hub);
        d->net->SetNickName(name);
        RegisterContent(*d->rt);
        d->rt->LoadScene(1);
        devices.push_back(std::move(d));
        return *devices.back();
    }

    void Connect(Device& d, std::string version = kVersion, std::string app = kApp) {
        sc::ConnectionSettings cs;
        cs.applicationId = app;
        cs.region = "eu";
        ASSERT_TRUE(d.net->ConnectWithVersion(cs, version));
    }

    /// A device that connected and is in a room (joined or created), its journal emptied.
    Device& Join(std::string name, std::string version = kVersion,
                 std::unique_ptr<sc::ClientTransport> transport = nullptr) {
        Device& d = Add(std::move(name), std::move(transport));
        Connect(d, version);
        for (int i = 0; i < 20 && !(d.net->InRoom() && Contains(d.journal->lines, "joined")); ++i) Step();
        EXPECT_TRUE(d.net->InRoom());
        Step();
        for (auto& other : devices) other->Take();
        return d;
    }

    /// One frame of every device, in the order they were added.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            for (auto& d : devices) d->rt->Frame(1.0f / 60.0f);
    }

    static bool Contains(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    sc::Log hubLog;
    sc::NetHub hub;
    std::vector<std::unique_ptr<Device>> devices;
};

}  // namespace nettest

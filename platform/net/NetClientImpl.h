#pragma once
// The state NetClient's pieces share; private to platform/net. One client, five sources:
//   NetClient.cpp      its public face, events to the game, and the frame (poll, send);
//   NetConnection.cpp  the connection's state machine: connect, admission and refusals,
//                      redirects, join, leave, membership and the host's hand-over;
//   NetObjects.cpp     networked objects: view ids, spawn and destroy;
//   NetCalls.cpp       remote calls: sender rules, routing, running handlers;
//   NetClientSync.cpp  when state is sent and which received state is applied (the
//                      bytes themselves: platform/net/StateFrame.h).
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/net/NetClient.h"
#include "platform/net/Protocol.h"
#include "platform/net/Transport.h"

namespace sc {

class EnetServer;
class Log;
struct MethodInfo;

namespace netclient {

enum class State { Disconnected, Connecting, Connected, Joining, InRoom, Leaving };

struct Event {
    enum class Kind {
        ServiceConnected,
        RoomListJoined,
        ConnectFailed,
        Disconnected,
        RandomJoinFailed,
        CreateRoomFailed,
        RoomJoined,
        RoomLeft,
        PeerJoined,
        PeerLeft,
        HostChanged,
        PropertyChanged,
    };
    Kind kind;
    NetCause cause = NetCause::None;
    int actor = 0;
    std::string key;
};

struct SyncState {
    uint32_t seqOut = 0;
    std::vector<uint8_t> lastSent;
    double lastSentAt = -1e9;
    int restRepeats = 0;  // unchanged updates still to send right away after a change
    uint32_t seqIn = 0;
    int lastSender = 0;
    bool received = false;
};

}  // namespace netclient

struct NetClient::Impl {
    using State = netclient::State;
    using Event = netclient::Event;

    NetClient& self;
    Runtime& rt;
    NetHub* hub = nullptr;
    std::unique_ptr<ClientTransport> given;  // a caller's transport, used by the next connect
    std::unique_ptr<ClientTransport> transport;
    std::unique_ptr<EnetServer> embedded;
    bool dropTransport = false;

    State state = State::Disconnected;
    bool offline = false;
    bool autoJoinLobby = true;
    bool welcomed = false;
    std::chrono::steady_clock::time_point connectStartedAt;
    std::string endpointHost;  // where the transport connected
    uint64_t seatToken = 0;    // while following a redirect: the ticket to claim on arrival
    uint32_t serviceLevel = 0; // from the Welcome
    double keepAliveAt = 0;
    std::optional<RejoinTicket> ticket;      // of the seat held for this peer
    std::optional<RejoinTicket> rejoinAfter; // while following a rejoin redirect
    bool rejoinRefused = false;
    std::set<int> away;
    ConnectionSettings settings;
    std::string version;
    std::string nick;

    uint32_t roomId = 0;
    int localActor = 0;
    int hostActor = 0;
    int maxPeers = 0;
    bool open = true;
    std::map<int, std::string> actors;
    std::vector<std::pair<std::string, Value>> properties;
    uint32_t nextSerial = 1;

    std::map<uint32_t, NetView*> views;  // by id: a fixed order for sync
    std::unordered_map<uint32_t, netclient::SyncState> sync;
    int indexedLoads = -1;

    std::deque<Event> events;
    std::vector<NetCallbacks*> listeners;
    bool delivering = false;
    int rpcSender = 0;
    const std::string* rpcMethod = nullptr;  // the call a handler is running
    bool rpcReplayed = false;
    bool inSnapshot = false;                  // between Joined and JoinDone
    std::set<std::string, std::less<>> refusalsLogged;  // method names, this room

    std::vector<std::pair<NetChannel, std::vector<uint8_t>>> outbox;
    float syncRate = 15;
    double nextSyncAt = 0;
    Stats stats;
    int warnings = 0;

    Impl(NetClient& s, Runtime& r, NetHub* h);
    ~Impl();

    Log& log();
    double Now() const;
    bool Online() const { return !offline && transport != nullptr; }
    bool InRoom() const { return state == State::InRoom; }
    bool IsHost() const { return InRoom() && hostActor == localActor; }

    // NetClient.cpp: events and the outbox.
    void Raise(Event::Kind kind, NetCause cause = NetCause::None, int actor = 0, std::string key = {});
    void Queue(const proto::Message& m);
    void Deliver(const Event& e);
    void FlushEvents();
    void Poll();
    void Refusal(const std::string& line);  // a logged refusal, the first few only

    // NetConnection.cpp
    void EndConnection(NetCause cause);
    void OnTransport(TransportEvent& e);
    void FollowRedirect(const proto::Redirect& m);
    void Handle(proto::Message& msg);
    void On(const proto::Welcome& m);
    void On(const proto::Refused& m);
    void On(const proto::Redirect& m);
    void On(const proto::JoinFailed& m);
    void On(const proto::Joined& m);
    void On(const proto::JoinDone& m);
    void On(const proto::RoomLeft& m);
    void On(const proto::ActorJoined& m);
    void On(const proto::ActorLeft& m);
    void On(const proto::SetProperty& m);
    void On(const proto::SetOpen& m);
    void On(const proto::SetNickName& m);
    void On(const proto::SeatToken& m);
    void On(const proto::ActorAway& m);
    void On(const proto::ActorBack& m);
    void On(const proto::RejoinRedirect& m);
    /// A leave said before the connection closes, so that the service frees the seat
    /// instead of holding it for a peer that will not come back.
    void SayGoodbye();
    void SendKeepAlive();
    void ClearRoom();
    void OpenOfflineRoom();
    void SetLocalProperty(const std::string& key, const Value& value);
    void MaybeStartEmbedded(const std::string& host, int port);
    bool OpenTransport(const ConnectionSettings& s);

    // NetObjects.cpp
    void Register(NetView& v, uint32_t id, uint32_t root, int owner, int group);
    void Unregister(NetView& v);
    void UnregisterTree(GameObject& root);
    NetView* Find(uint32_t id) const;
    void IndexScene(Scene& scene);
    std::vector<NetView*> ViewsOf(GameObject& root);
    GameObject* Spawn(std::string_view path, Vec3 position, Quat rotation, int group, bool roomObject);
    void ApplySpawn(const proto::Spawn& m);
    void ApplyDestroy(const proto::Destroy& m);
    void DestroyObjectOf(NetView& v);
    void RemoveObjectsOf(int actor);
    bool MayDestroy(const NetView& v, int sender);

    // NetCalls.cpp
    static bool ValidValue(const Value& v);
    void Dispatch(NetView& v, const std::string& method, const Args& args, int sender);
    bool MaySend(const NetView& v, const MethodInfo& m, int sender) const;
    void RefuseRunningCall(std::string_view why);
    void SendRpc(NetView& v, std::string_view method, RpcTarget target, const Args& args);
    bool SenderRulesAllow(NetView& v, const std::string& name);
    void ApplyRpc(const proto::Rpc& m);

    // NetClientSync.cpp
    void CollectSync();
    void ApplySync(int sender, const proto::SyncEntry& e);
    void MalformedSync(NetView& v, const std::string& why);
};

}  // namespace sc

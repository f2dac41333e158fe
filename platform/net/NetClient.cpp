#include "platform/net/NetClient.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <utility>

#include "platform/app/Runtime.h"
#include "platform/net/EnetServer.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/NetCallbacks.h"
#include "platform/net/NetHub.h"
#include "platform/net/NetSync.h"
#include "platform/net/NetView.h"
#include "platform/net/Protocol.h"
#include "platform/net/Transport.h"
#include "platform/scene/Scene.h"

namespace sc {

using namespace proto;

namespace {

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

// Sequence numbers wrap at 16 bits: `a` is newer than `b` if it is ahead by less than half.
bool SeqNewer(uint32_t a, uint32_t b) { return a != b && ((a - b) & 0xFFFF) < 0x8000; }

uint8_t SectionTag(const Component& c) {
    uint32_t h = 2166136261u;
    for (char ch : c.typeName()) h = (h ^ static_cast<uint8_t>(ch)) * 16777619u;
    return static_cast<uint8_t>(h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24));
}

// The sync participants of a view: NetSynced components of its object and of descendants
// up to (not into) objects that carry a NetView of their own, in a fixed order.
void CollectSynced(GameObject& o, bool isRoot, std::vector<std::pair<Component*, NetSynced*>>& out) {
    if (!isRoot && o.GetComponent<NetView>()) return;
    for (auto& c : o.components())
        if (auto* s = dynamic_cast<NetSynced*>(c.get()); s && !c->destroyed()) out.push_back({c.get(), s});
    for (Transform* child : o.transform().children()) CollectSynced(child->gameObject(), false, out);
}

bool IsLoopback(const std::string& host) { return host == "127.0.0.1" || host == "localhost"; }

std::string CutUtf8(std::string s, size_t max) {
    if (s.size() <= max) return s;
    size_t n = max;
    while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;  // not inside a character
    s.resize(n);
    return s;
}

bool ValidValue(const Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) return s->size() <= netlimits::kMaxStringLength;
    if (auto* f = std::get_if<float>(&v)) return std::isfinite(*f);
    if (auto* p = std::get_if<Vec3>(&v))
        return std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->z) &&
               std::max({std::fabs(p->x), std::fabs(p->y), std::fabs(p->z)}) <= netlimits::kMaxCoordinate;
    return true;
}

}  // namespace

struct NetClient::Impl {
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
    std::unordered_map<uint32_t, SyncState> sync;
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

    Impl(NetClient& s, Runtime& r, NetHub* h) : self(s), rt(r), hub(h) {
        syncRate = std::clamp(rt.config().GetFloat("net.syncRate", 15.0f), 1.0f, 60.0f);
    }

    Log& log() { return rt.log(); }
    double Now() const { return rt.time().realtimeSinceStartup(); }
    bool Online() const { return !offline && transport != nullptr; }
    bool InRoom() const { return state == State::InRoom; }
    bool IsHost() const { return InRoom() && hostActor == localActor; }

    void Raise(Event::Kind kind, NetCause cause = NetCause::None, int actor = 0, std::string key = {}) {
        events.push_back({kind, cause, actor, std::move(key)});
    }

    void Queue(const Message& m) {
        if (!Online()) return;
        std::vector<uint8_t> bytes;
        if (!Encode(m, bytes)) {
            log().Error(std::string("net: message not sent, a field is out of range or it is over ") +
                        std::to_string(netlimits::kMaxPacketBytes) + " bytes: " + ToString(TypeOf(m)));
            return;
        }
        outbox.push_back({TypeOf(m) == MsgType::Sync ? NetChannel::Sync : NetChannel::Reliable, std::move(bytes)});
    }

    // ---- events ----

    void Deliver(const Event& e) {
        const size_t nListeners = listeners.size();
        std::vector<NetCallbacks*> targets = listeners;
        for (NetCallbacks* cb : rt.scene().FindObjectsOfType<NetCallbacks>()) targets.push_back(cb);
        for (size_t i = 0; i < targets.size(); ++i) {
            NetCallbacks* cb = targets[i];
            // Skip what an earlier callback of this event removed, destroyed or deactivated.
            if (i < nListeners) {
                if (std::find(listeners.begin(), listeners.end(), cb) == listeners.end()) continue;
            } else if (auto* c = dynamic_cast<Component*>(cb); !c || c->destroyed() || !c->isActiveAndEnabled()) {
                continue;
            }
            switch (e.kind) {
                case Event::Kind::ServiceConnected: cb->OnServiceConnected(); break;
                case Event::Kind::RoomListJoined: cb->OnRoomListJoined(); break;
                case Event::Kind::ConnectFailed: cb->OnConnectFailed(e.cause); break;
                case Event::Kind::Disconnected: cb->OnDisconnected(e.cause); break;
                case Event::Kind::RandomJoinFailed: cb->OnRandomJoinFailed(); break;
                case Event::Kind::CreateRoomFailed: cb->OnCreateRoomFailed(); break;
                case Event::Kind::RoomJoined: cb->OnRoomJoined(); break;
                case Event::Kind::RoomLeft: cb->OnRoomLeft(); break;
                case Event::Kind::PeerJoined: cb->OnPeerJoined(e.actor); break;
                case Event::Kind::PeerLeft: cb->OnPeerLeft(e.actor); break;
                case Event::Kind::HostChanged: cb->OnHostChanged(e.actor); break;
                case Event::Kind::PropertyChanged: cb->OnRoomPropertyChanged(e.key); break;
            }
        }
    }

    void FlushEvents() {
        if (delivering) return;  // the outer loop delivers what callbacks raise
        delivering = true;
        for (int guard = 0; !events.empty() && guard < 100000; ++guard) {
            Event e = std::move(events.front());
            events.pop_front();
            Deliver(e);
        }
        delivering = false;
    }

    // ---- views ----

    void Register(NetView& v, uint32_t id, uint32_t root, int owner, int group) {
        if (v.viewId_ != 0) Unregister(v);
        v.viewId_ = id;
        v.rootId_ = root;
        v.owner_ = owner;
        v.group_ = group;
        v.client_ = &self;
        views[id] = &v;
    }

    void Unregister(NetView& v) {
        auto it = views.find(v.viewId_);
        if (it != views.end() && it->second == &v) {
            views.erase(it);
            sync.erase(v.viewId_);
        }
        v.client_ = nullptr;
    }

    void UnregisterTree(GameObject& root) {
        for (NetView* v : root.GetComponentsInChildren<NetView>(true))
            if (v->client_ == &self) Unregister(*v);
    }

    NetView* Find(uint32_t id) const {
        auto it = views.find(id);
        return it == views.end() || it->second->destroyed() ? nullptr : it->second;
    }

    // Two numberings, both in creation order: fixed scene objects, and those the scene
    // declares removable by the host, so that the id alone says which is which.
    void IndexScene(Scene& scene) {
        indexedLoads = rt.sceneLoads();
        uint32_t nextFixed = 1, nextRemovable = netlimits::kSceneRemovableBegin;
        for (NetView* v : scene.FindObjectsOfType<NetView>(true)) {
            if (v->viewId_ != 0) continue;
            uint32_t& next = v->removableByHost ? nextRemovable : nextFixed;
            if (next >= (v->removableByHost ? netlimits::kSceneViewEnd : netlimits::kSceneRemovableBegin)) {
                log().Error("net: too many NetViews in scene '" + scene.name() + "'; '" + v->gameObject().name +
                            "' is not networked");
                continue;
            }
            Register(*v, next, next, 0, 0);
            ++next;
        }
    }

    // The NetViews of a freshly built template, the root's first; the root gets one if it
    // has none.
    std::vector<NetView*> ViewsOf(GameObject& root) {
        std::vector<NetView*> list;
        NetView* first = root.GetComponent<NetView>();
        if (!first) first = &root.AddComponent<NetView>();
        list.push_back(first);
        for (NetView* v : root.GetComponentsInChildren<NetView>(true))
            if (v != first) list.push_back(v);
        return list;
    }

    GameObject* Spawn(std::string_view path, Vec3 position, Quat rotation, int group, bool roomObject) {
        const char* what = roomObject ? "NetSpawnRoomObject" : "NetSpawn";
        if (!InRoom()) {
            log().Warning(std::string("net: ") + what + "('" + std::string(path) + "') outside a room; nothing spawned");
            return nullptr;
        }
        if (roomObject && !IsHost()) {
            log().Warning(std::string("net: only the host may spawn room objects ('") + std::string(path) + "')");
            return nullptr;
        }
        proto::Spawn m;
        m.path = std::string(path);
        m.position = position;
        m.rotation = rotation.normalized();
        m.group = std::clamp(group, 0, netlimits::kMaxInterestGroup);
        m.roomObject = roomObject;
        m.viewId = (static_cast<uint32_t>(localActor) << netlimits::kActorViewShift) + nextSerial;
        if (Measure(m) == 0) {
            log().Error(std::string("net: ") + what + "('" + m.path + "'): path too long or position out of range");
            return nullptr;
        }
        Scene& scene = rt.scene();
        auto batch = scene.BeginBatch();  // Awake waits until the object is networked
        GameObject* go = scene.Instantiate(path, m.position, m.rotation);
        if (!go) return nullptr;
        if (!roomObject && go->GetComponentInChildren<RoomObjectOnly>(true)) {
            log().Warning("net: NetSpawn('" + m.path + "') refused: only the host may bring it in, with " +
                          "NetSpawnRoomObject");
            scene.Destroy(*go);
            return nullptr;
        }
        auto list = ViewsOf(*go);
        const uint32_t last = nextSerial + static_cast<uint32_t>(list.size()) - 1;
        if (list.size() > size_t(netlimits::kMaxViewsPerSpawn) || last >= netlimits::kSceneViewEnd) {
            log().Error(std::string("net: ") + what + "('" + m.path + "'): too many NetViews in the template, or " +
                        "this peer's view ids are used up; nothing spawned");
            scene.Destroy(*go);
            return nullptr;
        }
        m.viewCount = static_cast<int>(list.size());
        nextSerial = last + 1;
        const int owner = roomObject ? 0 : localActor;
        for (size_t i = 0; i < list.size(); ++i)
            Register(*list[i], m.viewId + static_cast<uint32_t>(i), m.viewId, owner, m.group);
        Queue(m);  // before Awake, so that calls sent from Awake follow the spawn
        return go;
    }

    void ApplySpawn(const proto::Spawn& m) {
        if (views.count(m.viewId)) {
            log().Warning("net: spawn of view " + std::to_string(m.viewId) + " that already exists; ignored");
            return;
        }
        Scene& scene = rt.scene();
        auto batch = scene.BeginBatch();
        GameObject* go = scene.Instantiate(m.path, m.position, m.rotation.normalized());
        if (!go) {
            log().Warning("net: cannot build spawned '" + m.path + "' (view " + std::to_string(m.viewId) + ")");
            return;
        }
        // A room object in a snapshot came from whoever was host when it was made.
        const bool byHost = m.roomObject && (inSnapshot || m.actor == hostActor);
        if (!byHost && go->GetComponentInChildren<RoomObjectOnly>(true)) {
            ++stats.refusedSpawns;
            Refusal("net: spawn of '" + m.path + "' from actor " + std::to_string(m.actor) +
                    " refused: only the host brings it in, as a room object");
            scene.Destroy(*go);  // before it wakes
            return;
        }
        auto list = ViewsOf(*go);
        if (list.size() != static_cast<size_t>(m.viewCount))
            log().Warning("net: '" + m.path + "' has " + std::to_string(list.size()) + " NetViews here but " +
                          std::to_string(m.viewCount) + " on its creator; the extra ones are not networked");
        const int owner = m.roomObject ? 0 : m.actor;
        for (size_t i = 0; i < list.size() && i < static_cast<size_t>(m.viewCount); ++i)
            Register(*list[i], m.viewId + static_cast<uint32_t>(i), m.viewId, owner, m.group);
    }

    void DestroyObjectOf(NetView& v) {
        GameObject& go = v.gameObject();
        UnregisterTree(go);
        go.scene().Destroy(go);
    }

    void RemoveObjectsOf(int actor) {
        std::vector<NetView*> gone;
        for (auto& [id, v] : views)
            if (v->owner_ == actor && v->viewId_ == v->rootId_) gone.push_back(v);
        for (NetView* v : gone)
            if (v->client_ == &self) DestroyObjectOf(*v);
    }

    // Back to "connected, in no room": spawned objects go, scene objects stay.
    void ClearRoom() {
        std::vector<NetView*> spawned;
        for (auto& [id, v] : views)
            if (id >= netlimits::kSceneViewEnd && v->viewId_ == v->rootId_) spawned.push_back(v);
        for (NetView* v : spawned)
            if (v->client_ == &self) DestroyObjectOf(*v);
        sync.clear();
        roomId = 0;
        localActor = hostActor = maxPeers = 0;
        open = true;
        actors.clear();
        properties.clear();
        nextSerial = 1;
        inSnapshot = false;
        refusalsLogged.clear();
    }

    void OpenOfflineRoom() {
        ClearRoom();
        state = State::InRoom;
        localActor = hostActor = 1;
        maxPeers = 1;
        actors[1] = nick;
        Raise(Event::Kind::RoomJoined);
    }

    // ---- remote calls ----

    void Dispatch(NetView& v, const std::string& method, const Args& args, int sender) {
        if (v.destroyed()) {
            ++stats.staleCalls;
            return;
        }
        std::vector<Component*> targets;
        for (auto& c : v.gameObject().components()) targets.push_back(c.get());
        const int previous = rpcSender;
        const std::string* previousMethod = rpcMethod;
        const bool previousReplayed = rpcReplayed;
        rpcSender = sender;
        rpcMethod = &method;
        rpcReplayed = inSnapshot && sender != localActor;
        bool ran = false;
        for (Component* c : targets) {
            if (c->destroyed()) continue;
            const MethodInfo* m = c->type().FindMethod(method);
            if (!m || !m->remote) continue;
            if (!MaySend(v, *m, sender)) {
                ++stats.refusedCalls;
                Refusal("net: '" + method + "' for '" + v.gameObject().name + "' from actor " + std::to_string(sender) +
                        " dropped: only " + ToString(m->sender) + " may send it");
                ran = true;  // handled, by refusing
                continue;
            }
            if (!m->Accepts(args)) {
                log().Warning("net: " + c->typeName() + "." + method + " does not take the arguments sent; skipped");
                continue;
            }
            m->invoke(*c, args);
            ran = true;
        }
        rpcSender = previous;
        rpcMethod = previousMethod;
        rpcReplayed = previousReplayed;
        if (!ran) {
            ++stats.unhandledCalls;
            log().Debug("net: no component of '" + v.gameObject().name + "' handles remote call '" + method + "'");
        }
    }

    // The sender rule of a handler, judged with what this peer knows of the room. Outside a
    // room (and offline) the local peer is everything.
    bool MaySend(const NetView& v, const MethodInfo& m, int sender) const {
        if (!InRoom() || offline) return true;
        switch (m.sender) {
            case RpcSender::Anyone: return true;
            case RpcSender::Host: return sender == hostActor;
            case RpcSender::Owner: return sender == (v.owner_ == 0 ? hostActor : v.owner_);
        }
        return false;
    }

    void RefuseRunningCall(std::string_view why) {
        if (!rpcMethod) return;
        ++stats.refusedValues;
        if (!refusalsLogged.insert(*rpcMethod).second) return;
        log().Warning("net: '" + *rpcMethod + "' from actor " + std::to_string(rpcSender) + " refused: " +
                      std::string(why) + "; further refusals of '" + *rpcMethod + "' in this room are only counted");
    }

    void Refusal(const std::string& line) {
        if (warnings >= 16) return;
        ++warnings;
        log().Warning(line);
    }

    void SendRpc(NetView& v, std::string_view method, RpcTarget target, const Args& args) {
        const bool buffered = target == RpcTarget::ToAllBuffered || target == RpcTarget::ToOthersBuffered ||
                              target == RpcTarget::ToAllBufferedViaServer;
        const bool toOthersOnly = target == RpcTarget::ToOthers || target == RpcTarget::ToOthersBuffered;
        const std::string name(method);
        if (name.empty() || name.size() > netlimits::kMaxMethodLength || args.size() > netlimits::kMaxArgs ||
            !std::all_of(args.begin(), args.end(), ValidValue)) {
            log().Error("net: remote call '" + name + "' refused: name or arguments out of bounds");
            return;
        }
        for (auto& c : v.gameObject().components()) {
            const MethodInfo* m = c->type().FindMethod(name);
            if (m && m->remote && !c->destroyed() && !MaySend(v, *m, localActor)) {
                log().Error("net: '" + name + "' on '" + v.gameObject().name + "' not sent: only " + ToString(m->sender) +
                            " may send it (" + c->typeName() + ")");
                return;
            }
        }
        const bool alone = !InRoom() || offline || v.client_ != &self;
        if (alone) {
            if (InRoom() && !offline && v.viewId_ == 0)
                log().Warning("net: '" + v.gameObject().name + "' is not networked; '" + name + "' runs here only");
            if (!toOthersOnly) Dispatch(v, name, args, localActor);
            return;
        }
        proto::Rpc m;
        m.viewId = v.viewId_;
        m.method = name;
        m.args = args;
        m.buffered = buffered;
        bool runHere = false;
        switch (target) {
            case RpcTarget::ToAll:
            case RpcTarget::ToAllBuffered: runHere = true; break;
            case RpcTarget::ToOthers:
            case RpcTarget::ToOthersBuffered: break;
            case RpcTarget::ToHost:
                if (IsHost()) {
                    Dispatch(v, name, args, localActor);
                    return;
                }
                m.route = RpcRoute::Host;
                break;
            case RpcTarget::ToAllViaServer:
            case RpcTarget::ToAllBufferedViaServer: m.route = RpcRoute::All; break;
        }
        if (Measure(m) == 0) {
            log().Error("net: remote call '" + name + "' refused: larger than one packet");
            return;
        }
        // Queued before the local run, so that calls the handler sends follow this one everywhere.
        Queue(m);
        if (runHere) Dispatch(v, name, args, localActor);
    }

    // ---- state sync ----

    // Sections of the view's synced parts in a fixed order: a tag byte (which part), a
    // length byte, then what the part's serialize routine wrote.
    std::vector<uint8_t> WriteState(NetView& v) {
        std::vector<std::pair<Component*, NetSynced*>> parts;
        CollectSynced(v.gameObject(), true, parts);
        std::vector<uint8_t> out;
        for (auto& [c, s] : parts) {
            const size_t start = out.size();
            const size_t room = std::min<size_t>(255, netlimits::kMaxSyncPayload - std::min(start + 2, netlimits::kMaxSyncPayload));
            const size_t need = s->MeasureSync();
            if (need == 0 || need > room) {
                if (warnings < 16) {
                    ++warnings;
                    log().Warning("net: " + c->typeName() + " on '" + c->gameObject().name + "' " +
                                  (need == 0 ? "holds a value out of its sync range" : "writes more sync state than fits") +
                                  "; not synced");
                }
                continue;
            }
            out.push_back(SectionTag(*c));
            out.push_back(static_cast<uint8_t>(need));
            wire::WriteStream w(out);
            if (!s->WriteSync(w) || out.size() - start - 2 != need) out.resize(start);  // measure and write disagree
        }
        return out;
    }

    void ReadState(NetView& v, std::span<const uint8_t> data, bool first) {
        std::vector<std::pair<Component*, NetSynced*>> parts;
        CollectSynced(v.gameObject(), true, parts);
        size_t pos = 0;
        for (auto& [c, s] : parts) {
            if (pos == data.size()) break;
            if (pos + 2 > data.size()) return MalformedSync(v, "a section header is cut short");
            const uint8_t tag = data[pos], len = data[pos + 1];
            if (tag != SectionTag(*c)) continue;  // this copy has a part the owner did not write
            if (pos + 2 + len > data.size()) return MalformedSync(v, "a section is cut short");
            wire::ReadStream r(data.subspan(pos + 2, len));
            if (!s->ReadSync(r, first)) MalformedSync(v, c->typeName() + " state out of range, not finite, or of the wrong size");
            pos += 2 + len;
        }
    }

    void MalformedSync(NetView& v, const std::string& why) {
        ++stats.malformedSync;
        if (warnings >= 16) return;
        ++warnings;
        log().Warning("net: sync of '" + v.gameObject().name + "' (view " + std::to_string(v.viewId_) + ") dropped: " + why);
    }

    void CollectSync() {
        const double now = Now();
        if (now < nextSyncAt) return;
        const double interval = 1.0 / syncRate;
        nextSyncAt += interval;
        if (nextSyncAt <= now) nextSyncAt = now + interval;
        proto::Sync m;
        size_t bytes = 0;
        for (auto& [id, v] : views) {
            if (v->destroyed() || !self.IsMine(*v)) continue;
            auto state = WriteState(*v);
            if (state.empty()) continue;
            SyncState& s = sync[id];
            // The state an object comes to rest in is repeated on the next few ticks, then once
            // a second, so that a lost update cannot leave a copy stuck short of it.
            if (state == s.lastSent) {
                if (s.restRepeats > 0) --s.restRepeats;
                else if (now - s.lastSentAt < 1.0) continue;
            } else {
                s.restRepeats = 3;
            }
            s.seqOut = (s.seqOut + 1) & 0xFFFF;
            s.lastSentAt = now;
            s.lastSent = state;
            bytes += state.size() + 8;
            m.entries.push_back({id, s.seqOut, std::move(state)});
            if (m.entries.size() == netlimits::kMaxSyncEntries || bytes > netlimits::kMaxPacketBytes - 300) {
                Queue(m);
                m.entries.clear();
                bytes = 0;
            }
        }
        if (!m.entries.empty()) Queue(m);
    }

    void ApplySync(int sender, const SyncEntry& e) {
        NetView* v = Find(e.viewId);
        if (!v) {
            ++stats.staleCalls;
            return;
        }
        const int authority = v->owner_ == 0 ? hostActor : v->owner_;
        if (sender != authority || self.IsMine(*v)) return;  // a hand-over in flight
        SyncState& s = sync[e.viewId];
        if (s.received && s.lastSender == sender && !SeqNewer(e.seq, s.seqIn)) return;
        const bool first = !s.received;
        s.received = true;
        s.seqIn = e.seq;
        s.lastSender = sender;
        ReadState(*v, e.payload, first);
    }

    // ---- incoming ----

    void EndConnection(NetCause cause) {
        const bool wasWelcomed = welcomed;
        ClearRoom();
        state = State::Disconnected;
        welcomed = false;
        seatToken = 0;
        dropTransport = true;
        outbox.clear();
        if (wasWelcomed) Raise(Event::Kind::Disconnected, cause);
        else Raise(Event::Kind::ConnectFailed, cause);
    }

    void OnTransport(TransportEvent& e) {
        switch (e.kind) {
            case TransportEvent::Kind::Connected:
                if (state == State::Connecting || seatToken != 0)
                    Queue(Hello{kProtocolVersion, settings.applicationId, settings.region, version, nick});
                return;
            case TransportEvent::Kind::Disconnected:
                if (state != State::Disconnected) EndConnection(e.cause);
                return;
            case TransportEvent::Kind::Packet: break;
        }
        ++stats.packetsReceived;
        Message msg;
        if (!Decode(e.data, msg)) {
            ++stats.malformed;
            if (warnings++ < 8) log().Warning("net: undecodable packet from the service dropped");
            return;
        }
        Handle(msg);
    }

    // The room is on another node: move the connection there without telling the game.
    void FollowRedirect(const proto::Redirect& m) {
        const std::string host = m.host.empty() ? endpointHost : m.host;
        log().Debug("net: the room is served at " + host + ":" + std::to_string(m.port) + "; moving there");
        transport->Disconnect();
        outbox.clear();  // for the node just left
        if (!transport->Connect(host, static_cast<int>(m.port))) {
            EndConnection(NetCause::ConnectFailed);
            return;
        }
        endpointHost = host;
        seatToken = m.token;
        connectStartedAt = std::chrono::steady_clock::now();
    }

    void Handle(Message& msg) {
        const bool inRoom = InRoom();
        std::visit(
            [&](auto& m) {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, Welcome>) {
                    if (seatToken != 0) {
                        // Arrived at the room's node: the game still sees one join in progress.
                        Queue(proto::ClaimSeat{std::exchange(seatToken, 0)});
                        return;
                    }
                    if (state != State::Connecting) return;
                    state = State::Connected;
                    welcomed = true;
                    Raise(Event::Kind::ServiceConnected);
                    if (autoJoinLobby) Raise(Event::Kind::RoomListJoined);
                } else if constexpr (std::is_same_v<T, Refused>) {
                    log().Info(std::string("net: the service refused the connection: ") + ToString(m.cause));
                    if (transport) transport->Disconnect();
                    EndConnection(m.cause);
                } else if constexpr (std::is_same_v<T, proto::Redirect>) {
                    if (state != State::Joining || seatToken != 0 || !transport) {
                        ++stats.malformed;
                        return;
                    }
                    FollowRedirect(m);
                } else if constexpr (std::is_same_v<T, JoinFailed>) {
                    if (state != State::Joining) return;
                    state = State::Connected;
                    if (m.reason == JoinFailure::TooManyRooms) Raise(Event::Kind::CreateRoomFailed);
                    else if (m.reason == JoinFailure::NoOpenRoom) Raise(Event::Kind::RandomJoinFailed);
                } else if constexpr (std::is_same_v<T, Joined>) {
                    if (state != State::Joining) return;
                    ClearRoom();
                    state = State::InRoom;
                    roomId = m.roomId;
                    localActor = m.actor;
                    hostActor = m.hostActor;
                    maxPeers = m.maxPeers;
                    open = m.open;
                    actors[localActor] = nick;
                    inSnapshot = true;
                } else if constexpr (std::is_same_v<T, JoinDone>) {
                    inSnapshot = false;
                    if (inRoom) Raise(Event::Kind::RoomJoined);
                } else if constexpr (std::is_same_v<T, RoomLeft>) {
                    if (state != State::Leaving) return;
                    state = State::Connected;
                    Raise(Event::Kind::RoomLeft);
                } else if constexpr (std::is_same_v<T, ActorJoined>) {
                    if (!inRoom) return;
                    actors[m.actor] = m.nickName;
                    if (!m.snapshot) Raise(Event::Kind::PeerJoined, NetCause::None, m.actor);
                } else if constexpr (std::is_same_v<T, ActorLeft>) {
                    if (!inRoom) return;
                    RemoveObjectsOf(m.actor);
                    actors.erase(m.actor);
                    Raise(Event::Kind::PeerLeft, NetCause::None, m.actor);
                    if (m.hostActor != hostActor) {
                        hostActor = m.hostActor;
                        Raise(Event::Kind::HostChanged, NetCause::None, hostActor);
                    }
                } else if constexpr (std::is_same_v<T, SetProperty>) {
                    if (!inRoom) return;
                    SetLocalProperty(m.key, m.value);
                    Raise(Event::Kind::PropertyChanged, NetCause::None, m.actor, m.key);
                } else if constexpr (std::is_same_v<T, SetOpen>) {
                    if (inRoom) open = m.open;
                } else if constexpr (std::is_same_v<T, proto::SetNickName>) {
                    if (inRoom && actors.count(m.actor)) actors[m.actor] = m.nickName;
                } else if constexpr (std::is_same_v<T, proto::Spawn>) {
                    if (inRoom) ApplySpawn(m);
                } else if constexpr (std::is_same_v<T, proto::Destroy>) {
                    if (!inRoom) return;
                    if (NetView* v = Find(m.viewId)) {
                        if (MayDestroy(*v, m.actor)) DestroyObjectOf(*v);
                    } else {
                        ++stats.staleCalls;
                    }
                } else if constexpr (std::is_same_v<T, proto::Rpc>) {
                    if (!inRoom) return;
                    if (NetView* v = Find(m.viewId)) {
                        Dispatch(*v, m.method, m.args, m.actor);
                    } else {
                        ++stats.staleCalls;
                        log().Debug("net: remote call '" + m.method + "' for view " + std::to_string(m.viewId) +
                                    ", which is not here; dropped");
                    }
                } else if constexpr (std::is_same_v<T, proto::Sync>) {
                    if (!inRoom) return;
                    for (auto& e : m.entries) ApplySync(m.actor, e);
                } else {
                    ++stats.malformed;
                    log().Warning(std::string("net: unexpected ") + ToString(T::kType) + " from the service");
                }
            },
            msg);
    }

    // A relayed destroy is acted on only when its sender may make it, whatever the service
    // let through: never a fixed scene object; a spawned object by its owner; room and
    // removable scene objects by the host (actor 0: the service's own record in a snapshot).
    bool MayDestroy(const NetView& v, int sender) {
        const char* why = nullptr;
        if (IsFixedSceneView(v.viewId_)) why = "a scene object that stays";
        else if (v.owner_ != 0 && sender != v.owner_) why = "not the sender's own";
        else if (v.owner_ == 0 && sender != 0 && sender != hostActor) why = "the host's to remove";
        if (!why) return true;
        ++stats.refusedDestroys;
        Refusal("net: destroy of '" + v.gameObject().name + "' (view " + std::to_string(v.viewId_) + ") from actor " +
                std::to_string(sender) + " refused: " + why);
        return false;
    }

    void SetLocalProperty(const std::string& key, const Value& value) {
        for (auto& [k, v] : properties)
            if (k == key) {
                v = value;
                return;
            }
        properties.emplace_back(key, value);
    }

    void MaybeStartEmbedded(const std::string& host, int port) {
        if (!rt.config().GetBool("net.embeddedServer.enabled", true) || !IsLoopback(host)) return;
        if (embedded && embedded->port() == port) return;
        EnetServerSettings s;
        s.bindAddress = "127.0.0.1";
        s.port = port;
        s.room = RoomServerSettings::FromConfig(rt.config(), &log());
        // A few games of one machine, not a public service: an idle slot costs every frame.
        s.maxConnections = s.room.maxPeers = rt.config().GetInt("net.embeddedServer.maxConnections", 32);
        std::string busy;  // the normal case when another game or a server already serves the port
        if (auto server = EnetServer::Start(s, log(), &busy)) {
            embedded = std::move(server);
            log().Info("net: serving rooms in-process on 127.0.0.1:" + std::to_string(port));
        } else {
            log().Info("net: 127.0.0.1:" + std::to_string(port) + " is served by another program (" + busy + ")");
        }
    }
};

ConnectionSettings DefaultConnectionSettings(const Config& config) {
    ConnectionSettings s;
    s.applicationId = config.GetString("net.applications." + config.GetString("net.defaultApplication", "first"));
    s.region = config.GetString("net.defaultRegion", "eu");
    return s;
}

NetClient::NetClient(Runtime& runtime) : impl_(std::make_unique<Impl>(*this, runtime, nullptr)) {}
NetClient::NetClient(Runtime& runtime, NetHub& hub) : impl_(std::make_unique<Impl>(*this, runtime, &hub)) {}
NetClient::NetClient(Runtime& runtime, std::unique_ptr<ClientTransport> transport)
    : impl_(std::make_unique<Impl>(*this, runtime, nullptr)) {
    impl_->given = std::move(transport);
}

NetClient::~NetClient() {
    for (auto& [id, v] : impl_->views) v->client_ = nullptr;
    if (impl_->transport) impl_->transport->Disconnect();
}

bool NetClient::IsConnected() const { return impl_->state != State::Disconnected && impl_->state != State::Connecting; }
bool NetClient::InRoom() const { return impl_->InRoom(); }
bool NetClient::IsHost() const { return impl_->IsHost(); }
bool NetClient::IsOfflineMode() const { return impl_->offline; }

void NetClient::SetOfflineMode(bool on) {
    Impl& d = *impl_;
    if (on == d.offline) return;
    if (on) {
        if (d.state != State::Disconnected) Disconnect();
        d.offline = true;
        d.state = State::Connected;
        d.Raise(Event::Kind::ServiceConnected);
    } else {
        d.ClearRoom();
        d.offline = false;
        d.state = State::Disconnected;
    }
}

void NetClient::SetAutoJoinLobby(bool on) { impl_->autoJoinLobby = on; }

bool NetClient::ConnectWithVersion(const ConnectionSettings& settings, std::string version) {
    Impl& d = *impl_;
    if (d.offline) {
        d.log().Warning("net: ConnectWithVersion ignored in offline mode");
        return false;
    }
    if (d.state != State::Disconnected) {
        d.log().Debug("net: ConnectWithVersion ignored: already connected or connecting");
        return false;
    }
    d.settings = settings;
    d.version = std::move(version);
    if (d.version.empty() || d.version.size() > netlimits::kMaxVersionLength ||
        settings.applicationId.size() > netlimits::kMaxAppIdLength || settings.region.size() > netlimits::kMaxRegionLength) {
        d.Raise(Event::Kind::ConnectFailed,
                d.version.empty() || d.version.size() > netlimits::kMaxVersionLength ? NetCause::InvalidVersion
                : settings.region.size() > netlimits::kMaxRegionLength                ? NetCause::InvalidRegion
                                                                                      : NetCause::InvalidApplicationId);
        return true;
    }
    std::string host = "hub";
    int port = 0;
    d.transport.reset();
    d.dropTransport = false;
    if (d.given) {
        d.transport = std::move(d.given);
    } else if (d.hub) {
        d.transport = d.hub->CreateTransport();
    } else {
        const std::string key = "net.regions." + settings.region;
        host = settings.host.empty() ? d.rt.config().GetString(key + ".host") : settings.host;
        port = settings.port > 0 ? settings.port : d.rt.config().GetInt(key + ".port", 0);
        if (host.empty() || port <= 0 || port > 65535) {
            d.log().Warning("net: no endpoint configured for region '" + settings.region + "' (" + key + ")");
            d.Raise(Event::Kind::ConnectFailed, NetCause::NoEndpoint);
            return true;
        }
        d.MaybeStartEmbedded(host, port);
        d.transport = CreateEnetTransport(d.log());
    }
    if (!d.transport->Connect(host, port)) {
        d.transport.reset();
        d.Raise(Event::Kind::ConnectFailed, NetCause::ConnectFailed);
        return true;
    }
    d.endpointHost = host;
    d.seatToken = 0;
    d.state = State::Connecting;
    d.connectStartedAt = std::chrono::steady_clock::now();
    return true;
}

void NetClient::Disconnect() {
    Impl& d = *impl_;
    if (d.state == State::Disconnected) return;
    d.ClearRoom();
    if (d.offline) {
        d.offline = false;
    } else if (d.transport) {
        d.transport->Disconnect();
        d.transport.reset();
    }
    d.outbox.clear();
    d.state = State::Disconnected;
    d.welcomed = false;
    d.seatToken = 0;
    d.Raise(Event::Kind::Disconnected, NetCause::DisconnectByClient);
}

bool NetClient::JoinRandomRoom() {
    Impl& d = *impl_;
    if (d.state != State::Connected) {
        d.log().Debug("net: JoinRandomRoom ignored: not connected, or in or joining a room");
        return false;
    }
    if (d.offline) {
        d.OpenOfflineRoom();
        return true;
    }
    d.Queue(JoinRandom{});
    d.state = State::Joining;
    return true;
}

bool NetClient::CreateRoom(int maxPeers) {
    Impl& d = *impl_;
    if (d.state != State::Connected) {
        d.log().Debug("net: CreateRoom ignored: not connected, or in or joining a room");
        return false;
    }
    if (d.offline) {
        d.OpenOfflineRoom();
        return true;
    }
    d.Queue(proto::CreateRoom{std::clamp(maxPeers, 1, netlimits::kMaxRoomPeers)});
    d.state = State::Joining;
    return true;
}

bool NetClient::LeaveRoom() {
    Impl& d = *impl_;
    if (!d.InRoom()) return false;
    d.ClearRoom();
    if (d.offline) {
        d.state = State::Connected;
        d.Raise(Event::Kind::RoomLeft);
    } else {
        d.Queue(proto::LeaveRoom{});
        d.state = State::Leaving;
    }
    return true;
}

int NetClient::RoomPlayerCount() const { return InRoom() ? static_cast<int>(impl_->actors.size()) : 0; }
int NetClient::RoomMaxPeers() const { return InRoom() ? impl_->maxPeers : 0; }

float NetClient::RoundTripMs() const { return impl_->transport ? impl_->transport->RoundTripMs() : -1.0f; }
bool NetClient::IsRoomOpen() const { return InRoom() && impl_->open; }

void NetClient::SetRoomOpen(bool open) {
    Impl& d = *impl_;
    if (!d.IsHost()) {
        d.log().Warning("net: SetRoomOpen: only the host of a room may open or close it");
        return;
    }
    d.open = open;
    d.Queue(SetOpen{0, open});
}

void NetClient::SetRoomProperty(const std::string& key, const Value& value) {
    Impl& d = *impl_;
    if (!d.InRoom()) {
        d.log().Warning("net: SetRoomProperty('" + key + "') outside a room; ignored");
        return;
    }
    if (!d.IsHost()) {
        d.log().Warning("net: SetRoomProperty('" + key + "'): only the host of a room may set its properties");
        return;
    }
    const bool known = GetRoomProperty(key).has_value();
    if (key.empty() || key.size() > netlimits::kMaxPropertyKeyLength || !ValidValue(value) ||
        (!known && d.properties.size() >= size_t(netlimits::kMaxRoomProperties))) {
        d.log().Warning("net: SetRoomProperty('" + key + "') refused: key, value or property count out of bounds");
        return;
    }
    d.SetLocalProperty(key, value);
    if (d.Online()) d.Queue(SetProperty{0, key, value});  // the service's echo raises the event
    else d.Raise(Event::Kind::PropertyChanged, NetCause::None, d.localActor, key);
}

std::optional<Value> NetClient::GetRoomProperty(std::string_view key) const {
    if (!InRoom()) return std::nullopt;
    for (auto& [k, v] : impl_->properties)
        if (k == key) return v;
    return std::nullopt;
}

int NetClient::LocalActor() const { return impl_->localActor; }
int NetClient::HostActor() const { return impl_->hostActor; }

std::vector<int> NetClient::Actors() const {
    std::vector<int> out;
    for (auto& [a, _] : impl_->actors) out.push_back(a);
    return out;
}

void NetClient::SetNickName(std::string name) {
    Impl& d = *impl_;
    d.nick = CutUtf8(std::move(name), netlimits::kMaxNickNameLength);
    if (d.InRoom()) d.actors[d.localActor] = d.nick;
    if (d.welcomed) d.Queue(proto::SetNickName{0, d.nick});
}

const std::string& NetClient::NickName() const { return impl_->nick; }

std::string NetClient::NickNameOf(int actor) const {
    auto it = impl_->actors.find(actor);
    return it == impl_->actors.end() ? std::string() : it->second;
}

std::string NetClient::OwnerNickName(const NetView& view) const {
    if (!InRoom()) return impl_->nick;
    return NickNameOf(view.ownerActor() == 0 ? impl_->hostActor : view.ownerActor());
}

GameObject* NetClient::NetSpawn(std::string_view path, Vec3 position, Quat rotation, int group) {
    return impl_->Spawn(path, position, rotation, group, false);
}

GameObject* NetClient::NetSpawnRoomObject(std::string_view path, Vec3 position, Quat rotation, int group) {
    return impl_->Spawn(path, position, rotation, group, true);
}

bool NetClient::NetDestroy(GameObject& object) {
    Impl& d = *impl_;
    NetView* v = object.GetComponent<NetView>();
    if (!v || v->client_ != this || v->viewId_ == 0) {
        d.log().Warning("net: NetDestroy('" + object.name + "'): not a networked object; nothing destroyed");
        return false;
    }
    if (v->viewId_ != v->rootId_) {
        d.log().Warning("net: NetDestroy('" + object.name + "'): part of a spawned object; destroy its root");
        return false;
    }
    if (IsFixedSceneView(v->viewId_)) {
        d.log().Warning("net: NetDestroy('" + object.name + "'): a scene object that is not removableByHost stays; "
                        "nothing destroyed");
        return false;
    }
    if (!IsMine(*v)) {
        d.log().Warning("net: NetDestroy('" + object.name + "'): only its owner (the host for room objects) may");
        return false;
    }
    const uint32_t id = v->viewId_;
    d.DestroyObjectOf(*v);
    if (d.InRoom()) d.Queue(proto::Destroy{0, id});
    return true;
}

NetView* NetClient::FindView(uint32_t viewId) const { return impl_->Find(viewId); }

void NetClient::AddListener(NetCallbacks& listener) {
    auto& l = impl_->listeners;
    if (std::find(l.begin(), l.end(), &listener) == l.end()) l.push_back(&listener);
}

void NetClient::RemoveListener(NetCallbacks& listener) { std::erase(impl_->listeners, &listener); }

int NetClient::rpcSender() const { return impl_->rpcSender; }
bool NetClient::rpcReplayed() const { return impl_->rpcReplayed; }
void NetClient::RefuseRunningCall(std::string_view why) { impl_->RefuseRunningCall(why); }

std::vector<NetView*> NetClient::ObjectsOf(int actor) const {
    std::vector<NetView*> out;
    if (actor == 0) return out;
    for (auto& [id, v] : impl_->views)
        if (v->owner_ == actor && v->viewId_ == v->rootId_ && !v->destroyed()) out.push_back(v);
    return out;
}

void NetClient::SetSyncRate(float perSecond) { impl_->syncRate = std::clamp(perSecond, 1.0f, 60.0f); }
float NetClient::syncRate() const { return impl_->syncRate; }

const NetClient::Stats& NetClient::stats() const { return impl_->stats; }

void NetClient::BeginFrame() {
    Impl& d = *impl_;
    if (d.indexedLoads != d.rt.sceneLoads()) d.IndexScene(d.rt.scene());
    if (d.embedded) d.embedded->Service(0);
    if (d.transport) {
        std::vector<TransportEvent> incoming;
        d.transport->Poll(d.Now(), incoming);
        for (auto& e : incoming) {
            if (d.dropTransport) break;
            d.OnTransport(e);
            d.FlushEvents();
        }
        // Wall time: a service that accepts the connection but never admits the peer. (ENet
        // gives up on an endpoint that does not answer at all well before this.)
        if ((d.state == State::Connecting || d.seatToken != 0) &&
            std::chrono::steady_clock::now() - d.connectStartedAt > std::chrono::seconds(15)) {
            d.transport->Disconnect();
            d.EndConnection(NetCause::Timeout);
        }
        if (d.dropTransport) {
            d.transport.reset();
            d.dropTransport = false;
        }
    }
    d.FlushEvents();
}

void NetClient::EndFrame() {
    Impl& d = *impl_;
    if (d.Online() && d.InRoom()) d.CollectSync();
    if (d.transport) {
        for (auto& [channel, bytes] : d.outbox) d.transport->Send(channel, bytes);
        d.stats.packetsSent += d.outbox.size();
        d.outbox.clear();
        d.transport->Flush();
    }
    if (d.embedded) d.embedded->Flush();
}

void NetClient::OnSceneLoaded(Scene& scene) { impl_->IndexScene(scene); }

void NetClient::OnSceneUnloading(Scene&) {
    for (auto& [id, v] : impl_->views) v->client_ = nullptr;
    impl_->views.clear();
    impl_->sync.clear();
}

void NetClient::SendRpc(NetView& view, std::string_view method, RpcTarget target, const Args& args) {
    impl_->SendRpc(view, method, target, args);
}

bool NetClient::IsMine(const NetView& view) const {
    const Impl& d = *impl_;
    if (!d.InRoom() || d.offline) return true;
    return view.ownerActor() == d.localActor || (view.ownerActor() == 0 && d.hostActor == d.localActor);
}

void NetClient::Unregister(NetView& view) { impl_->Unregister(view); }

}  // namespace sc

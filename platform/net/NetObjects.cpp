// Networked objects on the client: view ids (scene objects numbered as their scene loads,
// spawned ones in the spawner's own range), spawn and destroy here and on every peer, and
// who may destroy what.
#include <algorithm>

#include "platform/app/Runtime.h"
#include "platform/net/NetClientImpl.h"
#include "platform/net/NetView.h"
#include "platform/scene/Scene.h"

namespace sc {

using namespace proto;

// Binds a view to an id and to this client. A view that already carries an id is unregistered
// first, so its old map entry and sync record don't linger. For a root, id equals root, and
// NetDestroy, RemoveObjectsOf and ObjectsOf use that equality to tell a spawned object from its
// parts. Owner 0 means no single actor owns it: scene and room objects.
void NetClient::Impl::Register(NetView& v, uint32_t id, uint32_t root, int owner, int group) {
    if (v.viewId_ != 0) Unregister(v);
    v.viewId_ = id;
    v.rootId_ = root;
    v.owner_ = owner;
    v.group_ = group;
    v.client_ = &self;
    views[id] = &v;
}

// The map entry goes only if it still points at this view, because Register may since have given
// the id to another one, whose entry and sync record must survive. viewId_ keeps its value
// afterwards; the null client_ is what marks the view as no longer networked.
void NetClient::Impl::Unregister(NetView& v) {
    auto it = views.find(v.viewId_);
    if (it != views.end() && it->second == &v) {
        views.erase(it);
        sync.erase(v.viewId_);
    }
    v.client_ = nullptr;
}

// Views that were never registered here, such as the extra ones ApplySpawn leaves out, fail the
// client_ test and are skipped.
void NetClient::Impl::UnregisterTree(GameObject& root) {
    for (NetView* v : root.GetComponentsInChildren<NetView>(true))
        if (v->client_ == &self) Unregister(*v);
}

// A view that is destroyed but still in the map counts as absent, so callers need only a null
// check.
NetView* NetClient::Impl::Find(uint32_t id) const {
    auto it = views.find(id);
    return it == views.end() || it->second->destroyed() ? nullptr : it->second;
}

// Two numberings, both in creation order: fixed scene objects, and those the scene
// declares removable by the host, so that the id alone says which is which.
void NetClient::Impl::IndexScene(Scene& scene) {
    indexedLoads = rt.sceneLoads();
    // Fixed objects get 1 to 524287 and removable ones 524288 to 1048575. Id 0 is never handed
    // out, as it means "no id".
    uint32_t nextFixed = 1, nextRemovable = netlimits::kSceneRemovableBegin;
    for (NetView* v : scene.FindObjectsOfType<NetView>(true)) {
        if (v->viewId_ != 0) continue;
        // A reference, so that the increment at the end of the loop advances whichever counter was
        // chosen.
        uint32_t& next = v->removableByHost ? nextRemovable : nextFixed;
        // Running past the end of the fixed range would turn a fixed object into a removable one
        // by id; running past the scene range would enter the ids of actor 1. The view keeps id 0
        // instead, and NetDestroy refuses it.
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
std::vector<NetView*> NetClient::Impl::ViewsOf(GameObject& root) {
    // The order of this list is part of the protocol: entry i gets the spawn's view id plus i,
    // here and on the receiving peers, so both sides must build the same order.
    std::vector<NetView*> list;
    NetView* first = root.GetComponent<NetView>();
    if (!first) first = &root.AddComponent<NetView>();
    list.push_back(first);
    for (NetView* v : root.GetComponentsInChildren<NetView>(true))
        if (v != first) list.push_back(v);
    return list;
}

// Builds the object locally, numbers its views and queues the message for the other peers.
// nextSerial moves only after the last check, so a refused spawn uses up no ids.
GameObject* NetClient::Impl::Spawn(std::string_view path, Vec3 position, Quat rotation, int group, bool roomObject) {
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
    // The actor number fills the bits above the lowest 20. Actor 2 with serial 5 gets (2 << 20) +
    // 5 = 2097157.
    m.viewId = (static_cast<uint32_t>(localActor) << netlimits::kActorViewShift) + nextSerial;
    // Measured before anything is instantiated, so a message that can't be encoded leaves no local
    // object behind.
    if (Measure(m) == 0) {
        log().Error(std::string("net: ") + what + "('" + m.path + "'): path too long or position out of range");
        return nullptr;
    }
    Scene& scene = rt.scene();
    auto batch = scene.BeginBatch();  // Awake waits until the object is networked
    GameObject* go = scene.Instantiate(path, m.position, m.rotation);
    if (!go) return nullptr;
    // Receivers apply the same rule in ApplySpawn; without this check the object would exist here
    // and be refused there.
    if (!roomObject && go->GetComponentInChildren<RoomObjectOnly>(true)) {
        log().Warning("net: NetSpawn('" + m.path + "') refused: only the host may bring it in, with " +
                      "NetSpawnRoomObject");
        scene.Destroy(*go);
        return nullptr;
    }
    auto list = ViewsOf(*go);
    // The last serial this spawn needs: three views from serial 5 take 5, 6 and 7, and nextSerial
    // becomes 8. It must stay below 1 << 20, or the ids would spill into the next actor's range.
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

// Rebuilds a peer's spawn, or one from a snapshot, under the ids its creator chose. Nothing is
// registered until the template is built and the host-only rule has passed.
void NetClient::Impl::ApplySpawn(const proto::Spawn& m) {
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
    // A mismatch is only logged. The loop below stops at the smaller of the two counts, so no id
    // beyond the creator's block is used.
    if (list.size() != static_cast<size_t>(m.viewCount))
        log().Warning("net: '" + m.path + "' has " + std::to_string(list.size()) + " NetViews here but " +
                      std::to_string(m.viewCount) + " on its creator; the extra ones are not networked");
    const int owner = m.roomObject ? 0 : m.actor;
    for (size_t i = 0; i < list.size() && i < static_cast<size_t>(m.viewCount); ++i)
        Register(*list[i], m.viewId + static_cast<uint32_t>(i), m.viewId, owner, m.group);
    // This peer's own, from before a rejoin: its next spawn must not take their ids.
    if (ActorOfViewId(m.viewId) == localActor) {
        // The mask strips the actor bits: view 2097157 with three views gives 5 + 3 = 8, the first
        // free serial. Taking the maximum keeps nextSerial from moving back when an older spawn is
        // applied later.
        const uint32_t serial = (m.viewId & (netlimits::kSceneViewEnd - 1)) + static_cast<uint32_t>(m.viewCount);
        nextSerial = std::max(nextSerial, serial);
    }
}

// A destroy for an unknown view, for instance one already removed here, is only counted.
void NetClient::Impl::ApplyDestroy(const proto::Destroy& m) {
    if (NetView* v = Find(m.viewId)) {
        if (MayDestroy(*v, m.actor)) DestroyObjectOf(*v);
    } else {
        ++stats.staleCalls;
    }
}

// Unregistering the whole tree first means no lookup finds these views once the object is handed
// over for destruction.
void NetClient::Impl::DestroyObjectOf(NetView& v) {
    GameObject& go = v.gameObject();
    UnregisterTree(go);
    go.scene().Destroy(go);
}

// Roots are collected first because DestroyObjectOf erases from the map being walked. The client_
// test in the second loop skips a root that went with an object destroyed earlier in that loop.
void NetClient::Impl::RemoveObjectsOf(int actor) {
    std::vector<NetView*> gone;
    for (auto& [id, v] : views)
        if (v->owner_ == actor && v->viewId_ == v->rootId_) gone.push_back(v);
    for (NetView* v : gone)
        if (v->client_ == &self) DestroyObjectOf(*v);
}

// A relayed destroy is acted on only when its sender may make it, whatever the service
// let through: never a fixed scene object; a spawned object by its owner; room and
// removable scene objects by the host (actor 0: the service's own record in a snapshot).
bool NetClient::Impl::MayDestroy(const NetView& v, int sender) {
    // The first matching rule gives the reason. With owner 3, a destroy from actor 2 is refused
    // even if 2 is the host; with owner 0, only the host or sender 0 passes.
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

GameObject* NetClient::NetSpawn(std::string_view path, Vec3 position, Quat rotation, int group) {
    return impl_->Spawn(path, position, rotation, group, false);
}

GameObject* NetClient::NetSpawnRoomObject(std::string_view path, Vec3 position, Quat rotation, int group) {
    return impl_->Spawn(path, position, rotation, group, true);
}

// Destroys the object here at once and tells the room only when in one. False means nothing was
// destroyed or sent.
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
    // Copied before the object goes, since the message still needs the id afterwards.
    const uint32_t id = v->viewId_;
    d.DestroyObjectOf(*v);
    if (d.InRoom()) d.Queue(proto::Destroy{0, id});
    return true;
}

NetView* NetClient::FindView(uint32_t viewId) const { return impl_->Find(viewId); }

std::vector<NetView*> NetClient::ObjectsOf(int actor) const {
    std::vector<NetView*> out;
    // Owner 0 marks scene and room objects, which belong to no actor, so asking for them yields an
    // empty list.
    if (actor == 0) return out;
    for (auto& [id, v] : impl_->views)
        if (v->owner_ == actor && v->viewId_ == v->rootId_ && !v->destroyed()) out.push_back(v);
    return out;
}

void NetClient::OnSceneLoaded(Scene& scene) { impl_->IndexScene(scene); }

void NetClient::OnSceneUnloading(Scene&) {
    // The views are detached in place, as calling Unregister here would erase from the map during
    // the walk.
    for (auto& [id, v] : impl_->views) v->client_ = nullptr;
    impl_->views.clear();
    impl_->sync.clear();
}

void NetClient::Unregister(NetView& view) { impl_->Unregister(view); }

}  // namespace sc

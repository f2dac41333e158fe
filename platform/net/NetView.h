#pragma once
// A networked object's identity: its view id (the same on every peer), its owner, and the
// remote calls sent through it.
//
//   GetComponent<sc::NetView>()->SendRpc("GetDamageRPC", sc::RpcTarget::ToAllBuffered, {25.0f});
//
// Owners: a spawned object belongs to the actor that spawned it and goes when that actor
// leaves; a room object (NetSpawnRoomObject) and a scene object (present in the scene when
// it loads) belong to the room, that is to whoever is host, and stay. A scene object can be
// destroyed over the network only when the scene says so (removableByHost, set when it is
// built); every other one (the mission controller, the map) no peer may destroy, and the
// service and every client refuse such a destroy.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/NetTypes.h"
#include "platform/net/StateFrame.h"
#include "platform/scene/Component.h"

namespace sc {

class NetClient;

/// Marks a component whose object only the host brings into a room, as a room object (a
/// guard, a bag). Every client refuses any other spawn of a template that holds one before
/// the object wakes (NetClient::Stats::refusedSpawns), so no guest can make the others hold
/// copies of it.
class RoomObjectOnly {
public:
    virtual ~RoomObjectOnly() = default;
};

class NetView : public Component {
    SC_COMPONENT(NetView)
public:
    ~NetView() override;

    /// Configured on scene objects before the scene finishes loading: the host may destroy
    /// this object over the network (a bag, a camera that is shot). Ignored on spawned
    /// objects, which their owner may always destroy.
    bool removableByHost = false;

    /// 0 until the object is networked (spawned through the client, or numbered when its
    /// scene finished loading).
    uint32_t viewId() const { return viewId_; }
    /// The owning actor; 0 for room and scene objects.
    int ownerActor() const { return owner_; }
    bool isRoomObject() const { return owner_ == 0; }
    bool isSceneObject() const { return viewId_ != 0 && viewId_ < netlimits::kSceneViewEnd; }
    int group() const { return group_; }

    /// True on the copy that controls the object: its owner's, or the host's for room and
    /// scene objects. Also true outside a room (no room service, offline, not joined yet).
    bool IsMine() const;
    /// The nickname of the owner (of the host for room objects); may be empty.
    std::string OwnerNickName() const;

    /// Sends a remote call to the components of this object that list `method` as a
    /// remote-call handler (TypeBuilder::rpc) taking `args`. Outside a room, only the
    /// sender's own share runs (ToAll*, *ViaServer, ToHost run here; ToOthers* nowhere).
    void SendRpc(std::string_view method, RpcTarget target, const Args& args = {});

    static void Reflect(TypeBuilder<NetView>& t);

private:
    friend class NetClient;
    uint32_t viewId_ = 0;
    uint32_t rootId_ = 0;  // the id of the spawned (or scene) object this view belongs to
    int owner_ = 0;
    int group_ = 0;
    NetClient* client_ = nullptr;  // set while registered; cleared by the client
    SyncParts syncParts_;          // what its state frames are made of
};

}  // namespace sc

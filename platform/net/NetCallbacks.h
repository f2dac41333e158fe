#pragma once
// Events of the room service. Any component may derive from NetCallbacks as well: the
// client calls every active and enabled one in the active scene, and every listener added
// with NetClient::AddListener, on the game thread at the start of a frame (BeginFrame),
// in the order the events happened. A callback may call the client again (join, create,
// spawn); events that this raises follow in the same delivery.
#include <string>

#include "platform/net/NetTypes.h"

namespace sc {

class NetCallbacks {
public:
    virtual ~NetCallbacks() = default;
    /// Connected and admitted by the service (or offline mode switched on).
    virtual void OnServiceConnected() {}
    /// After OnServiceConnected when auto-join of the lobby is on (the default).
    virtual void OnRoomListJoined() {}
    /// The connection could not be made or was refused; the client is disconnected.
    virtual void OnConnectFailed(NetCause cause) {}
    /// An established connection ended (lost, dropped by the service, or Disconnect()).
    virtual void OnDisconnected(NetCause cause) {}
    /// JoinRandomRoom found no open room with a free place in the partition.
    virtual void OnRandomJoinFailed() {}
    /// CreateRoom was refused (the service is at its room limit).
    virtual void OnCreateRoomFailed() {}
    /// In a room, with everything already there (objects, buffered calls) applied.
    virtual void OnRoomJoined() {}
    virtual void OnRoomLeft() {}
    virtual void OnPeerJoined(int actor) {}
    /// The peer is gone and so are its objects; room objects stay.
    virtual void OnPeerLeft(int actor) {}
    /// The host left and `hostActor` (the lowest remaining actor) took over.
    virtual void OnHostChanged(int hostActor) {}
    virtual void OnRoomPropertyChanged(const std::string& key) {}
};

}  // namespace sc

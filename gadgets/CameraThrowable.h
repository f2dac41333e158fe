#pragma once
// The remote cameras (drone, mini-camera): the marker they carry, and the removal they share.
#include "common/Gadgets.h"
#include "platform/scene/Component.h"

namespace sc { class Camera; }

namespace game {

/// Marks a thrown object that is a remote camera. No fields, no behaviour.
class CameraThrowable : public sc::Component {
    SC_COMPONENT(CameraThrowable)
public:
    static void Reflect(sc::TypeBuilder<CameraThrowable>&) {}
};

/// On the owner's peer: ends the view, tells that peer's device owners that a device of this
/// kind is gone and removes it everywhere. Another peer's copy is left alone (false): only
/// the owner removes what it threw. `self` is the device's component.
bool RemoveRemoteDevice(sc::Component& self, RemoteDevice& device);

/// The device's camera over the player's own while its owner looks through it: drawing
/// depth 2 and its object shown; otherwise depth -1 and its object hidden. The player's
/// camera draws at a depth between the two. Every frame, on every peer.
void ShowDeviceView(sc::Camera* cam, bool isactive);

}  // namespace game

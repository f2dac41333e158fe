/*
 * Shared handling of remote camera devices: showing or hiding their view, and removing them from
 * the peer that owns them.
 */
#include "gadgets/CameraThrowable.h"

#include <vector>

#include "platform/net/NetView.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "weapons/Removal.h"

namespace game {

bool RemoveRemoteDevice(sc::Component& self, RemoteDevice& device) {
    const sc::NetView* pv = self.GetComponent<sc::NetView>();
    if (pv && !pv->IsMine()) return false;
    device.SetViewActive(false);
    // A copy: an owner may stop listening (or start) while it is told.
    const std::vector<DeviceOwner*> owners = sc::Registry<DeviceOwner>::Of(self.scene()).items();
    for (DeviceOwner* o : owners) o->DeviceDestroyed(device.DeviceKind());
    // Last, so the device still exists while its view is closed and the owners are told.
    RemoveByOwner(self.gameObject());
    return true;
}

void ShowDeviceView(sc::Camera* cam, bool isactive) {
    if (!cam) return;
    cam->depth = isactive ? 2.0f : -1.0f;
    // Compared first because this runs every frame and the state seldom changes.
    if (cam->gameObject().activeSelf() != isactive) cam->gameObject().SetActive(isactive);
}

}  // namespace game

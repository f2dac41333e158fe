#pragma once
// Keeps a transform in step across peers: the controlling copy sends its local position and
// rotation at the client's sync rate; the other copies move toward what arrived with
// exponential smoothing, and jump when it is far (a teleport) or on the first update.
// Put it on the networked object, or on a child whose pose matters on its own (a turret,
// the facing part of a guard): it syncs the pose of the object it sits on.
#include "platform/core/Math.h"
#include "platform/net/NetSync.h"
#include "platform/net/NetTypes.h"
#include "platform/scene/Component.h"

namespace sc {

class NetView;

/// What travels for a pose. The flags are not sent: both copies take them from their own
/// configuration, so a copy reads exactly the parts its owner wrote.
struct TransformSyncState {
    bool hasPosition = true;
    bool hasRotation = true;
    Vec3 position;
    Quat rotation;
    template <class S>
    bool Serialize(S& s) {
        return (!hasPosition || wire::SerializeVec3(s, position, netlimits::kMaxCoordinate)) &&
               (!hasRotation || wire::SerializeRotation(s, rotation));
    }
};

class NetTransformSync : public Component, public NetSyncedState<TransformSyncState> {
    SC_COMPONENT(NetTransformSync)
public:
    bool syncPosition = true;
    bool syncRotation = true;
    /// Smoothing rate per second: the share of the remaining gap closed is 1 - e^(-rate dt).
    float smoothing = 15.0f;
    /// Farther than this (metres) from the target, the copy jumps instead of gliding.
    float snapDistance = 5.0f;

    void Awake() override;
    void Update() override;

    bool hasTarget() const { return hasTarget_; }
    Vec3 targetPosition() const { return targetPosition_; }
    Quat targetRotation() const { return targetRotation_; }

    static void Reflect(TypeBuilder<NetTransformSync>& t);

protected:
    TransformSyncState CaptureSync() override;
    void ApplySync(const TransformSyncState& state, bool first) override;

private:
    NetView* view_ = nullptr;
    bool hasTarget_ = false;
    Vec3 targetPosition_;
    Quat targetRotation_;
};

}  // namespace sc

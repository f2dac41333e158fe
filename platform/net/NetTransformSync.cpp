#include "platform/net/NetTransformSync.h"

#include <cmath>

#include "platform/app/Runtime.h"
#include "platform/net/NetView.h"
#include "platform/physics/Rigidbody.h"

namespace sc {

void NetTransformSync::Awake() { view_ = GetComponentInParent<NetView>(); }

void NetTransformSync::Update() {
    if (!hasTarget_ || !view_ || view_->IsMine()) return;
    Transform& t = transform();
    // Real time: a local slow motion must not make other peers' objects lag behind.
    const float dt = runtime().time().unscaledDeltaTime();
    const float k = 1.0f - std::exp(-std::max(0.0f, smoothing) * dt);
    if (syncPosition) t.localPosition = Vec3::Lerp(t.localPosition, targetPosition_, k);
    if (syncRotation) t.localRotation = Quat::Slerp(t.localRotation, targetRotation_, k);
}

TransformSyncState NetTransformSync::CaptureSync() {
    const Transform& t = transform();
    return {syncPosition, syncRotation, t.localPosition, t.localRotation};
}

void NetTransformSync::ApplySync(const TransformSyncState& state, bool first) {
    Transform& t = transform();
    targetPosition_ = state.position;
    targetRotation_ = state.rotation;
    const bool jump = first || !hasTarget_ || Vec3::Distance(t.localPosition, state.position) > snapDistance;
    hasTarget_ = true;
    if (jump) {
        t.localPosition = state.position;
        t.localRotation = state.rotation;
        // A snap is a jump, not a motion: a kinematic copy moved by its Transform would
        // push whatever it lands on with the speed of the whole distance in one step.
        if (auto* body = GetComponent<Rigidbody>()) body->Teleport(t.position(), t.rotation());
    }
}

void NetTransformSync::Reflect(TypeBuilder<NetTransformSync>& t) {
    t.field("syncPosition", &NetTransformSync::syncPosition)
        .field("syncRotation", &NetTransformSync::syncRotation)
        .field("smoothing", &NetTransformSync::smoothing, Range{0, 100})
        .field("snapDistance", &NetTransformSync::snapDistance, Range{0, 1000});
}

}  // namespace sc

#include "platform/net/NetTransformSync.h"

#include <cmath>

#include "platform/app/Runtime.h"
#include "platform/net/NetView.h"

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

void NetTransformSync::WriteSync(NetSyncWriter& w) {
    const Transform& t = transform();
    if (syncPosition) w.Vector(t.localPosition);
    if (syncRotation) w.Rotation(t.localRotation);
}

void NetTransformSync::ReadSync(NetSyncReader& r) {
    Transform& t = transform();
    const Vec3 p = syncPosition ? r.Vector() : t.localPosition;
    const Quat q = syncRotation ? r.Rotation() : t.localRotation;
    if (!r.ok()) return;
    targetPosition_ = p;
    targetRotation_ = q;
    const bool jump = r.first || !hasTarget_ || Vec3::Distance(t.localPosition, p) > snapDistance;
    hasTarget_ = true;
    if (jump) {
        t.localPosition = p;
        t.localRotation = q;
    }
}

void NetTransformSync::Reflect(TypeBuilder<NetTransformSync>& t) {
    t.field("syncPosition", &NetTransformSync::syncPosition)
        .field("syncRotation", &NetTransformSync::syncRotation)
        .field("smoothing", &NetTransformSync::smoothing)
        .field("snapDistance", &NetTransformSync::snapDistance);
}

}  // namespace sc

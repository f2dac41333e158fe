/*
 * Keeps a line's points in one vector and checks every access by index, so a wrong index costs a
 * warning instead of a read or write out of bounds. Points are stored as given; worldPositions()
 * applies the transform at the moment of the call.
 */
#include "platform/render/LineRenderer.h"

#include <string>

#include "platform/app/Runtime.h"
#include "platform/scene/GameObject.h"

namespace sc {

// The clamp comes before the cast, since a negative int turned into size_t would ask for an
// enormous vector: -1 gives 0 points.
void LineRenderer::SetPositionCount(int count) { points_.resize(size_t(count < 0 ? 0 : count)); }

void LineRenderer::SetPosition(int index, Vec3 position) {
    if (index < 0 || index >= positionCount()) {
        runtime().log().Warning("LineRenderer on '" + gameObject().path() + "': SetPosition(" + std::to_string(index) +
                                ") outside its " + std::to_string(positionCount()) + " points; ignored");
        return;
    }
    points_[size_t(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) {
        runtime().log().Warning("LineRenderer on '" + gameObject().path() + "': GetPosition(" + std::to_string(index) +
                                ") outside its " + std::to_string(positionCount()) + " points");
        return Vec3::zero();
    }
    return points_[size_t(index)];
}

std::vector<Vec3> LineRenderer::worldPositions() const {
    if (useWorldSpace) return points_;
    std::vector<Vec3> out;
    out.reserve(points_.size());
    for (Vec3 p : points_) out.push_back(transform().TransformPoint(p));
    return out;
}

}  // namespace sc

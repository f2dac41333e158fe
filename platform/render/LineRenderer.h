#pragma once
// A line through a list of points (world space, or the object's local space when
// `useWorldSpace` is false), with a width and colour that run from start to end.
// Two points by default, both at the origin.
#include <vector>

#include "platform/render/Renderer.h"

namespace sc {

class LineRenderer final : public Renderer {
    SC_COMPONENT(LineRenderer)
public:
    LineRenderer() : points_(2) {}

    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor = Color::white();
    Color endColor = Color::white();
    bool useWorldSpace = true;

    int positionCount() const { return static_cast<int>(points_.size()); }
    /// Grows with points at the origin or drops points from the end; negative counts are
    /// taken as 0.
    void SetPositionCount(int count);
    /// An index outside [0, positionCount) is logged and ignored.
    void SetPosition(int index, Vec3 position);
    /// The point at `index`; the origin (logged) for an index out of range.
    Vec3 GetPosition(int index) const;
    void SetPositions(std::vector<Vec3> positions) { points_ = std::move(positions); }
    const std::vector<Vec3>& positions() const { return points_; }
    /// Points in world space, whatever `useWorldSpace` says.
    std::vector<Vec3> worldPositions() const;
    void SetWidth(float width) { startWidth = endWidth = width; }
    void SetColor(Color c) { startColor = endColor = c; }

    static void Reflect(TypeBuilder<LineRenderer>& t) {
        t.field("startWidth", &LineRenderer::startWidth, Range{0, 100})
            .field("endWidth", &LineRenderer::endWidth, Range{0, 100})
            .field("startColor", &LineRenderer::startColor)
            .field("endColor", &LineRenderer::endColor)
            .field("useWorldSpace", &LineRenderer::useWorldSpace);
    }

private:
    std::vector<Vec3> points_;
};

}  // namespace sc

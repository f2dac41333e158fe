/*
 * Bends the rope line into a sine wave and lets it settle into a straight one. HookLaunch loads
 * curveperiodtemp; LateUpdate lowers it while the line is shown and rebuilds the points between
 * the two end objects. AmplitudeCurve scales the wave along the rope.
 */
#include "weapons/GrappleJiggle.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Runtime.h"
#include "platform/render/LineRenderer.h"
#include "platform/scene/GameObject.h"

namespace game {

// The keys must be in rising order of time, since the first key at or after the time ends the
// search. With the default keys, 0.25 lies halfway between (0, 0) and (0.5, 1) and gives 0.5.
float AmplitudeCurve::Evaluate(float time) const {
    if (keys.empty()) return 0;
    if (time <= keys.front().x) return keys.front().y;
    for (size_t i = 1; i < keys.size(); ++i) {
        const sc::Vec2 a = keys[i - 1], b = keys[i];
        if (time <= b.x) return b.x > a.x ? a.y + (b.y - a.y) * (time - a.x) / (b.x - a.x) : b.y;
    }
    return keys.back().y;
}

void GrappleJiggle::Reflect(sc::TypeBuilder<GrappleJiggle>& t) {
    using G = GrappleJiggle;
    t.field("Amplitude", &G::Amplitude, sc::Range{0, 10})
        .field("Division_Distance", &G::Division_Distance, sc::Range{0, 10, true})
        .field("CurvePeriod", &G::CurvePeriod, sc::Range{0, 1000})
        .field("PeriodDecreaseRate", &G::PeriodDecreaseRate, sc::Range{0, 1000})
        .field("curveperiodtemp", &G::curveperiodtemp, sc::Range{0, 1000})
        .method("HookLaunch", &G::HookLaunch);
}

void GrappleJiggle::LateUpdate() {
    sc::LineRenderer* line = rend.get();
    sc::GameObject* start = Hookstart.get();
    sc::GameObject* hook = Hook.get();
    if (!line || !line->enabled() || !start || !hook) return;
    const sc::Vec3 from = start->transform().position();
    const sc::Vec3 to = hook->transform().position();
    // The exact comparison works because the clamp below ends on 0 itself, not near it.
    if (curveperiodtemp == 0) {
        line->SetPositions({from, to});
        return;
    }
    const float length = (to - from).magnitude();
    const int n = static_cast<int>(std::nearbyint(length / Division_Distance));  // halves to even
    const sc::Vec3 d = length <= 1e-5f ? sc::Vec3::zero() : (to - from) / length;
    // Turned before the wave is built, because the points are offset along this object's up, which
    // must stand across the rope.
    if (length > 1e-5f) start->transform().SetRotation(sc::Quat::LookRotation(d, sc::Vec3::up()));
    if (curveperiodtemp > 0)
        curveperiodtemp = std::clamp(curveperiodtemp - PeriodDecreaseRate * runtime().time().deltaTime(), 0.f, 1000.f);
    std::vector<sc::Vec3> points(static_cast<size_t>(std::max(n, 0)));
    if (n > 0) {
        const sc::Vec3 up = start->transform().up();
        points.front() = from;
        for (int i = 1; i < n - 1; ++i) {
            const float along = Division_Distance * static_cast<float>(i);
            // The curve takes the covered share of the rope, the sine takes metres. On a 4 m rope
            // with curveperiodtemp at 10, the point 2 m along is offset by 0.3 * 1 * sin(20),
            // about 0.27 m.
            points[static_cast<size_t>(i)] = from + d * along +
                                             up * Amplitude * amplitudeCurve.Evaluate(along / length) *
                                                 std::sin(along * curveperiodtemp);
        }
        points.back() = to;
    }
    line->SetPositions(std::move(points));
}

}  // namespace game

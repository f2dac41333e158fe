#pragma once
// The grappling rope's line while the hook flies: a wave along the rope from the launcher
// to the hook that dies away after each launch, then a straight line.
#include <vector>

#include "common/RopeWobble.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc { class LineRenderer; }

namespace game {

/// A curve on [0, 1] through its keys (time, value), linear between them and flat beyond.
struct AmplitudeCurve {
    std::vector<sc::Vec2> keys;
    float Evaluate(float time) const;
};

class GrappleJiggle : public sc::Component, public RopeWobble {
    SC_COMPONENT(GrappleJiggle)
public:
    // ---- configured ----
    sc::Handle<sc::GameObject> Hookstart;  // the rope's start at the launcher
    sc::Handle<sc::GameObject> Hook;       // the flying hook
    sc::Handle<sc::LineRenderer> rend;     // drawn while enabled
    AmplitudeCurve amplitudeCurve{{{0, 0}, {0.5f, 1}, {1, 0}}};  // `AmplitudeCurve`
    float Amplitude = 0.3f;        // metres
    float Division_Distance = 0.5f;  // metres between points
    float CurvePeriod = 20;        // wave frequency at launch
    float PeriodDecreaseRate = 40;  // per second

    // ---- state ----
    float curveperiodtemp = 0;

    /// Starts the wave: the player fires the hook.
    void HookLaunch() override { curveperiodtemp = CurvePeriod; }

    void LateUpdate() override;
    static void Reflect(sc::TypeBuilder<GrappleJiggle>& t);
};

}  // namespace game

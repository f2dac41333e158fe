#pragma once
// A guard's authored patrol: each leg runs to the next point of the route, in order and
// round again, instead of a leg of random length and turn. Everything else of the guard's
// behaviour (looks, investigations, engagements, the 0.2 s pause at a leg's end) is its
// own; after an interruption the guard walks back to the point it was heading for.
#include <vector>

#include "common/PatrolRoute.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace game {

class EnemyAI;

class GuardPatrol : public sc::Component, public PatrolRoute {
    SC_COMPONENT(GuardPatrol)
public:
    // ---- state ----
    std::vector<sc::Vec3> points;  // world space
    int next = 0;                  // the point the current or next leg runs to

    void SetPatrol(std::vector<sc::Vec3> route) override;

    void Awake() override;
    /// After the guard's own step, so a leg that just ended is seen in the same frame.
    void LateUpdate() override;
    static void Reflect(sc::TypeBuilder<GuardPatrol>& t);

private:
    EnemyAI* ai_ = nullptr;  // on the same object, lives as long as this
    bool wasPatrolling_ = false;
};

}  // namespace game

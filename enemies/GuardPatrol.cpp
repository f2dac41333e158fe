#include "enemies/GuardPatrol.h"

#include <algorithm>

#include "enemies/EnemyAI.h"
#include "platform/app/Runtime.h"
#include "platform/core/Log.h"
#include "platform/net/NetView.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeInfo.h"

namespace game {

namespace {
// A leg's end restarts the guard's turn cool-down at 0.2 s; an interruption (a look, a
// flash, an engagement) leaves it where it was, already counted down.
constexpr float kLegEndCooldown = 0.2f - 1e-4f;
}  // namespace

void GuardPatrol::Reflect(sc::TypeBuilder<GuardPatrol>& t) {
    t.field("next", &GuardPatrol::next, sc::Range{0, 999})
        .field("points", "int", [](const GuardPatrol& g) { return std::to_string(g.points.size()); }, nullptr);
}

void GuardPatrol::Awake() {
    ai_ = GetComponent<EnemyAI>();
    view_ = GetComponent<sc::NetView>();
}

void GuardPatrol::SetPatrol(std::vector<sc::Vec3> route) {
    if (route.size() > size_t(PatrolState::kMaxPoints)) {
        runtime().log().Warning("GuardPatrol '" + gameObject().name + "': a route of " + std::to_string(route.size()) +
                                " points is cut to its first " + std::to_string(PatrolState::kMaxPoints) +
                                "; split it between guards");
        route.resize(PatrolState::kMaxPoints);
    }
    points = std::move(route);
    next = 0;
    if (ai_ && !points.empty() && !ai_->Patrolling) ai_->currentnode = points[0];
}

void GuardPatrol::LateUpdate() {
    if (!ai_ || points.empty() || !ai_->enabled()) return;
    if (view_ && !view_->IsMine()) {
        // A copy walks nothing; it keeps what the host's copy says.
        wasPatrolling_ = ai_->Patrolling;
        return;
    }
    const bool legEnded = wasPatrolling_ && !ai_->Patrolling && ai_->Turn_CD >= kLegEndCooldown;
    if (legEnded) next = (next + 1) % static_cast<int>(points.size());
    // The guard starts its next leg from currentnode; its own draw is overridden.
    if (!ai_->Patrolling) ai_->currentnode = points[static_cast<size_t>(next)];
    wasPatrolling_ = ai_->Patrolling;
}

PatrolState GuardPatrol::CaptureSync() {
    PatrolState s;
    s.points = points;
    s.next = points.empty() ? 0 : std::clamp(next, 0, static_cast<int>(points.size()) - 1);
    return s;
}

void GuardPatrol::ApplySync(const PatrolState& s, bool) {
    points = s.points;
    next = s.next;
}

}  // namespace game

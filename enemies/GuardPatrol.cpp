#include "enemies/GuardPatrol.h"

#include "enemies/EnemyAI.h"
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

void GuardPatrol::Awake() { ai_ = GetComponent<EnemyAI>(); }

void GuardPatrol::SetPatrol(std::vector<sc::Vec3> route) {
    points = std::move(route);
    next = 0;
    if (ai_ && !points.empty() && !ai_->Patrolling) ai_->currentnode = points[0];
}

void GuardPatrol::LateUpdate() {
    if (!ai_ || points.empty() || !ai_->enabled()) return;
    const bool legEnded = wasPatrolling_ && !ai_->Patrolling && ai_->Turn_CD >= kLegEndCooldown;
    if (legEnded) next = (next + 1) % static_cast<int>(points.size());
    // The guard starts its next leg from currentnode; its own draw is overridden.
    if (!ai_->Patrolling) ai_->currentnode = points[static_cast<size_t>(next)];
    wasPatrolling_ = ai_->Patrolling;
}

}  // namespace game

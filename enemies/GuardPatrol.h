#pragma once
// A guard's authored patrol: each leg runs to the next point of the route, in order and
// round again, instead of a leg of random length and turn. Everything else of the guard's
// behaviour (looks, investigations, engagements, the 0.2 s pause at a leg's end) is its
// own; after an interruption the guard walks back to the point it was heading for.
//
// The route is handed to the host's copy when the map is placed; the host's copy sends it
// with the guard's state, so that a peer that becomes the host walks the same route on.
#include <vector>

#include "common/PatrolRoute.h"
#include "platform/core/Math.h"
#include "platform/net/NetSync.h"
#include "platform/net/NetTypes.h"
#include "platform/scene/Component.h"

namespace sc { class NetView; }

namespace game {

class EnemyAI;

/// The route as it travels: at most kMaxPoints points and the one walked to.
struct PatrolState {
    static constexpr int kMaxPoints = 8;
    std::vector<sc::Vec3> points;
    int next = 0;
    template <class S>
    bool Serialize(S& s) {
        int n = static_cast<int>(points.size());
        if (!sc::wire::SerializeInt(s, n, 0, kMaxPoints)) return false;
        if constexpr (S::kReading) points.resize(static_cast<size_t>(n));
        for (sc::Vec3& p : points)
            if (!sc::wire::SerializeVec3(s, p, sc::netlimits::kMaxCoordinate)) return false;
        return sc::wire::SerializeInt(s, next, 0, n > 0 ? n - 1 : 0);
    }
};

class GuardPatrol : public sc::Component, public PatrolRoute, public sc::NetSyncedState<PatrolState> {
    SC_COMPONENT(GuardPatrol)
public:
    // ---- state ----
    std::vector<sc::Vec3> points;  // world space
    int next = 0;                  // the point the current or next leg runs to

    /// Routes longer than PatrolState::kMaxPoints are cut there (logged): what a new host
    /// could not be told, the first host does not walk either.
    void SetPatrol(std::vector<sc::Vec3> route) override;

    void Awake() override;
    /// After the guard's own step, so a leg that just ended is seen in the same frame.
    void LateUpdate() override;
    static void Reflect(sc::TypeBuilder<GuardPatrol>& t);

protected:
    PatrolState CaptureSync() override;
    void ApplySync(const PatrolState& state, bool first) override;

private:
    EnemyAI* ai_ = nullptr;       // on the same object, lives as long as this
    sc::NetView* view_ = nullptr; // likewise
    bool wasPatrolling_ = false;
};

}  // namespace game

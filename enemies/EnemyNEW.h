#pragma once
// A minimal guard: on the host, it turns to face a player it has held in clear sight for
// more than 0.2 s. It neither moves nor fires. Other peers get its facing from the
// template's transform sync. A dead one (its Mortal, when it has one) stands still.
#include "common/Mortal.h"
#include "common/Ref.h"
#include "platform/physics/LayerMask.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc { class NetView; }

namespace game {

class DetectObsParent;

class EnemyNEW : public sc::Component {
    SC_COMPONENT(EnemyNEW)
public:
    sc::NetView* pv = nullptr;
    /// Configured: blend rate of the turn, per second.
    float RotateSpeed = 5;
    /// Configured: the layers that block its sight.
    sc::LayerMask WallFloorMask;
    /// Configured: the vision sensor.
    sc::Handle<DetectObsParent> PlayerDetect;
    bool SeePlayer = false;
    /// Uninterrupted sight time, seconds.
    float SeeTimer = 0;

    /// Offset of the eye point above the guard's position, metres.
    static constexpr float kEyeHeight = 1.5f;
    /// Sight must last longer than this before the guard turns, seconds.
    static constexpr float kReactTime = 0.2f;

    void Start() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<EnemyNEW>& t);

private:
    Ref<Mortal> health_;
};

}  // namespace game

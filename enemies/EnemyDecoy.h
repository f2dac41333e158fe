#pragma once
// A fake guard that draws fire. Every hit (a gun ray or a breach-charge blast) tells every
// peer, and each peer sends its own guards within 10 m to investigate just above the decoy.
// The first hit tips it over in a third of a second about the world X axis, from a tilt of
// -90 degrees to 0; later hits alert again but do not restart the fall. The decoy's body
// is built so that -90 degrees of tilt stands it upright.
#include "common/Targets.h"
#include "platform/net/NetView.h"
#include "platform/scene/Component.h"

namespace sc { class NetView; }

namespace game {

class EnemyDecoy : public sc::Component, public ShotTarget, public sc::RoomObjectOnly {
    SC_COMPONENT(EnemyDecoy)
public:
    bool Shot = false;
    /// Tilt about the world X axis while falling, degrees.
    float rotation = 0;
    /// Fall progress; 1 = fallen.
    float t = 0;
    sc::NetView* pv = nullptr;

    /// Radius of the alert a hit raises, metres.
    static constexpr float kAlertRadius = 10;
    /// Falls per second: the fall takes 1 / kFallRate s.
    static constexpr float kFallRate = 3;

    /// Tells every peer of the hit; the shooter's position is not used.
    void GetShot(sc::Vec3 shotFrom) override;
    void ShotRPC();

    void Start() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<EnemyDecoy>& t);
};

}  // namespace game

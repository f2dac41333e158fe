#pragma once
// A fixed security camera. Its view is a trigger volume, not a line of sight: every 3 s
// (from 1 s after it is created) it blinks its light and, when a player stands in the
// volume, sends the guards within 20 m to investigate where that player stands. The check
// runs on every peer, so each peer alerts its own guard copies. A shot, a blast or an EMP
// destroys it: the destroying peer tells every peer once, each shows an explosion, and the
// host removes the camera's networked object.
#include <string>

#include "common/DamageReceiver.h"
#include "common/Targets.h"
#include "platform/net/NetView.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class GameObject;
class NetView;
}  // namespace sc

namespace game {

class DetectObstruction;

class EnemyCam : public sc::Component, public Disableable, public DamageReceiver, public sc::RoomObjectOnly {
    SC_COMPONENT(EnemyCam)
public:
    // ---- configuration (template) and state, in the record's order ----
    /// The view volume (a child sensor).
    sc::Handle<DetectObstruction> detectplayer;
    /// The networked object removed when the camera is destroyed (the camera's root).
    sc::Handle<sc::GameObject> ParentObject;
    /// The blinking light, hidden except during a blink.
    sc::Handle<sc::GameObject> LightEffect;
    /// This peer has destroyed the camera, or has been told it was destroyed.
    bool Disabled = false;
    /// The local effect template spawned where the camera is destroyed; empty for none.
    std::string Explosion;
    sc::NetView* pv = nullptr;

    /// Radius of the camera's alert, metres.
    static constexpr float kAlertRadius = 20;
    /// Seconds from creation to the first check, and between checks.
    static constexpr float kFirstCheck = 1;
    static constexpr float kCheckInterval = 3;
    /// Seconds the light stays on per blink.
    static constexpr float kBlinkTime = 0.1f;

    /// Destroys the camera on every peer; a second call on the same peer does nothing.
    void Disable() override;
    /// Any damage destroys the camera.
    void GetDamage(float DMG) override;
    void DisableRPC();
    /// The 3-s check: alert the guards if a player is in view, then blink.
    void Linecast();
    void TurnOffLight();

    void Awake() override;
    static void Reflect(sc::TypeBuilder<EnemyCam>& t);

private:
    void ShowLight(bool on);
    bool exploded_ = false;  // DisableRPC has run here (two peers may destroy it at once)
};

/// A marker placed on camera rigs; it has no behaviour of its own.
class EnemyLinecast : public sc::Component {
    SC_COMPONENT(EnemyLinecast)
};

}  // namespace game

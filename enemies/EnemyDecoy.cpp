/*
 * A hit goes from GetShot to ShotRPC, over the network when the decoy has a NetView and as a
 * direct call otherwise. ShotRPC sets Shot and raises the alert, and Update then turns the decoy
 * frame by frame on the strength of that flag. Nothing here clears Shot, so the fall runs once.
 */
#include "enemies/EnemyDecoy.h"

#include "common/Send.h"
#include "enemies/RemoteCaller.h"
#include "enemies/SoundCamshakeRadius.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetView.h"

namespace game {

void EnemyDecoy::Reflect(sc::TypeBuilder<EnemyDecoy>& t) {
    t.field("Shot", &EnemyDecoy::Shot)
        .field("rotation", &EnemyDecoy::rotation, sc::Range{-360, 360})
        .field("t", &EnemyDecoy::t, sc::Range::AtLeast(0));  // past 1 once it lies flat
    Handle<msg::ShotRPC>(t, &EnemyDecoy::ShotRPC, sc::RpcSender::Anyone);
}

void EnemyDecoy::Start() {
    rotation = 0;
    pv = GetComponent<sc::NetView>();
}

void EnemyDecoy::GetShot(sc::Vec3) {
    if (pv) Send<msg::ShotRPC>(*pv);
    else ShotRPC();
}

void EnemyDecoy::ShotRPC() {
    if (const RemoteCaller caller(*this); !caller.InPlay()) return caller.Refuse("the sender has no player body that is up");
    Shot = true;
    if (auto* alert = GetComponent<SoundCamshakeRadius>())
        alert->SoundAlertInvestigate(kAlertRadius, transform().position() + transform().up());
}

void EnemyDecoy::Update() {
    if (!Shot) return;
    t += runtime().time().deltaTime() * kFallRate;
    // Clamping t holds the tilt once the fall is over: t = 0.5 gives -45 degrees, t = 1 and above
    // give 0.
    rotation = -90 + 90 * sc::Mathf::Clamp01(t);
    transform().SetRotation(sc::Quat::Euler(rotation, 0, 0));
}

}  // namespace game

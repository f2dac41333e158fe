/*
 * Runs a camera's repeating check and its one-time destruction. Awake hides the light and starts
 * the timer; each check hands a seen object's position to the guard alert, then blinks. Damage
 * goes through Disable to DisableRPC, which does the effects and removal. Both paths share
 * Disabled, which ends the alerts and further sends.
 */
#include "enemies/EnemyCam.h"

#include "common/DetectObstruction.h"
#include "common/Send.h"
#include "enemies/RemoteCaller.h"
#include "enemies/SoundCamshakeRadius.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/scene/Scene.h"

namespace game {

void EnemyCam::Reflect(sc::TypeBuilder<EnemyCam>& t) {
    t.field("Disabled", &EnemyCam::Disabled)
        .field("Explosion", &EnemyCam::Explosion)
        .method("Linecast", &EnemyCam::Linecast)
        .method("TurnOffLight", &EnemyCam::TurnOffLight)
        .method("Disable", &EnemyCam::Disable);
    Handle<msg::DisableRPC>(t, &EnemyCam::DisableRPC, sc::RpcSender::Anyone);
}

void EnemyCam::Awake() {
    pv = GetComponent<sc::NetView>();
    ShowLight(false);
    ScheduleCallRepeating("Linecast", kFirstCheck, kCheckInterval);
}

void EnemyCam::ShowLight(bool on) {
    if (sc::GameObject* light = LightEffect.get()) light->SetActive(on);
}

void EnemyCam::Linecast() {
    if (Disabled) {
        ShowLight(false);
        return;
    }
    if (const DetectObstruction* view = detectplayer.get()) {
        // Only the first object in the volume is reported, so two players in view give one alert
        // position.
        if (sc::GameObject* seen = view->First()) {
            if (auto* alert = GetComponent<SoundCamshakeRadius>())
                alert->SoundAlertInvestigate(kAlertRadius, seen->transform().position());
        }
    }
    // The blink comes with or without a sighting: lit at 1 s, dark at 1.1 s, lit again at 4 s.
    ShowLight(true);
    ScheduleCall("TurnOffLight", kBlinkTime);
}

void EnemyCam::TurnOffLight() { ShowLight(false); }

void EnemyCam::Disable() {
    if (Disabled) return;
    // Set before the send, so further hits here send nothing more.
    Disabled = true;
    if (pv) Send<msg::DisableRPC>(*pv);
    else DisableRPC();
}

void EnemyCam::GetDamage(float) { Disable(); }

void EnemyCam::DisableRPC() {
    if (const RemoteCaller caller(*this); !caller.InPlay()) return caller.Refuse("the sender has no player body that is up");
    // Every peer stops alerting at once, not only when the host's removal arrives.
    Disabled = true;
    ShowLight(false);
    // Disabled can't guard this, since the peer that called Disable has already set it.
    if (exploded_) return;
    exploded_ = true;
    if (!Explosion.empty() && runtime().templates().Has(Explosion))
        scene().Instantiate(Explosion, transform().position());

    sc::GameObject* root = ParentObject.get();
    if (!root) root = &gameObject();
    const sc::NetView* view = root->GetComponent<sc::NetView>();
    auto* net = runtime().GetService<sc::NetClient>();
    // In a room, non-hosts leave a networked root alone; otherwise the root is destroyed locally.
    if (view && view->viewId() != 0 && net && net->InRoom()) {
        if (net->IsHost()) net->NetDestroy(*root);
    } else {
        scene().Destroy(*root);
    }
}

}  // namespace game

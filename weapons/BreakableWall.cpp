/*
 * Turns a break into a lasting change of the wall's objects. Fragment sends the call through the
 * NetView, or runs it directly when there is none, and FragmentRPC does the work on the receiving
 * peer. The glass effects repeat with each accepted call, while the swap from whole mesh to pieces
 * happens once, guarded by `Fragmented`. Scheduled calls then switch off the main part and, for
 * glass, destroy the whole object.
 */
#include "weapons/BreakableWall.h"

#include "enemies/RemoteCaller.h"
#include "enemies/SoundCamshakeRadius.h"
#include "common/Send.h"
#include "platform/audio/AudioSource.h"
#include "platform/net/NetView.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"

namespace game {
namespace {
constexpr float kGlassAlertRadius = 10;  // metres
constexpr float kGlassLifetime = 2;      // seconds after the first break
constexpr float kMainpartDelay = 0.2f;   // the pieces settle in before the mesh's collider goes
}  // namespace

void BreakableWall::Reflect(sc::TypeBuilder<BreakableWall>& t) {
    t.field("IsGlass", &BreakableWall::glass)
        .field("Fragmented", &BreakableWall::Fragmented)
        .method("DestroyMainpart", &BreakableWall::DestroyMainpart)
        .method("DestroyNow", &BreakableWall::DestroyNow);
    Handle<msg::FragmentRPC>(t, &BreakableWall::FragmentRPC, sc::RpcSender::Anyone);
}

void BreakableWall::Awake() { pv = GetComponent<sc::NetView>(); }

void BreakableWall::Fragment() {
    if (pv) Send<msg::FragmentRPC>(*pv);
    else FragmentRPC();
}

void BreakableWall::FragmentRPC() {
    if (const RemoteCaller caller(*this); !caller.InPlay()) return caller.Refuse("the sender has no player body that is up");
    if (glass) {
        if (auto* alert = GetComponent<SoundCamshakeRadius>()) alert->SoundAlert(kGlassAlertRadius);
        if (auto* source = GetComponent<sc::AudioSource>()) source->Play();
        // Every hit alerts again, but the removal stays where the first break put it.
        if (!IsCallScheduled("DestroyNow")) ScheduleCall("DestroyNow", kGlassLifetime);
    }
    // This comes after the glass branch so that later hits still sound. It also keeps a repeated
    // call from switching pieces back on that were switched off since the first break.
    if (Fragmented) return;
    Fragmented = true;
    if (sc::GameObject* main = mainpart.get()) {
        // Hiding only the renderers makes the mesh vanish at once while its object stays active
        // until the delayed call.
        for (sc::Renderer* r : main->GetComponentsInChildren<sc::Renderer>(true)) r->SetEnabled(false);
        ScheduleCall("DestroyMainpart", kMainpartDelay);
    }
    for (auto& p : parts)
        if (sc::GameObject* piece = p.get()) piece->SetActive(true);
}

void BreakableWall::DestroyMainpart() {
    if (sc::GameObject* main = mainpart.get()) main->SetActive(false);
}

void BreakableWall::DestroyNow() { Destroy(gameObject()); }

}  // namespace game

/*
 * Turns a sensor's detection, or a call from other code, into a network message and carries out
 * the result where that message arrives. Exploding, disabling and wire placing each have a sending
 * half and an RPC half; without a network view the sending half calls the other directly. Blast
 * and disabling both end in RemoveOnHost. For a wire trap, PlaceWireRPC moves the end object and
 * fits the sensor to the wire, and LateUpdate redraws the line between its two ends every frame.
 */
#include "gadgets/Mine.h"

#include "common/DetectObstruction.h"
#include "common/Layers.h"
#include "common/Send.h"
#include "enemies/RemoteCaller.h"
#include "enemies/SoundCamshakeRadius.h"
#include "gadgets/Blast.h"
#include "platform/app/Runtime.h"
#include "platform/core/Random.h"
#include "platform/net/NetView.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/LineRenderer.h"
#include "platform/scene/Scene.h"
#include "common/PlayerFlash.h"
#include "weapons/Removal.h"

namespace game {
namespace {
constexpr float kFlashLift = 0.2f;  // metres: the flash effect shows above the mine
}  // namespace

void Mine::Reflect(sc::TypeBuilder<Mine>& t) {
    using M = Mine;
    t.field("DestroyParent", &M::DestroyParent)
        .field("blastRadius", &M::blastRadius, sc::Range::AtLeast(0))
        .field("Damage", &M::Damage, sc::Range::AtLeast(0))
        .field("sound_radius", &M::sound_radius, sc::Range::AtLeast(0))
        .field("explosionFX", &M::explosionFX)
        .field("smallExplosion", &M::smallExplosion)
        .field("exploded", &M::exploded)
        .field("isFlashTrap", &M::isFlashTrap)
        .field("flashRadius", &M::flashRadius, sc::Range::AtLeast(0))
        .field("flashTime", &M::flashTime, sc::Range{0, 600})
        .field("flashParticle", &M::flashParticle)
        .field("WireTrap", &M::WireTrap)
        .method("Explode", &M::Explode)
        .method("Disable", &M::Disable)
        .method("PlaceWire", &M::PlaceWire);
    // Any peer whose sensor fires sets it off; any peer's shot or blast disables it; the
    // wire is asked for by the host that placed the mine.
    Handle<msg::ExplodeRPC>(t, &M::ExplodeRPC, sc::RpcSender::Anyone);
    Handle<msg::DisableRPC>(t, &M::DisableRPC, sc::RpcSender::Anyone);
    Handle<msg::PlaceWireRPC>(t, &M::PlaceWireRPC, sc::RpcSender::Host);
}

void Mine::Awake() {
    pv = GetComponent<sc::NetView>();
    mission = scene().FindObjectOfType<MissionAccess>(true);
}

void Mine::Start() {
    // Only the host asks, because PlaceWireRPC is registered for the host as sender and a request
    // from every peer would lay the wire again each time.
    if (WireTrap && blast::IsHost(*this)) PlaceWire();
}

void Mine::Update() {
    DetectObstruction* sensor = PlayerDetect.get();
    // A sensor can stay obstructed for many frames; the exploded flag keeps this peer from sending
    // the blast again on each of them.
    if (sensor && sensor->Obstruction && !exploded) {
        Explode();
        exploded = true;
    }
}

void Mine::Explode() {
    if (pv) Send<msg::ExplodeRPC>(*pv);
    else ExplodeRPC();
}

void Mine::Disable() {
    if (pv) Send<msg::DisableRPC>(*pv);
    else DisableRPC();
}

void Mine::PlaceWire() {
    if (pv) Send<msg::PlaceWireRPC>(*pv);
    else PlaceWireRPC();
}

void Mine::ExplodeRPC() {
    // The handler is registered for any sender, so this check narrows it: a caller who is not in
    // play is refused before any effect, damage or removal happens.
    if (const RemoteCaller caller(*this); !caller.InPlay()) return caller.Refuse("the sender has no player body that is up");
    const sc::Vec3 P = transform().position();
    auto* radius = GetComponent<SoundCamshakeRadius>();
    if (isFlashTrap) {
        blast::Effect(scene(), flashParticle, P + sc::Vec3::up() * kFlashLift);
        // No wall or clear-line test is made here: each collider within flashRadius that belongs
        // to a player leads to a flash.
        for (sc::Collider* c : scene().system<sc::PhysicsWorld>().OverlapSphere(P, flashRadius))
            if (PlayerFlash* p = blast::PlayerOf(*c)) p->GetFlashedUnconditionally(flashTime);
        if (radius) radius->SoundAlert(sound_radius);
    } else {
        blast::Effect(scene(), explosionFX, P);
        // Shake, alert and player damage all go through this component, so a mine without it shows
        // its effect and is removed but does nothing else.
        if (radius) {
            radius->CamShake(5, 10, 0.1f, 1, 10);
            radius->SoundAlert(sound_radius);
            radius->PlayerDamageFaloff(static_cast<float>(Damage), blastRadius);
        }
    }
    RemoveOnHost();
}

void Mine::DisableRPC() {
    if (const RemoteCaller caller(*this); !caller.InPlay()) return caller.Refuse("the sender has no player body that is up");
    RemoveOnHost();
    blast::Effect(scene(), smallExplosion, transform().position());
}

void Mine::RemoveOnHost() {
    sc::Transform* parent = transform().parent();
    // With DestroyParent set but no parent present, the mine's own object is removed instead, so a
    // mine at the scene's root still goes away.
    RemoveByHost(DestroyParent && parent ? parent->gameObject() : gameObject());
}

sc::LayerMask Mine::SurfaceMask() const {
    // Without a mission controller the wire can only be stretched to the ground layer.
    if (const MissionAccess* m = mission.get()) return m->PlacementMask();
    return sc::LayerMask::Layer(layers::Ground);
}

sc::Vec3 Mine::GetWirePos(sc::Vec3 source) {
    sc::Random& rng = runtime().random();
    const float r = rng.Range(-1.0f, 1.0f);
    const float s = rng.Range(-1.0f, 0.2f);
    // Forward has weight 1, so r = 1 slants the ray 45 degrees sideways when s is 0, while s = 0.2
    // lifts it by about 11 degrees at most. The sum is longer than one unit, hence the normalizing
    // before the raycast.
    const sc::Vec3 dir = transform().forward() + transform().right() * r + transform().up() * s;
    sc::RaycastHit hit;
    if (scene().system<sc::PhysicsWorld>().Raycast(source, dir.normalized(), hit, kWireRay, SurfaceMask()))
        return hit.point;
    // PlaceWireRPC recognises a miss by this exact value, so the two have to change together.
    return sc::Vec3::zero();
}

void Mine::PlaceWireRPC() {
    sc::LineRenderer* line = rend.get();
    sc::GameObject* end = endwire.get();
    if (!line || !end) return;
    const sc::Vec3 start = line->transform().position();
    float L = 0;
    // The first usable candidate ends the search. If every attempt fails, the end object stays
    // where it was.
    for (int i = 0; i < kWireAttempts; ++i) {
        const sc::Vec3 candidate = GetWirePos(start);
        const float d = sc::Vec3::Distance(candidate, end->transform().position());
        if (candidate == sc::Vec3::zero() || d < kMinWire) continue;
        L = d;
        end->transform().SetPosition(candidate);
        break;
    }
    DetectObstruction* sensor = PlayerDetect.get();
    if (!sensor) return;
    const sc::Vec3 e = end->transform().position();
    const sc::Vec3 toStart = start - e;
    const float gap = toStart.magnitude();
    // With both ends practically in one place there is no direction to divide out, so a zero
    // vector stands in, and the rotation below is skipped because a zero vector gives it nothing
    // to look along.
    const sc::Vec3 d = gap > 1e-5f ? toStart / gap : sc::Vec3::zero();
    sc::Transform& t = sensor->transform();
    t.SetPosition(e + d * (L / 2));
    if (gap > 1e-5f) t.SetRotation(sc::Quat::LookRotation(d));
    t.localScale = {0.1f, 0.1f, L};
}

void Mine::LateUpdate() {
    sc::LineRenderer* line = rend.get();
    sc::GameObject* end = endwire.get();
    if (!WireTrap || !line || !end) return;
    // The two points are world positions; in local space the line's own transform would be applied
    // to them a second time. Setting them every frame keeps the wire attached when either end
    // moves.
    line->useWorldSpace = true;
    line->SetPositions({line->transform().position(), end->transform().position()});
}

}  // namespace game

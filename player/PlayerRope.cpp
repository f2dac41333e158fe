// The grappling hook and the rope: firing, the head's flight, attaching, climbing,
// descending, sideways steps along the wall, kicking off and letting go (steps 12 and 13
// of the player's frame), the first-person rope line and the view on the rope.
//
// The rope is the body's spring joint to `springObject`, a detached anchor that this code
// moves; it is slack (spring and damper 0) except in frames where the body hangs on it.
#include "player/PlayerRope.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/BodyInput.h"
#include "common/DetectObstruction.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SpringJoint.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/scene/Scene.h"
#include "player/FirstPersonController.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"

namespace game {
namespace {

constexpr float kHookRange = 25.0f;       // metres the hook ray reaches
constexpr float kHookFlightTime = 0.1f;   // seconds out, and seconds back
constexpr float kShootDelay = 0.33f;      // from the throw to the head leaving
constexpr float kHolsterTime = 0.8f;
constexpr float kShortestRope = 0.5f;     // climbing stops here
constexpr float kKickOffSpeed = 10.0f;    // m/s away from the wall
constexpr float kWallProbe = 1.0f;        // metres ahead of the body
constexpr float kLedgeProbeReach = 0.5f;  // metres sideways of the anchor
constexpr float kRopeShownFrom = 0.1f;    // hook extension from which the rope is drawn
const sc::Vec3 kAnchorAboveHook{0, 1, 0};

bool Reports(const sc::Handle<DetectObstruction>& sensor) {
    const DetectObstruction* s = sensor.get();
    return s && s->Obstruction;
}

sc::Vec3 PositionOf(const sc::Handle<sc::GameObject>& object, sc::Vec3 otherwise) {
    const sc::GameObject* o = object.get();
    return o ? o->transform().position() : otherwise;
}

// Where the look is about to put an angle (`after`, from `before` this frame), held to
// [lo, hi]: a push past an edge stops at it; an angle that was already outside on that
// side keeps at most its old excess times `ease` (< 1), so it returns smoothly and the
// look input can bring it in faster but never take it further out.
float Bounded(float before, float after, float lo, float hi, float ease) {
    if (after >= lo && after <= hi) return after;
    const float edge = after < lo ? lo : hi;
    const float outward = after < lo ? -1.0f : 1.0f;
    const float was = (before - edge) * outward;  // > 0: outside on the same side
    const float excess = std::min((after - edge) * outward, std::max(0.0f, was) * ease);
    return edge + outward * excess;
}

float YawOf(sc::Quat q) { return 2 * std::atan2(q.y, q.w) * sc::Mathf::Rad2Deg; }
// The camera's pitch target is a pure pitch, kept with w = 1 by the look's own clamp.
float PitchOf(sc::Quat q) { return 2 * std::atan2(q.x, q.w) * sc::Mathf::Rad2Deg; }

}  // namespace

// ---- step 12: hook and rope ----

void Player::HookAndRope() {
    const float dt = runtime().time().deltaTime();
    const bool pressed = InputOf(*this).GetKeyDown(sc::KeyCode::B);
    sc::SpringJoint* joint = hookspring.get();
    if (joint) {
        joint->spring = 0;
        joint->damper = 0;
    }
    RappelWalking = false;

    if (!IsRappelling) {
        if (pressed) FireHook();
        return;
    }

    sc::GameObject* head = HookTemplate.get();
    sc::Transform& bodyT = body().transform();
    if (head && head->activeSelf()) {
        t_hook = sc::Mathf::Clamp01(t_hook + dt / kHookFlightTime);
        head->transform().SetPosition(
            sc::Vec3::Lerp(PositionOf(HookLaunchPos, bodyT.position()), rappelhitpoint, t_hook));
    }

    // Letting go on the ground, once the hook is all the way out.
    if (pressed && Grounded() && t_hook >= 1) StopHook();

    if (OnRappel) {
        // Standing on a ledge top with no wall ahead (after a vault, once it has ended).
        if (!Reports(Rappel_ForwardDetect) && Reports(Rappel_GroundDetect) && !Vaulting) StopHook();
        // Back on the ground and still pulling down.
        if (OnRappel && Grounded() && input.y < -0.5f) StopHook();
    }

    if (pressed && !Grounded() && Reports(Rappel_ForwardDetect)) {
        // Kick off the wall; the rope stays on and swings the body back.
        rb->SetVelocity(bodyT.forward() * -kKickOffSpeed);
        PlaySound("woosh");
    }

    // The anchor is taken from the head, so the rope waits for the head to arrive: an
    // anchor taken earlier would sit beside the launcher instead of at the wall.
    if (IsRappelling && !OnRappel && t_hook >= 1 && bodyT.position().y < rappelhitpoint.y &&
        (Reports(Rappel_ForwardDetect) || !Grounded())) {
        OnRappel = true;
        StopLeaning();  // a lean rolls the view: none on the rope
        if (sc::GameObject* anchor = springObject.get()) {
            anchor->transform().SetPosition(PositionOf(HookTemplate, rappelhitpoint) + kAnchorAboveHook);
            if (joint) joint->maxDistance = sc::Vec3::Distance(bodyT.position(), anchor->transform().position());
        }
    }

    if (OnRappel) RopeStep();
}

void Player::FireHook() {
    const bool gunDrawn = currentGun && currentGun->activeSelf();
    const sc::Camera* camera = cam.get();
    if (!gunDrawn || !rbfps->canrotate || !Grounded() || t_hook > 0 || !camera) return;
    const sc::Ray ray = camera->ViewportPointToRay(sc::Vec3(0.5f, 0.5f, 0));
    sc::RaycastHit hit;
    if (!scene().system<sc::PhysicsWorld>().Raycast(ray.origin, ray.direction, kHookRange, WallsFloors, &hit))
        return;  // a miss: no sound, no holster
    rbfps->canrotate = false;  // look frozen, body held, until the gun is drawn again
    HolsterWeapon(kHolsterTime);
    if (GadgetsAnim) GadgetsAnim->Play("Rappel");
    CancelScheduledCall("ShootHook");
    ScheduleCall("ShootHook", kShootDelay);
    IsRappelling = true;
    rappelhitpoint = hit.point;
    t_hook = 0;
    if (PlayerGFX* gfx = playerGFX.get()) gfx->ShootGrapple();
}

void Player::RopeStep() {
    const float dt = runtime().time().deltaTime();
    const bool wallAhead = Reports(Rappel_ForwardDetect);
    StopLeaning();
    if (sc::SpringJoint* joint = hookspring.get()) {
        joint->spring = initialspring;
        joint->damper = initialdamp;
        joint->minDistance = joint->maxDistance;  // a rope of fixed length
        if (input.y > 0.5f) {
            if (joint->maxDistance > kShortestRope && !rb->isKinematic)
                joint->maxDistance = std::max(kShortestRope, joint->maxDistance - dt * RappelSpeed);
            RappelWalking = RappelWalking || wallAhead;
        }
        if (input.y < -0.5f) {
            // Paying out ends only on the ground.
            if (!Grounded() && !rb->isKinematic) joint->maxDistance += dt * RappelSpeed;
            RappelWalking = RappelWalking || wallAhead;
        }
    }
    if (!wallAhead) {
        ledgeProbeSide_ = 0;
        return;
    }

    sc::Transform& bodyT = body().transform();
    sc::RaycastHit hit;
    if (scene().system<sc::PhysicsWorld>().Raycast(bodyT.position(), bodyT.forward(), kWallProbe, WallsFloors,
                                                   &hit)) {
        // The hit's object pointers are good for this frame only.
        hit2 = sc::RaycastHit{.point = hit.point, .normal = hit.normal, .distance = hit.distance};
        Rappel_Direction_assigned = true;
        Rappel_Horizontal_Direction = sc::Vec3::Cross(hit.normal, sc::Vec3::up());
    }
    if (input.x > 0.5f)
        RappelSideways(1);
    else if (input.x < -0.5f)
        RappelSideways(-1);
    else
        ledgeProbeSide_ = 0;
}

void Player::RappelSideways(float sign) {
    sc::GameObject* anchor = springObject.get();
    DetectObstruction* probe = springObjDetection.get();
    if (!anchor || !probe) return;
    const sc::Vec3 along = Rappel_Horizontal_Direction;
    const sc::Vec3 d = along.magnitude() > 1e-5f ? along.normalized() : sc::Vec3::zero();
    // The probe looks for the ledge beside and below the anchor, where the rope would go.
    probe->transform().SetPosition(anchor->transform().position() - kAnchorAboveHook + d * (kLedgeProbeReach * sign));
    // It answers from the physics step: an answer given before it first stood on this side
    // is about wherever it was before (above the anchor, or on the other side).
    const sc::Time& time = runtime().time();
    const double physicsClock = time.scaledTime - time.fixedAccumulator;
    if (ledgeProbeSide_ != sign) {
        ledgeProbeSide_ = sign;
        ledgeProbePlacedAt_ = physicsClock;
        return;
    }
    if (physicsClock <= ledgeProbePlacedAt_ + 1e-6 || !probe->Obstruction) return;
    const sc::Vec3 step = along * (sign * RappelSpeedHorizontal * time.deltaTime() * 60);
    anchor->transform().SetPosition(anchor->transform().position() + step);
    sc::Transform& bodyT = body().transform();
    bodyT.SetPosition(bodyT.position() + step);
    RappelWalking = true;
}

// ---- step 13: retraction and the rope's visibility ----

void Player::HookRetraction() {
    const float dt = runtime().time().deltaTime();
    if (!IsRappelling) {
        t_hook = sc::Mathf::Clamp01(t_hook - dt / kHookFlightTime);
        if (sc::GameObject* head = HookTemplate.get())
            head->transform().SetPosition(
                sc::Vec3::Lerp(PositionOf(HookLaunchPos, body().transform().position()), rappelhitpoint, t_hook));
    }
    if (sc::LineRenderer* line = hookrend.get()) line->SetEnabled(t_hook > kRopeShownFrom);
}

// ---- the launch and the end ----

void Player::ShootHook() {
    PlaySound("swish");
    if (sc::GameObject* head = HookTemplate.get()) {
        head->SetActive(true);
        const sc::Quat facing = cam ? cam->transform().rotation() : body().transform().rotation();
        head->transform().SetPositionAndRotation(PositionOf(HookLaunchPos, body().transform().position()), facing);
    }
    ShakeCamera(2, 5, 0, 1);
    if (RopeWobble* wobble = jiggle.get()) wobble->HookLaunch();
    if (PlayerGFX* gfx = playerGFX.get()) gfx->HookStart(rappelhitpoint);
}

void Player::StopHook() {
    IsRappelling = false;
    OnRappel = false;
    if (sc::GameObject* head = HookTemplate.get()) head->SetActive(false);
    Rappel_Direction_assigned = false;
    ledgeProbeSide_ = 0;
    if (PlayerGFX* gfx = playerGFX.get()) gfx->HookEnd();
}

void Player::LateUpdate() {
    // The controller's look runs after this (it sits after Player on the object), so the
    // view is bounded before it is shown.
    KeepRopeView(*this, runtime().time().deltaTime());
    sc::LineRenderer* line = hookrend.get();
    const sc::GameObject* start = hookstart.get();
    const sc::GameObject* head = HookTemplate.get();
    if (!line || !line->enabled() || !start || !head) return;
    // The launch wobble may draw the rope through more points; its ends are the rope's.
    if (line->positionCount() < 2) line->SetPositionCount(2);
    line->SetPosition(0, start->transform().position());
    line->SetPosition(line->positionCount() - 1, head->transform().position());
}

// ---- the view on the rope ----

bool RopeFacingYaw(const Player& p, float& yaw) {
    // The wall probe's normal once it has hit; before that the hook point, which is on
    // the wall the rope hangs from.
    sc::Vec3 f = p.Rappel_Direction_assigned ? -p.hit2.normal : p.rappelhitpoint - p.body().transform().position();
    f = {f.x, 0, f.z};
    if (!(f.magnitude() > 1e-3f)) return false;
    yaw = std::atan2(f.x, f.z) * sc::Mathf::Rad2Deg;
    return true;
}

void KeepRopeView(Player& p, float dt, const RopeViewBounds& bounds) {
    FirstPersonController* fpc = p.rbfps;
    if (!p.OnRappel || !fpc || !fpc->canrotate || fpc->rotatecamonly || !(dt > 0)) return;
    if (std::fabs(p.runtime().time().timeScale) < std::numeric_limits<float>::denorm_min()) return;
    MouseLook& look = fpc->mouseLook;
    const sc::Input& in = InputOf(p);
    // What the look will add this frame, as it reads it.
    const float dYaw = in.GetAxisRaw("Mouse X") * look.XSensitivity;
    const float dPitch = -in.GetAxisRaw("Mouse Y") * look.YSensitivity;
    const float ease = std::exp(-dt / std::max(1e-3f, bounds.settle));

    float facing = 0;
    if (RopeFacingYaw(p, facing)) {
        const float before = sc::Mathf::DeltaAngle(facing, YawOf(look.m_CharTargetRot));
        const float after = Bounded(before, before + dYaw, -bounds.yaw, bounds.yaw, ease);
        look.m_CharTargetRot = sc::Quat::Euler(0, facing + after - dYaw, 0);
    }
    const float before = PitchOf(look.m_CameraTargetRot);
    const float after = Bounded(before, before + dPitch, -bounds.up, bounds.down, ease);
    const float target = (after - dPitch) * 0.5f * sc::Mathf::Deg2Rad;
    look.m_CameraTargetRot = {std::tan(target), 0, 0, 1};
}

}  // namespace game

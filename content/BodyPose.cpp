#include "content/BodyPose.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace game::content {
namespace {

using sc::Mathf::Clamp01;
using sc::Mathf::Deg2Rad;
using sc::Mathf::Lerp;

const sc::Vec3 kDown{0, -1, 0};

float Clamp(float v, float lo, float hi) { return sc::Mathf::Clamp(v, lo, hi); }

/// A limb hanging from its joint, turned `forward` degrees toward +z and `out` degrees
/// toward +x.
sc::Quat Swing(float forward, float out = 0) {
    const float f = forward * Deg2Rad, o = out * Deg2Rad;
    const sc::Vec3 dir{std::sin(o), -std::cos(f) * std::cos(o), std::sin(f) * std::cos(o)};
    return sc::Quat::FromToRotation(kDown, dir.normalized());
}

sc::Vec3 Mix(sc::Vec3 a, sc::Vec3 b, float t) { return sc::Vec3::Lerp(a, b, t); }

/// An arm from its shoulder to where its hand must be: pointed there, as long as the reach.
void Reach(sc::Vec3 shoulder, sc::Vec3 hand, PartPose& arm, float& length) {
    const sc::Vec3 d = hand - shoulder;
    const float m = d.magnitude();
    arm.position = shoulder;
    arm.rotation = m > 1e-4f ? sc::Quat::FromToRotation(kDown, d / m) : sc::Quat::identity();
    length = Clamp(m, 0.15f, 0.8f);
}

float Approach(float current, float target, float rate, float dt) {
    return current + (target - current) * Clamp01(rate * dt);
}

}  // namespace

Pose PoseAt(const BodyDims& b, const PoseTuning& k, const PoseInput& in, float phase) {
    Pose p;
    const bool dead = in.dead >= 0;
    const float walk = dead ? 0 : Clamp01(in.speed), run = dead ? 0 : Clamp01(in.speed - 1);
    const float down = Clamp01(in.downed), crouch = Clamp01(in.crouch) * (1 - down);
    const float pitch = Clamp(in.pitch, -70, 70);

    // Legs: a stride each way, growing with speed; a crouch kneels on the right knee.
    const float swing = (k.stride * walk + (k.runStride - k.stride) * run) * std::sin(phase);
    const float bob = (0.025f * walk + 0.02f * run) * (1 - std::cos(2 * phase)) / 2;
    float hipY = b.hip - bob - crouch * 0.3f * b.hip;
    const float bend = std::acos(Clamp(hipY / b.hip, -1, 1)) / Deg2Rad;
    float legL = swing + bend, legR = -swing - bend * 0.5f;
    // Down: sitting on the ground, legs out in front.
    hipY = Lerp(hipY, 0.3f * b.hip, down);
    legL = Lerp(legL, 75, down);
    legR = Lerp(legR, 65, down);
    p.legL = {{-b.hipHalf, hipY, 0}, Swing(legL, -4)};
    p.legR = {{b.hipHalf, hipY, 0}, Swing(legR, 4)};

    // The torso leans into a run and a little toward the look, and sways with the lean.
    float tilt = k.runLean * run + 0.25f * pitch + 15 * crouch;
    tilt = Lerp(tilt, -15, down);
    p.torso = {{0, hipY, 0}, sc::Quat::Euler(tilt, 0, -Clamp(in.lean, -1, 1) * k.leanRoll)};
    const float rest = pitch - tilt;  // what the torso leaves for the head and the gun
    p.head = {{0, b.neck - b.hip, 0}, sc::Quat::Euler(Clamp(rest, -50, 50) * 0.6f, 0, 0)};

    // The gun: low and pointed down at the ready, at the eye and along the look aimed.
    const float shoulderY = b.shoulder - b.hip;
    const float aim = Clamp01(in.aim) * (1 - Clamp01(in.reloading)) * (1 - Clamp01(in.cover));
    sc::Vec3 gunAt = Mix({0.1f, shoulderY - 0.3f, 0.28f}, {0.1f, shoulderY - 0.05f, 0.34f}, aim);
    float gunPitch = Lerp(32, rest, aim);
    float gunRoll = 0;
    const float reloading = Clamp01(in.reloading);
    gunAt = Mix(gunAt, {0.04f, shoulderY - 0.32f, 0.3f}, reloading);
    gunPitch = Lerp(gunPitch, 20, reloading);
    gunRoll = Lerp(gunRoll, 35, reloading);
    gunAt = Mix(gunAt, {0.22f, shoulderY - 0.45f, 0.14f}, Clamp01(in.cover));
    gunPitch = Lerp(gunPitch, 65, Clamp01(in.cover));
    const float kick = Clamp01(in.kick);
    gunAt.z -= k.kickBack * kick;
    gunPitch -= 8 * kick;
    p.hands = {gunAt, sc::Quat::Euler(gunPitch, 0, -gunRoll)};

    // Hands on the grip and the fore-end; a reload takes the left one to the magazine and
    // back, a flashed body puts it over its eyes.
    const sc::Vec3 grip = p.hands.position + p.hands.rotation * sc::Vec3{0, -0.06f, -0.07f};
    sc::Vec3 left = p.hands.position + p.hands.rotation * sc::Vec3{0, -0.03f, 0.2f};
    const float cycle = (1 - std::cos(2 * sc::Mathf::PI * Clamp01(in.reload))) / 2;
    const sc::Vec3 magazine = p.hands.position + p.hands.rotation * sc::Vec3{0, -0.12f - 0.15f * cycle, 0.05f};
    left = Mix(left, magazine, reloading);
    left = Mix(left, {-0.02f, b.headY - b.hip - 0.02f, b.headRadius + 0.05f}, Clamp01(in.cover));
    Reach({b.shoulderHalf, shoulderY, 0}, grip, p.armR, p.armRLength);
    Reach({-b.shoulderHalf, shoulderY, 0}, left, p.armL, p.armLLength);

    // Dead: the whole body tips over backwards about its heels, faster as it goes, and
    // ends lying on its back on the floor.
    if (dead) {
        const float f = k.deathTime > 0 ? Clamp01(in.dead / k.deathTime) : 1;
        const float e = f * f;
        p.rig = {{0, b.chest / 2 * e, 0}, sc::Quat::Euler(-90 * e, 0, 0)};
        // The gun drops from the hands to the floor beside the body; the arms go with it.
        p.hands = {Mix(p.hands.position, {b.shoulderHalf + 0.12f, shoulderY - 0.3f, -b.chest / 2}, e),
                   sc::Quat::Slerp(p.hands.rotation, sc::Quat::Euler(90, 0, 0), e)};
        const sc::Vec3 hand = p.hands.position + p.hands.rotation * sc::Vec3{0, -0.06f, -0.07f};
        Reach({b.shoulderHalf, shoulderY, 0}, hand, p.armR, p.armRLength);
        Reach({-b.shoulderHalf, shoulderY, 0}, Mix(left, {-b.shoulderHalf - 0.1f, shoulderY - 0.55f, -b.chest / 2}, e),
              p.armL, p.armLLength);
    }
    return p;
}

void BodyPose::Reflect(sc::TypeBuilder<BodyPose>& t) {
    t.field("feet", &BodyPose::feet, sc::Range{-3, 3})
        .field("phase", &BodyPose::phase).unranged("a cycle that wraps at two pi");
}

void BodyPose::Start() { mortal_ = gameObject().GetComponentInParent<Mortal>(); }

PoseInput BodyPose::Read(sc::Animator* a, float dt) {
    PoseInput want;
    const Mortal* mortal = mortal_.get();
    if (mortal && mortal->IsDead()) {
        want.dead = in_.dead < 0 ? 0 : in_.dead + dt;
        return want;
    }
    sinceShot_ += dt;
    if (!a) return want;
    // Another shot is a new entry into "Shoot" or a restart of it (its time falls back).
    const bool shooting = a->IsInState(0, "Shoot");
    const float shootTime = shooting ? a->normalizedTime(0) : 0;
    if (shooting && (!wasShooting_ || shootTime < lastShootTime_)) {
        sinceShot_ = 0;
        in_.kick = 1;
    }
    wasShooting_ = shooting;
    lastShootTime_ = shootTime;

    const bool operatorBody = a->FindParameter("moveX") >= 0;
    if (operatorBody) {
        const float v = std::hypot(a->GetFloat("moveX"), a->GetFloat("moveY")) * 4;  // the pose step sends a quarter
        want.speed = tuning.walkSpeed > 0 ? v / tuning.walkSpeed : 0;
        want.pitch = (a->GetFloat("chestLook") - 0.5f) * 180;
        want.lean = a->GetFloat("lean");
        // An operator carries the gun shouldered, at the eye while firing; the upper body
        // layer lets go of it during a vault and while down.
        const float upper = a->layerCount() > 2 ? a->GetLayerWeight(2) : 1;
        want.aim = (sinceShot_ < 1.5f ? 1.0f : 0.45f) * upper;
    } else {
        want.speed = a->GetBool("Walk") ? 1 + Clamp01(a->GetFloat("Run")) : 0;
        want.aim = sinceShot_ < 1.5f ? 1.0f : 0.0f;
    }
    if (a->IsInState(0, "Reload")) {
        want.reloading = 1;
        want.reload = Clamp01(a->normalizedTime(0));
    }
    if (a->IsInState(0, "Downed")) want.downed = 1;
    if (a->IsInState(0, "Investigate")) want.crouch = 1;
    if (a->IsInState(0, "Flashed")) want.cover = 1;
    return want;
}

void BodyPose::LateUpdate() {
    const float dt = runtime().time().deltaTime();
    const PoseInput want = Read(anim.get(), dt);
    // Blends ease in over a fraction of a second; times and the shot's push run as they are.
    const float rate = 12;
    in_.speed = Approach(in_.speed, want.speed, rate, dt);
    in_.pitch = Approach(in_.pitch, want.pitch, rate * 2, dt);
    in_.lean = Approach(in_.lean, want.lean, rate, dt);
    in_.aim = Approach(in_.aim, want.aim, rate, dt);
    in_.reloading = Approach(in_.reloading, want.reloading, rate, dt);
    in_.reload = want.reload;
    in_.crouch = Approach(in_.crouch, want.crouch, rate / 2, dt);
    in_.downed = Approach(in_.downed, want.downed, rate / 2, dt);
    in_.cover = Approach(in_.cover, want.cover, rate, dt);
    in_.kick = std::max(0.0f, in_.kick - dt * 10);
    in_.dead = want.dead;
    const float stepRate = tuning.stepRate * (in_.speed <= 1 ? in_.speed : 1 + 0.4f * (in_.speed - 1));
    phase = std::fmod(phase + dt * 2 * sc::Mathf::PI * stepRate, 2 * sc::Mathf::PI);
    Apply(PoseAt(dims, tuning, in_, phase));
}

void BodyPose::Apply(const Pose& p) {
    auto place = [](const sc::Handle<sc::GameObject>& h, const PartPose& pose) {
        if (sc::GameObject* o = h.get()) {
            o->transform().localPosition = pose.position;
            o->transform().localRotation = pose.rotation;
        }
    };
    place(parts.rig, {p.rig.position + sc::Vec3{0, -feet, 0}, p.rig.rotation});
    place(parts.torso, p.torso);
    place(parts.head, p.head);
    place(parts.hands, p.hands);
    place(parts.legL, p.legL);
    place(parts.legR, p.legR);
    place(parts.armL, p.armL);
    place(parts.armR, p.armR);
    auto stretch = [&](const sc::Handle<sc::GameObject>& h, float length) {
        if (sc::GameObject* o = h.get()) {
            o->transform().localPosition = {0, -length / 2, 0};
            o->transform().localScale = {dims.limb, length / 2, dims.limb};  // the capsule is 2 long
        }
    };
    stretch(parts.armLMesh, p.armLLength);
    stretch(parts.armRMesh, p.armRLength);
}

}  // namespace game::content

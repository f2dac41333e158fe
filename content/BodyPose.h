#pragma once
// A body drawn from parts (head, torso, two arms, two legs and the gun in the hands),
// posed once per frame after all other work from what its animator plays: walking and
// running swing the legs, aiming raises the gun to the eye, a shot kicks it back, a reload
// tilts it and works the magazine, a flashed guard covers its eyes, an investigating one
// crouches, a downed body sits on the ground and a dead one falls over `deathTime` and
// lies. Presentation only: the colliders that take shots never move with it.
//
// The pose itself is a function of its input (PoseAt), so what each state looks like can
// be checked without a scene.
#include "common/Mortal.h"
#include "common/Ref.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class Animator;
class GameObject;
}  // namespace sc

namespace game::content {

/// How far the limbs move; from data/poses.json (Body.h).
struct PoseTuning {
    float stride = 28;     // degrees each way of a walking leg
    float runStride = 45;  // the same at a full run
    float stepRate = 1.6f; // strides a second at a walk
    float runLean = 14;    // degrees forward at a full run
    float leanRoll = 15;   // degrees sideways at a full lean
    float kickBack = 0.05f;  // metres a shot pushes the gun back
    float deathTime = 0.5f;  // seconds from death to lying
    float walkSpeed = 4;   // metres a second that read as a walk; twice as a run
};

/// Where the joints sit, metres above the feet.
struct BodyDims {
    float hip = 0.9f;
    float shoulder = 1.4f;
    float neck = 1.44f;
    float headY = 1.62f;
    float headRadius = 0.2f;
    float shoulderHalf = 0.2f;  // each shoulder joint from the middle
    float hipHalf = 0.1f;
    float limb = 0.11f;         // an arm's thickness; legs are a third thicker
    float width = 0.38f;        // the torso's
    float chest = 0.24f;        // the torso's depth
};

/// What the body is doing, as the pose reads it; blends run 0..1.
struct PoseInput {
    float speed = 0;     // 0 still, 1 walking, 2 running
    float pitch = 0;     // degrees the look is below level
    float lean = 0;      // -1 left .. 1 right
    float aim = 0;       // 0 gun low .. 1 at the eye
    float kick = 0;      // a shot's push, decaying
    float reload = 0;    // how far a reload has come, 0..1
    float reloading = 0;
    float crouch = 0;
    float downed = 0;
    float cover = 0;     // hands over the eyes
    float dead = -1;     // seconds since death; below 0 alive
};

struct PartPose {
    sc::Vec3 position;
    sc::Quat rotation = sc::Quat::identity();
};

/// Local poses: the rig under the model (the fall), the torso and the legs under the rig,
/// the head, the arms and the hands (the gun) under the torso.
struct Pose {
    PartPose rig, torso, head, hands, legL, legR, armL, armR;
    float armLLength = 0.5f, armRLength = 0.5f;
};

/// The pose of `in` at walk `phase` (radians).
Pose PoseAt(const BodyDims& dims, const PoseTuning& tuning, const PoseInput& in, float phase);

/// The parts a pose moves; BuildBody fills them.
struct BodyParts {
    sc::Handle<sc::GameObject> rig, torso, head, face, hands, legL, legR, armL, armR, armLMesh, armRMesh;
};

class BodyPose : public sc::Component {
    SC_COMPONENT(BodyPose)
public:
    /// Configured: the state machine whose states and parameters say what the body does.
    sc::Handle<sc::Animator> anim;
    BodyParts parts;
    BodyDims dims;
    PoseTuning tuning;
    /// Height of the feet below this object (a body whose origin is its middle).
    float feet = 0;
    /// The walk cycle, radians.
    float phase = 0;

    void Start() override;
    void LateUpdate() override;
    /// The input of the last pose, after smoothing.
    const PoseInput& input() const { return in_; }
    static void Reflect(sc::TypeBuilder<BodyPose>& t);

private:
    PoseInput Read(sc::Animator* a, float dt);
    void Apply(const Pose& p);

    Ref<Mortal> mortal_;
    PoseInput in_;
    float sinceShot_ = 10;
    float lastShootTime_ = 0;
    bool wasShooting_ = false;
};

}  // namespace game::content

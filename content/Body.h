#pragma once
// Bodies from parts, for the operators other peers see and for the guards: a rig of
// primitive meshes posed by a BodyPose, and the few materials a body's parts share.
//
// data/poses.json tunes every body's motion (each value optional, each ranged):
//
//   {"walk": {"stride": 28, "stepRate": 1.6, "speed": 4},
//    "run": {"stride": 45, "lean": 14},
//    "lean": 15, "kickBack": 0.05, "deathTime": 0.5}
#include <memory>
#include <string>

#include "content/BodyPose.h"
#include "platform/core/Math.h"

namespace sc {
class Animator;
class GameObject;
class Log;
class Material;
class Runtime;
class Scene;
}  // namespace sc

namespace game::content {

/// The looks of one kind of body, shared by every part and every copy of it.
struct BodyLooks {
    std::shared_ptr<sc::Material> cloth, gear, skin, boots;
    BodyLooks(sc::Color cloth, sc::Color skin);
};

/// The joints of a body whose head's centre stands `headY` above its soles, its torso
/// `halfWidth` either side of the middle.
BodyDims Proportions(float headY, float headRadius, float halfWidth);

/// The motion of every body of the device, read from data/poses.json the first time it is
/// asked for (defaults and one line per bad value when the file is missing or wrong).
const PoseTuning& Poses(sc::Runtime& runtime);
/// Reads a poses file; each bad value is one line naming the file and its path.
PoseTuning LoadPoses(const std::string& path, sc::Log& log);

/// Builds the parts under `model` (whose origin is `feet` metres above the soles) and the
/// BodyPose that moves them, driven by `anim`. The gun goes under the pose's hands.
BodyPose& BuildBody(sc::Scene& scene, sc::GameObject& model, const BodyDims& dims, const BodyLooks& looks,
                    const PoseTuning& tuning, float feet, sc::Animator* anim);

}  // namespace game::content

#pragma once
// The description of an animation state machine: parameters, layers, states and
// transitions. Built in code or read from JSON; shared (immutable) by every Animator that
// plays it.
//
//   auto c = std::make_shared<sc::AnimatorController>();
//   c->AddParameter("Walk", sc::AnimatorParameterType::Bool);
//   auto& base = c->AddLayer("Base");
//   base.AddState({.name = "Idle", .length = 1.0f, .loop = true});
//   base.AddState({.name = "fire", .length = 0.3f, .next = "Idle"});
//   base.AddTransition({.from = "Idle", .to = "Walk", .duration = 0.25f,
//                       .conditions = {{"Walk", sc::AnimatorConditionMode::If}}});
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace sc {

class DataReader;
class Log;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
const char* ToString(AnimatorParameterType t);

struct AnimatorParameterDef {
    std::string name{};
    AnimatorParameterType type = AnimatorParameterType::Float;
    /// Initial value; bools and triggers read it as != 0, ints round it toward zero.
    float defaultValue = 0;
};

/// One key of a transform curve: a value at a time in seconds of state time.
struct TransformKey {
    float time = 0;
    Vec3 value;
};

struct AnimatorStateDef {
    std::string name{};
    /// Seconds of one pass at speed 1. Values below 1 ms are raised to 1 ms.
    float length = 1.0f;
    bool loop = false;
    /// Played when a non-looping pass ends; empty: the state stays at its end.
    std::string next{};
    /// Cross-fade into `next`, in seconds; 0 hands over at once.
    float nextFade = 0;
    /// Multiplies the animator's speed while this state plays.
    float speed = 1.0f;
    /// Curves on the animator's own transform, keys in time order: local position, and
    /// local rotation as Euler degrees (unwrapped, so 350 -> 370 turns 20 degrees). Empty:
    /// the state leaves that part of the transform alone. See TransformCurve.h.
    std::vector<TransformKey> position{};
    std::vector<TransformKey> rotation{};
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    std::string parameter{};
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    /// Compared with floats and ints (Greater, Less, Equals, NotEqual).
    float threshold = 0;
};

struct AnimatorTransitionDef {
    /// Source state, or "*" for a transition that may leave any state of the layer
    /// (checked before the state's own transitions; never re-enters its own target).
    std::string from{};
    std::string to{};
    /// Length of the cross-fade: a fraction of the source state's length, or seconds
    /// when `fixedDuration`.
    float duration = 0;
    bool fixedDuration = false;
    /// With `hasExitTime`, the transition waits until the source's normalised time
    /// reaches `exitTime` (each pass, for a looping source).
    bool hasExitTime = false;
    float exitTime = 1.0f;
    /// Normalised time at which the target starts.
    float offset = 0;
    /// All must hold. Triggers named here are consumed when the transition fires.
    std::vector<AnimatorCondition> conditions{};
};

struct AnimatorLayerDef {
    std::string name{};
    float defaultWeight = 1.0f;
    /// Entered when an Animator takes the controller; empty: the first state.
    std::string defaultState{};
    std::vector<AnimatorStateDef> states{};
    std::vector<AnimatorTransitionDef> transitions{};

    AnimatorLayerDef& AddState(AnimatorStateDef state) { states.push_back(std::move(state)); return *this; }
    AnimatorLayerDef& AddTransition(AnimatorTransitionDef t) { transitions.push_back(std::move(t)); return *this; }
    /// Index of the state named `name`, or -1.
    int FindState(std::string_view name) const;
};

class AnimatorController {
public:
    AnimatorController() = default;
    explicit AnimatorController(std::string name) : name(std::move(name)) {}

    std::string name{};
    std::vector<AnimatorParameterDef> parameters{};
    std::vector<AnimatorLayerDef> layers{};

    AnimatorController& AddParameter(std::string name, AnimatorParameterType type, float defaultValue = 0) {
        parameters.push_back({std::move(name), type, defaultValue});
        return *this;
    }
    /// Adds a layer; the reference stays valid until the next AddLayer.
    AnimatorLayerDef& AddLayer(std::string name, float defaultWeight = 1.0f) {
        layers.push_back({std::move(name), defaultWeight, {}, {}, {}});
        return layers.back();
    }
    int FindParameter(std::string_view name) const;
    int FindLayer(std::string_view name) const;

    /// Logs every inconsistency (duplicate names, transitions or next states that name no
    /// state, conditions on unknown parameters or of the wrong kind) and returns whether
    /// there were none. Animators tolerate all of them: a broken reference is ignored.
    bool Validate(Log& log) const;

    /// Reads a controller from JSON:
    ///   {"name": "Gun",
    ///    "parameters": [{"name": "Walk", "type": "bool", "default": 0}, ...],
    ///    "layers": [{"name": "Base", "weight": 1, "default": "Idle",
    ///                "states": [{"name": "fire", "length": 0.3, "loop": false,
    ///                            "next": "Idle", "nextFade": 0, "speed": 1,
    ///                            "position": [[0, 0, 0, 0], [2, 0, 0, 10]],
    ///                            "rotation": [[0, 0, 0, 0], [2, 0, 90, 0]]}, ...],
    ///                "transitions": [{"from": "Idle", "to": "Walk", "duration": 0.25,
    ///                                 "fixed": true, "exitTime": 0.9, "offset": 0,
    ///                                 "conditions": [{"parameter": "Walk", "mode": "if",
    ///                                                 "threshold": 0}]}]}]}
    /// Condition modes: "if", "ifnot", "greater", "less", "equals", "notequal"; parameter
    /// types: "float", "int", "bool", "trigger". Curve keys are [time, x, y, z], times
    /// rising within [0, length]. A malformed document gives nullptr and an
    /// error line; entries with bad fields are skipped with an error line naming them.
    static std::shared_ptr<AnimatorController> FromJson(std::string_view text, Log& log);
    /// Reads a state machine where `doc` stands (a file, or a part of one such as a
    /// template's "animators.LeanCamera"); each bad entry is one line naming its path and is
    /// left out. Null when `doc` is no object or has no "layers". Unknown keys are reported
    /// by whoever owns the document (WarnUnknownKeys).
    static std::shared_ptr<AnimatorController> FromData(DataReader& doc);
    static std::shared_ptr<AnimatorController> FromJsonFile(const std::string& path, Log& log);
};

}  // namespace sc

#pragma once
// The running state of one AnimatorController: parameter values, and per layer the
// current state, its time, a cross-fade in progress and the layer's weight. No drawing:
// a client reads this state to pose models.
//
// Semantics kept everywhere:
// - Times are seconds of state time; normalised time = time / length, counting passes
//   (1.5 = half-way through the second loop). A non-looping state's normalised time
//   keeps growing past 1 while it stays at its end.
// - Play takes effect at once: the state is current before Play returns.
// - During a cross-fade the source stays current (IsInState answers for it) and the
//   target is the next state; the target becomes current when the fade has run.
// - A state is "entered" when it becomes the target of a fade or the current state
//   without a fade (Play, an instant transition, a hand-over). Listeners hear every
//   entry once, including a Play of the state already current; a loop is no entry.
// - Unknown layers, states and parameters, and parameters used as the wrong kind, are
//   logged once per name and otherwise ignored.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Math.h"

namespace sc {

class Log;

struct AnimatorStateInfo {
    std::string name;  // empty: no state
    int layer = 0;
    float length = 0;  // seconds
    float normalizedTime = 0;
    float speed = 1;
    bool loop = false;
    bool valid() const { return !name.empty(); }
    bool IsName(std::string_view n) const { return name == n; }
};

/// One parameter and its value, as a network sync reads and writes them.
struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float floatValue = 0;
    int intValue = 0;
    bool boolValue = false;  // bools, and triggers that are set
};

class AnimatorMachine {
public:
    /// `log` receives warnings; nullptr: silent.
    explicit AnimatorMachine(Log* log = nullptr) : log_(log) {}
    virtual ~AnimatorMachine();
    AnimatorMachine(const AnimatorMachine&) = delete;
    AnimatorMachine& operator=(const AnimatorMachine&) = delete;

    /// Takes a controller: parameters get their defaults, layers their default weights,
    /// and each layer enters its default state (listeners hear it). nullptr clears.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }

    /// Multiplies the passage of time in every layer.
    float speed = 1.0f;

    /// Moves every layer on by `dt` seconds (times `speed`): fades run, conditional
    /// transitions fire (at most one per layer per call), and non-looping states hand
    /// over to their next state, carrying the time past their end into it.
    void Advance(float dt);

    // ---- parameters ----
    void SetFloat(std::string_view name, float value);
    /// Moves the float toward `target` with damping time `dampTime` over `deltaTime`
    /// seconds (critically damped; the velocity is kept per parameter).
    void SetFloat(std::string_view name, float target, float dampTime, float deltaTime);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    /// A trigger stays set until a transition that tests it fires, a Play or cross-fade
    /// on a layer whose transitions test it, or ResetTrigger.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    /// In the controller's declared order.
    const std::vector<AnimatorParameter>& parameters() const { return params_; }
    int FindParameter(std::string_view name) const;

    // ---- layers ----
    int layerCount() const { return static_cast<int>(layers_.size()); }
    /// -1 when no layer has that name.
    int GetLayerIndex(std::string_view name) const;
    std::string GetLayerName(int layer) const;
    float GetLayerWeight(int layer) const;
    /// Clamped to [0, 1].
    void SetLayerWeight(int layer, float weight);

    // ---- states ----
    /// Starts `state` on `layer` at `normalizedTime` (cancelling any fade on the layer).
    void Play(std::string_view state, int layer = 0, float normalizedTime = 0.01f);
    /// Fades from the current state into `state` over `normalizedDuration` × the current
    /// state's length; the target starts at `normalizedOffset`. A fade already heading
    /// for `state` is left alone; one heading elsewhere is cut short (its target becomes
    /// the source). With no current state or no duration it acts as Play.
    void CrossFade(std::string_view state, float normalizedDuration, int layer = 0,
                   float normalizedOffset = 0);
    /// As CrossFade with the duration and the target's start in seconds.
    void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = 0,
                              float fixedOffset = 0);

    bool HasState(int layer, std::string_view state) const;
    bool IsInState(int layer, std::string_view state) const;
    /// Empty when the layer has no current state.
    std::string currentStateName(int layer = 0) const;
    float normalizedTime(int layer = 0) const;
    bool IsInTransition(int layer = 0) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    /// The target of the running fade; invalid when there is none.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer = 0) const;

    /// How far the layer's running fade has come, 0..1 (0 when none).
    float transitionProgress(int layer = 0) const;

    // ---- transform curves ----
    /// The pose the playing states' transform curves give, layer by layer (a later layer
    /// over an earlier one, blended by its weight; a fade blends its source and target).
    /// `localPosition` and `localRotation` come in as the transform has them and keep the
    /// parts no curve drives. False when no playing state has a curve.
    bool SampleTransform(Vec3& localPosition, Quat& localRotation) const;

    // ---- entry notices ----
    using StateListener = std::function<void(const AnimatorStateInfo& entered)>;
    /// Calls `fn` each time `state` ("" = any state) is entered on `layer` (-1 = any
    /// layer). Returns an id for RemoveStateListener. Listeners may play states; entries
    /// nested deeper than 8 are logged and not notified.
    int OnStateEnter(std::string state, StateListener fn, int layer = -1);
    void RemoveStateListener(int id);

protected:
    /// Where warnings go; components override it to reach their device's log.
    virtual Log* log() const { return log_; }
    /// How warnings name this machine.
    virtual std::string Describe() const;

private:
    struct Cond { int param; AnimatorConditionMode mode; float threshold; };
    struct Transition {
        int to;
        float duration;
        bool fixed;
        bool hasExitTime;
        float exitTime;
        float offset;
        std::vector<Cond> conds;
    };
    struct Playing {
        int state = -1;
        double time = 0;  // seconds since the state's start
    };
    struct Layer {
        float weight = 1;
        Playing cur;
        Playing next;  // state -1: no fade
        Playing ended;  // a state handed over in the last Advance, at its end; -1: none
        double fadeElapsed = 0;
        double fadeDuration = 0;
        std::vector<int> handOver;                       // per state: next state or -1
        std::vector<Transition> anyState;
        std::vector<std::vector<Transition>> fromState;  // per state
        std::vector<int> triggers;                       // trigger parameters tested here
    };
    struct Listener { int id; int layer; std::string state; StateListener fn; };

    const AnimatorStateDef* Def(int layer, int state) const;
    double Length(int layer, int state) const;
    double Norm(int layer, const Playing& p) const;
    /// The curves' pose of one playing state; false when it has none.
    bool SampleState(int layer, const Playing& p, Vec3& position, Quat& rotation) const;
    AnimatorStateInfo Info(int layer, const Playing& p) const;
    Layer* LayerAt(int layer, const char* op, std::string_view state = {});
    const Layer* LayerAt(int layer) const;
    int StateIndex(int layer, std::string_view state, bool warn);
    AnimatorParameter* MutableParam(std::string_view name, AnimatorParameterType want);
    const AnimatorParameter* Param(std::string_view name, AnimatorParameterType want) const;
    bool Holds(const Transition& t) const;
    bool ExitReached(const Transition& t, double prevNorm, double norm, bool loop) const;
    const Transition* FindTransition(int layer, double prevNorm) const;
    void ClearTriggers(Layer& l);
    void Enter(int layer, int state, double time);
    void StartFade(int layer, int state, double duration, double targetTime);
    void Fade(int layer, int state, double duration, double targetTime);
    void Notify(int layer, const Playing& p);
    void AdvanceLayer(int index, double dt);
    void Warn(const std::string& message) const;

    Log* log_ = nullptr;
    std::shared_ptr<const AnimatorController> controller_;
    std::vector<AnimatorParameter> params_;
    std::vector<float> velocities_;  // damped SetFloat state, per parameter
    std::vector<Layer> layers_;
    std::vector<Listener> listeners_;
    int nextListenerId_ = 1;
    int notifyDepth_ = 0;
    mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace sc

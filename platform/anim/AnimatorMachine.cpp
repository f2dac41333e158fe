/*
 * Plays an AnimatorController: keeps the live parameter values and, per layer, the current state,
 * the fade target and their times. SetController compiles the name-based definition into
 * index-based transitions and hand-overs, so stepping does no name lookups. Advance then moves
 * each layer on: state times first, then the end of a running fade, then a matching transition,
 * then hand-overs from finished states. Play, the cross-fades and Advance all end in Enter or
 * StartFade, which notify listeners. Listeners may call back into the machine, so references into
 * layers_ must not be relied on after a notification. SampleTransform reads the resulting pose
 * without changing any playback state.
 */
#include "platform/anim/AnimatorMachine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/Log.h"
#include "platform/anim/TransformCurve.h"
#include "platform/core/Math.h"

namespace sc {

namespace {
// Keeps the divisor in Norm and the modulus in SampleState above zero, even for a state defined
// with length 0.
constexpr float kMinLength = 0.001f;
// Bounds recursion through Enter, Notify and a listener that plays a further state.
constexpr int kMaxNotifyDepth = 8;

// Both kinds keep their value in boolValue, which is why Param can let one stand in for the other.
bool IsBoolish(AnimatorParameterType t) {
    return t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
}
}  // namespace

AnimatorMachine::~AnimatorMachine() = default;

std::string AnimatorMachine::Describe() const {
    return "Animator (" + (controller_ ? controller_->name : std::string("no controller")) + ")";
}

// Remembers every message text, so a call repeated each frame with the same mistake logs one line.
// Texts that differ, for example in the state name, are each logged once.
void AnimatorMachine::Warn(const std::string& message) const {
    if (!warned_.insert(message).second) return;
    if (Log* l = log()) l->Warning(message);
}

// ---- controller ----

void AnimatorMachine::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    auto keep = controller_;  // a listener below may replace the controller
    params_.clear();
    velocities_.clear();
    layers_.clear();
    // A null controller leaves the machine empty: setters warn and do nothing, queries return
    // their defaults, and Advance has no layers to step.
    if (!controller_) return;
    const AnimatorController& c = *keep;

    // One default fills all three representations, whatever the type: 2.7 gives the float 2.7, the
    // int 2 and the bool true.
    for (auto& p : c.parameters) {
        AnimatorParameter v;
        v.name = p.name;
        v.type = p.type;
        v.floatValue = p.defaultValue;
        v.intValue = static_cast<int>(p.defaultValue);
        v.boolValue = p.defaultValue != 0;
        params_.push_back(std::move(v));
    }
    // Runs parallel to params_: the same index addresses a parameter and its damping velocity, so
    // the two must keep equal sizes.
    velocities_.assign(params_.size(), 0.0f);

    std::string where = Describe() + ": ";
    for (auto& def : c.layers) {
        Layer l;
        l.weight = Mathf::Clamp01(def.defaultWeight);
        l.fromState.resize(def.states.size());
        for (auto& s : def.states) {
            // -1 means no hand-over. An unknown name ends up as -1 too, so after the warning the
            // state simply stays at its end.
            int next = s.next.empty() ? -1 : def.FindState(s.next);
            if (!s.next.empty() && next < 0)
                Warn(where + "state \"" + s.name + "\" hands over to unknown state \"" + s.next + "\"");
            l.handOver.push_back(next);
        }
        for (auto& t : def.transitions) {
            // -1 stands for "*" here. An unknown source also yields -1, but the check below drops
            // it, so when the transition is stored a negative source can only mean any state.
            int from = t.from == "*" ? -1 : def.FindState(t.from);
            int to = def.FindState(t.to);
            if ((t.from != "*" && from < 0) || to < 0) {
                Warn(where + "transition \"" + t.from + "\" -> \"" + t.to + "\" names an unknown state; ignored");
                continue;
            }
            Transition r{to, t.duration, t.fixedDuration, t.hasExitTime, t.exitTime, t.offset, {}};
            bool ok = true;
            for (auto& cond : t.conditions) {
                int p = c.FindParameter(cond.parameter);
                if (p < 0) {
                    Warn(where + "transition \"" + t.from + "\" -> \"" + t.to + "\" tests unknown parameter \"" +
                         cond.parameter + "\"; ignored");
                    // One unknown parameter drops the whole transition. Dropping just the
                    // condition would let the transition fire more readily than its definition
                    // allows.
                    ok = false;
                    break;
                }
                r.conds.push_back({p, cond.mode, cond.threshold});
                // Collects, without duplicates, the triggers that this layer's transitions test;
                // ClearTriggers lowers exactly these.
                if (params_[size_t(p)].type == AnimatorParameterType::Trigger &&
                    std::find(l.triggers.begin(), l.triggers.end(), p) == l.triggers.end())
                    l.triggers.push_back(p);
            }
            if (!ok) continue;
            (from < 0 ? l.anyState : l.fromState[size_t(from)]).push_back(std::move(r));
        }
        layers_.push_back(std::move(l));
    }

    // Default states are entered only after all layers are built, because Enter notifies listeners
    // and these may query or play on any layer. The size of layers_ is tested again each round
    // since a listener can change it by setting another controller.
    for (size_t i = 0; i < c.layers.size() && i < layers_.size(); ++i) {
        auto& def = c.layers[i];
        // A layer without states has nothing to enter; its current state stays negative and
        // AdvanceLayer returns early for it.
        if (def.states.empty()) continue;
        int s = def.defaultState.empty() ? 0 : def.FindState(def.defaultState);
        if (s < 0) {
            Warn(where + "layer \"" + def.name + "\" has no default state \"" + def.defaultState + "\"");
            s = 0;
        }
        Enter(static_cast<int>(i), s, 0);
    }
}

// ---- lookups ----

const AnimatorStateDef* AnimatorMachine::Def(int layer, int state) const {
    if (!controller_ || layer < 0 || size_t(layer) >= controller_->layers.size()) return nullptr;
    auto& states = controller_->layers[size_t(layer)].states;
    if (state < 0 || size_t(state) >= states.size()) return nullptr;
    return &states[size_t(state)];
}

// Gives 1 when there is no such state, so callers can multiply or divide by the result without a
// check of their own.
double AnimatorMachine::Length(int layer, int state) const {
    const AnimatorStateDef* d = Def(layer, state);
    return d ? std::max(d->length, kMinLength) : 1.0;
}

// Not wrapped for looping states: 2.5 s into a 1 s loop gives 2.5, meaning two full passes and
// half of the third. ExitReached needs the whole passes to tell one from the next.
double AnimatorMachine::Norm(int layer, const Playing& p) const {
    return p.state < 0 ? 0.0 : p.time / Length(layer, p.state);
}

// Copies the values out, so the result stays usable after the layer or the controller changes.
// Without a state only the layer index is filled in.
AnimatorStateInfo AnimatorMachine::Info(int layer, const Playing& p) const {
    AnimatorStateInfo info;
    info.layer = layer;
    if (const AnimatorStateDef* d = Def(layer, p.state)) {
        info.name = d->name;
        info.length = static_cast<float>(Length(layer, p.state));
        info.normalizedTime = static_cast<float>(Norm(layer, p));
        info.speed = d->speed;
        info.loop = d->loop;
    }
    return info;
}

// The silent lookup, used by queries: a bad index gives null and the caller returns a neutral
// value.
const AnimatorMachine::Layer* AnimatorMachine::LayerAt(int layer) const {
    if (layer < 0 || size_t(layer) >= layers_.size()) return nullptr;
    return &layers_[size_t(layer)];
}

// The lookup for calls that change something: a bad index is reported with the operation and, if
// given, the state, as in Play("Walk") on layer 3.
AnimatorMachine::Layer* AnimatorMachine::LayerAt(int layer, const char* op, std::string_view state) {
    if (layer >= 0 && size_t(layer) < layers_.size()) return &layers_[size_t(layer)];
    std::string call = std::string(op) + (state.empty() ? std::string() : "(\"" + std::string(state) + "\")");
    Warn(Describe() + ": " + call + " on layer " + std::to_string(layer) + ", which does not exist (" +
         std::to_string(layers_.size()) + " layers); ignored");
    return nullptr;
}

int AnimatorMachine::StateIndex(int layer, std::string_view state, bool warn) {
    if (!controller_ || layer < 0 || size_t(layer) >= controller_->layers.size()) return -1;
    auto& def = controller_->layers[size_t(layer)];
    int s = def.FindState(state);
    if (s < 0 && warn)
        Warn(Describe() + ": layer \"" + def.name + "\" has no state \"" +
             std::string(state) + "\"; ignored");
    return s;
}

// Linear search by name; with duplicate names the first parameter wins.
int AnimatorMachine::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < params_.size(); ++i)
        if (params_[i].name == name) return static_cast<int>(i);
    return -1;
}

// The type must match, with one exception: a trigger is accepted where a bool is wanted, so
// GetBool and SetBool work on triggers. The reverse does not hold, and SetTrigger on a plain bool
// warns and does nothing.
const AnimatorParameter* AnimatorMachine::Param(std::string_view name, AnimatorParameterType want) const {
    int i = FindParameter(name);
    if (i < 0) {
        Warn(Describe() + ": no parameter \"" + std::string(name) + "\"; ignored");
        return nullptr;
    }
    const AnimatorParameter& p = params_[size_t(i)];
    bool fits = p.type == want || (IsBoolish(p.type) && IsBoolish(want) && want == AnimatorParameterType::Bool);
    if (!fits) {
        Warn(Describe() + ": parameter \"" + p.name + "\" is of type " + ToString(p.type) +
             ", not " + ToString(want) + "; ignored");
        return nullptr;
    }
    return &p;
}

// Shares the lookup and warnings of the const version. Casting const away is legitimate because
// this overload runs on a non-const machine, whose params_ elements are not const themselves.
AnimatorParameter* AnimatorMachine::MutableParam(std::string_view name, AnimatorParameterType want) {
    return const_cast<AnimatorParameter*>(std::as_const(*this).Param(name, want));
}

// ---- parameters ----

void AnimatorMachine::SetFloat(std::string_view name, float value) {
    if (auto* p = MutableParam(name, AnimatorParameterType::Float)) {
        p->floatValue = value;
        // The pointer's offset in params_ is the parameter's index. Clearing the velocity makes a
        // later damped SetFloat start from rest instead of continuing an old motion.
        velocities_[size_t(p - params_.data())] = 0;
    }
}

// Moves the value part of the way to the target, so it has to be called repeatedly, normally once
// a frame. The velocity is carried between calls in velocities_. A dampTime of zero or less jumps
// to the target and clears the velocity.
void AnimatorMachine::SetFloat(std::string_view name, float target, float dampTime, float deltaTime) {
    auto* p = MutableParam(name, AnimatorParameterType::Float);
    if (!p) return;
    float& v = velocities_[size_t(p - params_.data())];
    if (dampTime <= 0) {
        p->floatValue = target;
        v = 0;
        return;
    }
    p->floatValue = Mathf::SmoothDamp(p->floatValue, target, v, dampTime, deltaTime);
}

// Returns 0 after a warning when the name is unknown or the type differs, so a real 0 cannot be
// told from a failed lookup by the result alone.
float AnimatorMachine::GetFloat(std::string_view name) const {
    auto* p = Param(name, AnimatorParameterType::Float);
    return p ? p->floatValue : 0.0f;
}

void AnimatorMachine::SetInteger(std::string_view name, int value) {
    if (auto* p = MutableParam(name, AnimatorParameterType::Int)) p->intValue = value;
}

int AnimatorMachine::GetInteger(std::string_view name) const {
    auto* p = Param(name, AnimatorParameterType::Int);
    return p ? p->intValue : 0;
}

void AnimatorMachine::SetBool(std::string_view name, bool value) {
    if (auto* p = MutableParam(name, AnimatorParameterType::Bool)) p->boolValue = value;
}

bool AnimatorMachine::GetBool(std::string_view name) const {
    auto* p = Param(name, AnimatorParameterType::Bool);
    return p && p->boolValue;
}

// The trigger stays raised until a transition that tests it fires, ResetTrigger or SetBool lowers
// it, or Play or a cross-fade runs on a layer whose transitions test it. Parameters are shared by
// all layers, so the first layer to consume it takes it from the others.
void AnimatorMachine::SetTrigger(std::string_view name) {
    if (auto* p = MutableParam(name, AnimatorParameterType::Trigger)) p->boolValue = true;
}

void AnimatorMachine::ResetTrigger(std::string_view name) {
    if (auto* p = MutableParam(name, AnimatorParameterType::Trigger)) p->boolValue = false;
}

// ---- layers ----

int AnimatorMachine::GetLayerIndex(std::string_view name) const {
    return controller_ ? controller_->FindLayer(name) : -1;
}

std::string AnimatorMachine::GetLayerName(int layer) const {
    if (!controller_ || layer < 0 || size_t(layer) >= controller_->layers.size()) return {};
    return controller_->layers[size_t(layer)].name;
}

float AnimatorMachine::GetLayerWeight(int layer) const {
    const Layer* l = LayerAt(layer);
    return l ? l->weight : 0.0f;
}

void AnimatorMachine::SetLayerWeight(int layer, float weight) {
    if (Layer* l = LayerAt(layer, "SetLayerWeight")) l->weight = Mathf::Clamp01(weight);
}

// ---- states ----

bool AnimatorMachine::HasState(int layer, std::string_view state) const {
    return controller_ && layer >= 0 && size_t(layer) < controller_->layers.size() &&
           controller_->layers[size_t(layer)].FindState(state) >= 0;
}

// During a cross-fade the source still counts as the current state; the target does so once the
// fade has completed.
bool AnimatorMachine::IsInState(int layer, std::string_view state) const {
    const Layer* l = LayerAt(layer);
    if (!l) return false;
    const AnimatorStateDef* d = Def(layer, l->cur.state);
    return d && d->name == state;
}

std::string AnimatorMachine::currentStateName(int layer) const {
    const Layer* l = LayerAt(layer);
    const AnimatorStateDef* d = l ? Def(layer, l->cur.state) : nullptr;
    return d ? d->name : std::string();
}

// Exceeds 1 for a looping state after its first pass, and for a finished state that has nowhere to
// go, since time keeps running.
float AnimatorMachine::normalizedTime(int layer) const {
    const Layer* l = LayerAt(layer);
    return l ? static_cast<float>(Norm(layer, l->cur)) : 0.0f;
}

// A non-negative next state is the mark of a running fade throughout this class.
bool AnimatorMachine::IsInTransition(int layer) const {
    const Layer* l = LayerAt(layer);
    return l && l->next.state >= 0;
}

AnimatorStateInfo AnimatorMachine::GetCurrentAnimatorStateInfo(int layer) const {
    const Layer* l = LayerAt(layer);
    return l ? Info(layer, l->cur) : AnimatorStateInfo{};
}

AnimatorStateInfo AnimatorMachine::GetNextAnimatorStateInfo(int layer) const {
    const Layer* l = LayerAt(layer);
    return l ? Info(layer, l->next) : AnimatorStateInfo{};
}

void AnimatorMachine::ClearTriggers(Layer& l) {
    for (int p : l.triggers) params_[size_t(p)].boolValue = false;
}

// Cancels any fade and makes the state current at once; negative times are raised to 0. Notify
// must stay last: a listener may play another state or replace the controller, after which `l` may
// no longer be valid.
void AnimatorMachine::Enter(int layer, int state, double time) {
    Layer& l = layers_[size_t(layer)];
    l.cur = {state, std::max(0.0, time)};
    l.next = {};
    l.fadeElapsed = l.fadeDuration = 0;
    Notify(layer, l.cur);
}

// The target counts as entered when the fade begins, so listeners hear of it here and not again
// when the fade completes. With no current state or no duration there is nothing to blend, and the
// target is entered directly.
void AnimatorMachine::StartFade(int layer, int state, double duration, double targetTime) {
    Layer& l = layers_[size_t(layer)];
    if (l.cur.state < 0 || duration <= 0) {
        Enter(layer, state, targetTime);
        return;
    }
    l.next = {state, std::max(0.0, targetTime)};
    l.fadeElapsed = 0;
    l.fadeDuration = duration;
    Notify(layer, l.next);
}

// Restarts the state even if it is already playing. Time is a fraction of its length: 0.5 in a 2 s
// state starts at 1 s. The layer's triggers are lowered first, so one raised earlier cannot pull
// the layer straight out of the requested state.
void AnimatorMachine::Play(std::string_view state, int layer, float normalizedTime) {
    Layer* l = LayerAt(layer, "Play", state);
    if (!l) return;
    int s = StateIndex(layer, state, true);
    if (s < 0) return;
    ClearTriggers(*l);
    float n = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
    Enter(layer, s, n * Length(layer, s));
}

void AnimatorMachine::Fade(int layer, int state, double duration, double targetTime) {
    Layer& l = layers_[size_t(layer)];
    ClearTriggers(l);
    // A fade already heading for this state carries on with its own duration and time, so
    // repeating the call each frame does not restart it. The triggers have been lowered by then
    // all the same.
    if (l.next.state == state) return;
    if (l.next.state >= 0) {
        // A fade cut short: its target (already entered) becomes the source.
        l.cur = l.next;
        l.next = {};
    }
    StartFade(layer, state, duration, targetTime);
}

void AnimatorMachine::CrossFade(std::string_view state, float normalizedDuration, int layer,
                                float normalizedOffset) {
    Layer* l = LayerAt(layer, "CrossFade", state);
    if (!l) return;
    int s = StateIndex(layer, state, true);
    if (s < 0) return;
    // Picks the state that Fade will use as the source, since the duration is a fraction of its
    // length. If Idle is fading to a 2 s Walk and Run is requested with 0.25, Walk is the source
    // and the fade takes 0.5 s.
    int source = l->next.state >= 0 && l->next.state != s ? l->next.state : l->cur.state;
    double duration = source < 0 ? 0.0 : double(std::max(0.0f, normalizedDuration)) * Length(layer, source);
    Fade(layer, s, duration, double(normalizedOffset) * Length(layer, s));
}

void AnimatorMachine::CrossFadeInFixedTime(std::string_view state, float seconds, int layer, float fixedOffset) {
    if (!LayerAt(layer, "CrossFadeInFixedTime", state)) return;
    int s = StateIndex(layer, state, true);
    if (s < 0) return;
    // Both values are already seconds of time, so unlike in CrossFade no state length enters the
    // calculation.
    Fade(layer, s, std::max(0.0f, seconds), fixedOffset);
}

float AnimatorMachine::transitionProgress(int layer) const {
    const Layer* l = LayerAt(layer);
    // Written as a negated comparison so that a zero or NaN duration gives 0 and never reaches the
    // division.
    if (!l || l->next.state < 0 || !(l->fadeDuration > 0)) return 0.0f;
    return static_cast<float>(std::clamp(l->fadeElapsed / l->fadeDuration, 0.0, 1.0));
}

// ---- transform curves ----

bool AnimatorMachine::SampleState(int layer, const Playing& p, Vec3& position, Quat& rotation) const {
    // Returns false, with both outputs untouched, when the state has no curves. With just one
    // curve the other output keeps the caller's value, which is how a state leaves that part of
    // the transform alone.
    const AnimatorStateDef* d = Def(layer, p.state);
    if (!d || (d->position.empty() && d->rotation.empty())) return false;
    const double length = Length(layer, p.state);
    double t = p.time;
    // A loop wraps, so in a 2 s state time 5 samples at 1 and time 2 samples at 0. A non-looping
    // state is held at its end by the clamp below.
    if (d->loop) t = std::fmod(t, length);
    const float at = static_cast<float>(std::clamp(t, 0.0, length));
    if (!d->position.empty()) position = SampleCurve(d->position, at);
    if (!d->rotation.empty()) rotation = Quat::Euler(SampleCurve(d->rotation, at));
    return true;
}

// The arguments are both input and output: pass in the current local transform. Layers apply in
// order, each blending from the result so far by its weight. If the first layer gives x = 10 and
// the second has x = 20 at weight 0.5, the result is 15. Returns false if no layer contributed.
bool AnimatorMachine::SampleTransform(Vec3& localPosition, Quat& localRotation) const {
    bool any = false;
    for (size_t i = 0; i < layers_.size(); ++i) {
        const Layer& l = layers_[i];
        const int index = static_cast<int>(i);
        if (!(l.weight > 0)) continue;
        Vec3 p = localPosition, pNext = localPosition;
        Quat r = localRotation, rNext = localRotation;
        // A state that has just handed over leaves its object at its end pose.
        const bool cur = SampleState(index, l.cur, p, r) || (l.ended.state >= 0 && SampleState(index, l.ended, p, r));
        // If only the target has curves, `p` and `r` still hold the incoming transform, so the
        // fade blends from there. If only the source has them, its pose applies in full until the
        // fade ends.
        const bool next = l.next.state >= 0 && SampleState(index, l.next, pNext, rNext);
        if (!cur && !next) continue;
        if (next) {
            const float k = transitionProgress(index);
            p = Vec3::Lerp(p, pNext, k);
            r = Quat::Slerp(r, rNext, k);
        }
        localPosition = Vec3::Lerp(localPosition, p, l.weight);
        localRotation = Quat::Slerp(localRotation, r, l.weight);
        any = true;
    }
    return any;
}

// ---- entry notices ----

int AnimatorMachine::OnStateEnter(std::string state, StateListener fn, int layer) {
    // Ids are not reused, so a stored id cannot come to mean a different listener. An empty state
    // name matches every state and a negative layer matches every layer.
    int id = nextListenerId_++;
    listeners_.push_back({id, layer, std::move(state), std::move(fn)});
    return id;
}

void AnimatorMachine::RemoveStateListener(int id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void AnimatorMachine::Notify(int layer, const Playing& p) {
    if (listeners_.empty()) return;
    // Taken as a copy before any listener runs, because `p` refers into a layer that a listener
    // may change. All listeners of this entry thus receive the same data.
    AnimatorStateInfo info = Info(layer, p);
    // Two listeners that play each other's states would otherwise recurse without end. The state
    // itself has already been entered; only its notification is dropped.
    if (notifyDepth_ >= kMaxNotifyDepth) {
        Warn(Describe() + ": state entries nested too deeply (a listener plays a state whose listener plays "
             "another...); later entries are not notified");
        return;
    }
    // Listeners may add or remove listeners: call a snapshot, skipping any removed meanwhile.
    std::vector<int> due;
    for (auto& l : listeners_)
        if ((l.layer < 0 || l.layer == layer) && (l.state.empty() || l.state == info.name)) due.push_back(l.id);
    ++notifyDepth_;
    for (int id : due) {
        auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const Listener& l) { return l.id == id; });
        if (it == listeners_.end()) continue;
        StateListener fn = it->fn;  // the listener may remove itself while running
        fn(info);
    }
    --notifyDepth_;
}

// ---- time ----

bool AnimatorMachine::Holds(const Transition& t) const {
    // All conditions must hold, so a transition without any holds at once and depends on its exit
    // time alone.
    for (const Cond& c : t.conds) {
        const AnimatorParameter& p = params_[size_t(c.param)];
        float v = p.type == AnimatorParameterType::Float ? p.floatValue : float(p.intValue);
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: ok = p.boolValue; break;
            case AnimatorConditionMode::IfNot: ok = !p.boolValue; break;
            case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
            case AnimatorConditionMode::Less: ok = v < c.threshold; break;
            case AnimatorConditionMode::Equals: ok = p.intValue == int(c.threshold); break;
            case AnimatorConditionMode::NotEqual: ok = p.intValue != int(c.threshold); break;
        }
        if (!ok) return false;
    }
    return true;
}

bool AnimatorMachine::ExitReached(const Transition& t, double prevNorm, double norm, bool loop) const {
    if (!t.hasExitTime) return true;
    // Stays true once the exit point has passed, so a condition met later can still fire the
    // transition.
    if (!loop) return norm >= t.exitTime;
    // A looping source passes the exit point once per loop: fire only on the crossing.
    double k = std::max(0.0, std::floor(prevNorm - t.exitTime) + 1.0);
    // `k` selects the first exit point after prevNorm. With exitTime 0.9, a step from 1.85 to 1.95
    // gives k = 1 and the point 1.9, which was crossed. A step from 1.95 to 2.1 gives k = 2 and
    // 2.9, which was not. A condition that becomes true between crossings therefore waits for the
    // next pass.
    return t.exitTime + k <= norm;
}

// The first match in definition order wins, with any-state transitions tried first. Those skip the
// current state as a target, or they would restart it for as long as their conditions held; a
// state's own transitions may lead back to itself. The result points into layers_ and is valid
// only while that is unchanged.
const AnimatorMachine::Transition* AnimatorMachine::FindTransition(int layer, double prevNorm) const {
    const Layer& l = layers_[size_t(layer)];
    const AnimatorStateDef* d = Def(layer, l.cur.state);
    if (!d) return nullptr;
    double norm = Norm(layer, l.cur);
    for (const Transition& t : l.anyState)
        if (t.to != l.cur.state && ExitReached(t, prevNorm, norm, d->loop) && Holds(t)) return &t;
    for (const Transition& t : l.fromState[size_t(l.cur.state)])
        if (ExitReached(t, prevNorm, norm, d->loop) && Holds(t)) return &t;
    return nullptr;
}

void AnimatorMachine::Advance(float dt) {
    // The negated test also rejects NaN, which would otherwise spread into the state times for
    // good.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    double step = double(dt) * double(speed);
    // A speed of zero or less pauses the machine; it does not play backwards.
    if (!(step > 0)) return;
    for (size_t i = 0; i < layers_.size(); ++i) AdvanceLayer(static_cast<int>(i), step);
}

void AnimatorMachine::AdvanceLayer(int index, double dt) {
    auto layer = [&]() -> Layer& { return layers_[size_t(index)]; };  // listeners may reshape layers_
    auto stateSpeed = [&](int s) { const AnimatorStateDef* d = Def(index, s); return d ? double(d->speed) : 1.0; };
    // The end pose of a state that handed over is kept until the layer's next step, long enough to
    // be sampled once time has moved on.
    layer().ended = {};
    if (layer().cur.state < 0) return;

    // Must be read before the times move: ExitReached compares it with the new time to detect a
    // crossing.
    double prevNorm = Norm(index, layer().cur);
    if (layer().next.state >= 0) {
        Layer& l = layer();
        l.cur.time += dt * stateSpeed(l.cur.state);
        l.next.time += dt * stateSpeed(l.next.state);
        // The fade runs on the machine's time, while the two states advance at their own speeds.
        // No transition or hand-over is considered until the fade is complete.
        l.fadeElapsed += dt;
        if (l.fadeElapsed < l.fadeDuration) return;
        l.cur = l.next;  // entered when the fade began
        l.next = {};
        l.fadeElapsed = l.fadeDuration = 0;
        // Previous and current time are now equal, so a looping state cannot fire on an exit point
        // it passed while still fading in.
        prevNorm = Norm(index, l.cur);
    } else {
        layer().cur.time += dt * stateSpeed(layer().cur.state);
    }

    if (const Transition* t = FindTransition(index, prevNorm)) {
        Transition fire = *t;
        // Only the triggers named by this transition are consumed; others stay raised. This comes
        // before StartFade so that a trigger raised by a listener during the notification is not
        // lost.
        for (const Cond& c : fire.conds)
            if (params_[size_t(c.param)].type == AnimatorParameterType::Trigger) params_[size_t(c.param)].boolValue = false;
        // A relative duration is a fraction of the source's length: 0.25 of a 2 s state is 0.5 s.
        // The offset below is a fraction of the target's length instead.
        double duration = fire.fixed ? fire.duration : fire.duration * Length(index, layer().cur.state);
        StartFade(index, fire.to, duration, fire.offset * Length(index, fire.to));
        return;
    }

    // Hand-overs may chain (short states); the bound stops a cycle of tiny states.
    for (size_t guard = 0; guard <= layer().handOver.size(); ++guard) {
        if (size_t(index) >= layers_.size()) return;
        Layer& l = layer();
        // A fade, begun by the previous round or by a listener, ends the chain; the target's own
        // hand-over is considered once that fade is over.
        if (l.next.state >= 0 || l.cur.state < 0) return;
        const AnimatorStateDef* d = Def(index, l.cur.state);
        int next = l.handOver[size_t(l.cur.state)];
        double len = Length(index, l.cur.state);
        if (!d || d->loop || next < 0 || l.cur.time < len) return;
        // Carries the overshoot into the next state so chains keep exact time. It is divided by
        // the old speed to get machine time, then scaled by the new one: 0.1 s past the end at
        // speed 2 is 0.05 s, where a successor at speed 1 starts. The lower bound avoids a
        // division by zero.
        double over = (l.cur.time - len) / std::max(stateSpeed(l.cur.state), 1e-6) * stateSpeed(next);
        // Set before the next state is entered, so a listener that samples the transform already
        // sees the end pose. The time is pinned to the length, not to the overshoot.
        l.ended = {l.cur.state, len};
        if (d->nextFade > 0)
            StartFade(index, next, d->nextFade, over);
        else
            Enter(index, next, over);
    }
}

}  // namespace sc

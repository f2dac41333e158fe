/*
 * Builds animation state machines from JSON-like data and checks that their names fit together.
 * FromJson and FromJsonFile open a reader and pass it to FromData, which reads parameters first,
 * then each layer with its states and transitions. A faulty entry is dropped by itself, while a
 * document that is no object or is marked as skipped gives null. Validate runs last over what was
 * kept, because states and parameters are referred to by name and may be declared after their
 * first use.
 */
#include "platform/anim/AnimatorController.h"

#include <set>

#include "platform/core/DataReader.h"
#include "platform/core/Log.h"

namespace sc {

const char* ToString(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float: return "float";
        case AnimatorParameterType::Int: return "int";
        case AnimatorParameterType::Bool: return "bool";
        case AnimatorParameterType::Trigger: return "trigger";
    }
    return "?";
}

// Returns the first match, so a later state with the same name cannot be reached by name; Validate
// reports such duplicates. -1 means no match, and callers must test for it before indexing.
int AnimatorLayerDef::FindState(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindLayer(std::string_view n) const {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == n) return static_cast<int>(i);
    return -1;
}

namespace {

bool IsBoolish(AnimatorParameterType t) {
    return t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
}

// Bool and trigger parameters accept only If and IfNot. Floats accept only Greater and Less, so
// "equals" on a float is rejected, while an int takes any mode except If and IfNot.
bool ModeFits(AnimatorConditionMode m, AnimatorParameterType t) {
    bool boolMode = m == AnimatorConditionMode::If || m == AnimatorConditionMode::IfNot;
    if (IsBoolish(t)) return boolMode;
    if (t == AnimatorParameterType::Float)
        return m == AnimatorConditionMode::Greater || m == AnimatorConditionMode::Less;
    return !boolMode;  // int: every comparison
}

}  // namespace

// Logs every mismatch it finds and carries on, so one run shows them all; it changes nothing in
// the controller. The result is false as soon as one was logged.
bool AnimatorController::Validate(Log& log) const {
    bool ok = true;
    auto fail = [&](const std::string& what) {
        log.Error("AnimatorController '" + name + "': " + what);
        ok = false;
    };
    std::set<std::string, std::less<>> seen;
    for (auto& p : parameters)
        if (!seen.insert(p.name).second) fail("parameter \"" + p.name + "\" is declared twice");
    for (auto& layer : layers) {
        std::set<std::string, std::less<>> states;
        for (auto& s : layer.states)
            if (!states.insert(s.name).second)
                fail("layer \"" + layer.name + "\" has two states named \"" + s.name + "\"");
        // An empty default state or an empty next is allowed and counts as not set; only a name
        // that is given has to exist.
        if (!layer.defaultState.empty() && layer.FindState(layer.defaultState) < 0)
            fail("layer \"" + layer.name + "\" default state \"" + layer.defaultState + "\" does not exist");
        for (auto& s : layer.states)
            if (!s.next.empty() && layer.FindState(s.next) < 0)
                fail("state \"" + s.name + "\" hands over to unknown state \"" + s.next + "\"");
        for (auto& t : layer.transitions) {
            std::string label = "transition \"" + t.from + "\" -> \"" + t.to + "\"";
            // "*" is accepted as a source without being a state. The target has no such exception
            // and must name a state of the same layer.
            if (t.from != "*" && layer.FindState(t.from) < 0) fail(label + " leaves an unknown state");
            if (layer.FindState(t.to) < 0) fail(label + " enters an unknown state");
            for (auto& c : t.conditions) {
                int p = FindParameter(c.parameter);
                // The index is tested before parameters is read with it, as -1 cast to size_t
                // would point far outside the vector.
                if (p < 0)
                    fail(label + " tests unknown parameter \"" + c.parameter + "\"");
                else if (!ModeFits(c.mode, parameters[size_t(p)].type))
                    fail(label + " tests " + ToString(parameters[size_t(p)].type) + " parameter \"" +
                         c.parameter + "\" with a comparison that does not fit it");
            }
        }
    }
    return ok;
}

// ---- data ----

namespace {

// Leaves out unchanged when no word matches. The words have to agree with the choice list that
// FromData gives to ReadChoice, because FromData ignores the result here: a word added only there
// would silently keep the default type.
bool ParseType(const std::string& s, AnimatorParameterType& out) {
    static const std::pair<const char*, AnimatorParameterType> table[] = {
        {"float", AnimatorParameterType::Float}, {"int", AnimatorParameterType::Int},
        {"bool", AnimatorParameterType::Bool}, {"trigger", AnimatorParameterType::Trigger}};
    for (auto& [n, t] : table)
        if (s == n) { out = t; return true; }
    return false;
}

// A word without a match leaves out unchanged and returns false, which makes FromData drop the
// whole transition.
bool ParseMode(const std::string& s, AnimatorConditionMode& out) {
    static const std::pair<const char*, AnimatorConditionMode> table[] = {
        {"if", AnimatorConditionMode::If}, {"ifnot", AnimatorConditionMode::IfNot},
        {"greater", AnimatorConditionMode::Greater}, {"less", AnimatorConditionMode::Less},
        {"equals", AnimatorConditionMode::Equals}, {"notequal", AnimatorConditionMode::NotEqual}};
    for (auto& [n, m] : table)
        if (s == n) { out = m; return true; }
    return false;
}

const Range kSeconds{0, 3600};
const Range kCurveValue{-1e5, 1e5};

// "position"/"rotation": [[time, x, y, z], ...], times rising within [0, length]. A bad
// key skips the state: half a path would put the object somewhere no one meant.
void ReadCurve(DataReader& state, const char* key, float length, std::vector<TransformKey>& out) {
    // A key that is absent is fine and leaves the curve empty; a key that is present but holds no
    // list costs the whole state.
    if (state.Has(key) && state.KindOf(key) != DataReader::Kind::List) {
        state.Error(key, "must be a list of [time, x, y, z]; the state is left out");
        state.Skip();
        return;
    }
    std::vector<DataReader> keys = state.List(key);
    for (size_t i = 0; i < keys.size(); ++i) {
        DataReader& k = keys[i];
        std::vector<DataReader> parts = k.Elements();
        float v[4] = {};
        bool ok = parts.size() == 4;
        // Stops at the first bad number. The first element is checked as a time in seconds, the
        // other three against the wider curve range.
        for (size_t j = 0; ok && j < 4; ++j) ok = parts[j].Get(v[j], j == 0 ? kSeconds : kCurveValue);
        if (!ok) {
            if (parts.size() != 4) k.Error("must be [time, x, y, z]; the state is left out");
            state.Skip();
            return;
        }
        // Times may pass the length by 0.0001 to allow for rounding. Equal times are refused too:
        // with length 1, keys at 0, 0.5 and 0.5 fail at the third. The comparison with the
        // previous key is skipped for the first one.
        if (v[0] > length + 1e-4f || (!out.empty() && !(v[0] > out.back().time))) {
            k.Error("time " + std::to_string(v[0]) + " must rise from key to key and stay within the state's length " +
                    std::to_string(length) + "; the state is left out");
            state.Skip();
            return;
        }
        out.push_back({v[0], {v[1], v[2], v[3]}});
    }
}

}  // namespace

// Returns null only if the document itself cannot be used. Otherwise the controller may lack
// entries that were dropped, and what still refers to them is reported by Validate.
std::shared_ptr<AnimatorController> AnimatorController::FromData(DataReader& doc) {
    if (!doc.ok()) return nullptr;
    if (!doc.IsObject()) {
        doc.Error("must be an object (a state machine); none is made");
        return nullptr;
    }
    auto c = std::make_shared<AnimatorController>();
    doc.Read("name", c->name, Optional, true);

    for (DataReader& p : doc.List("parameters")) {
        if (!p.ExpectObject()) continue;
        AnimatorParameterDef def;
        std::string type = "float";
        p.Read("name", def.name, Required);
        p.ReadChoice("type", type, {"float", "int", "bool", "trigger"}, Checked);
        // A default may be written as true or false, or as a number. Both end up in one float,
        // with true as 1 and false as 0.
        if (p.KindOf("default") == DataReader::Kind::Bool) {
            bool on = false;
            p.Read("default", on, Checked);
            def.defaultValue = on ? 1.0f : 0.0f;
        } else {
            p.Read("default", def.defaultValue, Checked);
        }
        // Dropping a parameter does not drop the conditions that test it; they show up in Validate
        // as testing an unknown parameter.
        if (p.skipped()) continue;
        ParseType(type, def.type);
        c->parameters.push_back(std::move(def));
    }

    std::vector<DataReader> layers = doc.List("layers", Required);
    if (doc.skipped()) return nullptr;
    for (size_t li = 0; li < layers.size(); ++li) {
        DataReader& l = layers[li];
        if (!l.ExpectObject()) continue;
        AnimatorLayerDef layer;
        // The fallback name counts positions in the data, including layers that were dropped. If
        // the first of two unnamed layers is dropped, the second is still "Layer 1" but sits at
        // index 0.
        layer.name = "Layer " + std::to_string(li);
        l.Read("name", layer.name, Checked);
        l.Read("weight", layer.defaultWeight, Checked, {0, 1});
        l.Read("default", layer.defaultState, Checked, true);
        if (l.skipped()) continue;
        for (DataReader& st : l.List("states")) {
            if (!st.ExpectObject()) continue;
            AnimatorStateDef def;
            st.Read("name", def.name, Required);
            st.Read("length", def.length, Checked, kSeconds);
            st.Read("loop", def.loop, Checked);
            st.Read("next", def.next, Checked, true);
            st.Read("nextFade", def.nextFade, Checked, kSeconds);
            st.Read("speed", def.speed, Checked, {-100, 100});
            // The length has to be read before the curves, since key times are checked against it.
            // Each step tests skipped() again, so a bad position curve also prevents reading the
            // rotation and adding the state.
            if (!st.skipped()) ReadCurve(st, "position", def.length, def.position);
            if (!st.skipped()) ReadCurve(st, "rotation", def.length, def.rotation);
            if (!st.skipped()) layer.states.push_back(std::move(def));
        }
        for (DataReader& t : l.List("transitions")) {
            if (!t.ExpectObject()) continue;
            AnimatorTransitionDef tr;
            t.Read("from", tr.from, Required);
            t.Read("to", tr.to, Required);
            t.Read("duration", tr.duration, Checked, kSeconds);
            t.Read("fixed", tr.fixedDuration, Checked);
            t.Read("offset", tr.offset, Checked, {0, 1});
            // The exit time counts only if the key is present and its value was read, so a
            // transition can tell "none given" from an exit time of 0.
            if (t.Has("exitTime")) tr.hasExitTime = t.Read("exitTime", tr.exitTime, Required, {0, 1000});
            bool conditionsOk = true;
            for (DataReader& cj : t.List("conditions")) {
                AnimatorCondition cond;
                std::string mode = "if";
                // Reading goes on after a bad condition, so the remaining ones are still looked at
                // although the transition is already lost.
                if (!cj.ExpectObject()) { conditionsOk = false; continue; }
                cj.Read("parameter", cond.parameter, Required);
                cj.ReadChoice("mode", mode, {"if", "ifnot", "greater", "less", "equals", "notequal"}, Checked);
                cj.Read("threshold", cond.threshold, Checked);
                // A transition without one of its conditions would fire when it should not.
                if (cj.skipped() || !ParseMode(mode, cond.mode)) {
                    conditionsOk = false;
                    continue;
                }
                tr.conditions.push_back(std::move(cond));
            }
            if (t.skipped() || !conditionsOk) continue;
            layer.transitions.push_back(std::move(tr));
        }
        c->layers.push_back(std::move(layer));
    }
    // The result is ignored on purpose of loading: mismatches are logged, and the controller is
    // returned with them.
    c->Validate(doc.log());
    return c;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(std::string_view text, Log& log) {
    DataReader doc = DataReader::Parse(text, "AnimatorController", log, "no state machine is made");
    auto c = FromData(doc);
    // Comes after FromData, once the keys it understands have been asked for, and runs even if no
    // controller was made.
    doc.WarnUnknownKeys();
    return c;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJsonFile(const std::string& path, Log& log) {
    DataReader doc = DataReader::Open(path, log, "no state machine is made");
    auto c = FromData(doc);
    doc.WarnUnknownKeys();
    return c;
}

}  // namespace sc

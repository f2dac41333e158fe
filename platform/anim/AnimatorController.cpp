#include "platform/anim/AnimatorController.h"

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace sc {

using nlohmann::json;

const char* ToString(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float: return "float";
        case AnimatorParameterType::Int: return "int";
        case AnimatorParameterType::Bool: return "bool";
        case AnimatorParameterType::Trigger: return "trigger";
    }
    return "?";
}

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

bool ModeFits(AnimatorConditionMode m, AnimatorParameterType t) {
    bool boolMode = m == AnimatorConditionMode::If || m == AnimatorConditionMode::IfNot;
    if (IsBoolish(t)) return boolMode;
    if (t == AnimatorParameterType::Float)
        return m == AnimatorConditionMode::Greater || m == AnimatorConditionMode::Less;
    return !boolMode;  // int: every comparison
}

}  // namespace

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
        if (!layer.defaultState.empty() && layer.FindState(layer.defaultState) < 0)
            fail("layer \"" + layer.name + "\" default state \"" + layer.defaultState + "\" does not exist");
        for (auto& s : layer.states)
            if (!s.next.empty() && layer.FindState(s.next) < 0)
                fail("state \"" + s.name + "\" hands over to unknown state \"" + s.next + "\"");
        for (auto& t : layer.transitions) {
            std::string label = "transition \"" + t.from + "\" -> \"" + t.to + "\"";
            if (t.from != "*" && layer.FindState(t.from) < 0) fail(label + " leaves an unknown state");
            if (layer.FindState(t.to) < 0) fail(label + " enters an unknown state");
            for (auto& c : t.conditions) {
                int p = FindParameter(c.parameter);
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

// ---- JSON ----

namespace {

bool ParseType(const std::string& s, AnimatorParameterType& out) {
    static const std::pair<const char*, AnimatorParameterType> table[] = {
        {"float", AnimatorParameterType::Float}, {"int", AnimatorParameterType::Int},
        {"bool", AnimatorParameterType::Bool}, {"trigger", AnimatorParameterType::Trigger}};
    for (auto& [n, t] : table)
        if (s == n) { out = t; return true; }
    return false;
}

bool ParseMode(const std::string& s, AnimatorConditionMode& out) {
    static const std::pair<const char*, AnimatorConditionMode> table[] = {
        {"if", AnimatorConditionMode::If}, {"ifnot", AnimatorConditionMode::IfNot},
        {"greater", AnimatorConditionMode::Greater}, {"less", AnimatorConditionMode::Less},
        {"equals", AnimatorConditionMode::Equals}, {"notequal", AnimatorConditionMode::NotEqual}};
    for (auto& [n, m] : table)
        if (s == n) { out = m; return true; }
    return false;
}

// Typed reads that leave `out` alone when the key is absent and report a wrong type.
template <class T>
bool Read(const json& obj, const char* key, T& out, std::string& err) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    try {
        out = it->get<T>();
        return true;
    } catch (const json::exception&) {
        err = std::string("field \"") + key + "\" has the wrong type";
        return false;
    }
}

}  // namespace

std::shared_ptr<AnimatorController> AnimatorController::FromJson(std::string_view text, Log& log) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        log.Error("AnimatorController: the text is not a JSON object");
        return nullptr;
    }
    auto c = std::make_shared<AnimatorController>();
    std::string err;
    Read(doc, "name", c->name, err);
    auto bad = [&](const std::string& where) {
        log.Error("AnimatorController '" + c->name + "': skipped " + where + ": " + err);
        err.clear();
    };

    if (auto it = doc.find("parameters"); it != doc.end() && it->is_array()) {
        for (size_t i = 0; i < it->size(); ++i) {
            const json& p = (*it)[i];
            AnimatorParameterDef def;
            std::string type = "float";
            if (!p.is_object()) { err = "not an object"; bad("parameter " + std::to_string(i)); continue; }
            if (auto d = p.find("default"); d != p.end() && d->is_boolean()) {
                def.defaultValue = d->get<bool>() ? 1.0f : 0.0f;
            } else if (!Read(p, "default", def.defaultValue, err)) {
                bad("parameter " + std::to_string(i));
                continue;
            }
            if (!Read(p, "name", def.name, err) || !Read(p, "type", type, err)) {
                bad("parameter " + std::to_string(i));
                continue;
            }
            if (def.name.empty()) { err = "no name"; bad("parameter " + std::to_string(i)); continue; }
            if (!ParseType(type, def.type)) {
                err = "unknown type \"" + type + "\"";
                bad("parameter \"" + def.name + "\"");
                continue;
            }
            c->parameters.push_back(std::move(def));
        }
    }

    auto layersIt = doc.find("layers");
    if (layersIt == doc.end() || !layersIt->is_array()) {
        log.Error("AnimatorController '" + c->name + "': no \"layers\" array");
        return nullptr;
    }
    for (size_t li = 0; li < layersIt->size(); ++li) {
        const json& l = (*layersIt)[li];
        std::string where = "layer " + std::to_string(li);
        if (!l.is_object()) { err = "not an object"; bad(where); continue; }
        AnimatorLayerDef layer;
        layer.name = "Layer " + std::to_string(li);
        if (!Read(l, "name", layer.name, err) || !Read(l, "weight", layer.defaultWeight, err) ||
            !Read(l, "default", layer.defaultState, err)) {
            bad(where);
            continue;
        }
        if (auto it = l.find("states"); it != l.end() && it->is_array()) {
            for (size_t si = 0; si < it->size(); ++si) {
                const json& s = (*it)[si];
                std::string swhere = "state " + std::to_string(si) + " of layer \"" + layer.name + "\"";
                if (!s.is_object()) { err = "not an object"; bad(swhere); continue; }
                AnimatorStateDef st;
                if (!Read(s, "name", st.name, err) || !Read(s, "length", st.length, err) ||
                    !Read(s, "loop", st.loop, err) || !Read(s, "next", st.next, err) ||
                    !Read(s, "nextFade", st.nextFade, err) || !Read(s, "speed", st.speed, err)) {
                    bad(swhere);
                    continue;
                }
                if (st.name.empty()) { err = "no name"; bad(swhere); continue; }
                layer.states.push_back(std::move(st));
            }
        }
        if (auto it = l.find("transitions"); it != l.end() && it->is_array()) {
            for (size_t ti = 0; ti < it->size(); ++ti) {
                const json& t = (*it)[ti];
                std::string twhere = "transition " + std::to_string(ti) + " of layer \"" + layer.name + "\"";
                if (!t.is_object()) { err = "not an object"; bad(twhere); continue; }
                AnimatorTransitionDef tr;
                if (!Read(t, "from", tr.from, err) || !Read(t, "to", tr.to, err) ||
                    !Read(t, "duration", tr.duration, err) || !Read(t, "fixed", tr.fixedDuration, err) ||
                    !Read(t, "offset", tr.offset, err)) {
                    bad(twhere);
                    continue;
                }
                if (t.contains("exitTime")) {
                    tr.hasExitTime = true;
                    if (!Read(t, "exitTime", tr.exitTime, err)) { bad(twhere); continue; }
                }
                bool condOk = true;
                if (auto ci = t.find("conditions"); ci != t.end() && ci->is_array()) {
                    for (auto& cj : *ci) {
                        AnimatorCondition cond;
                        std::string mode = "if";
                        if (!cj.is_object() || !Read(cj, "parameter", cond.parameter, err) ||
                            !Read(cj, "mode", mode, err) || !Read(cj, "threshold", cond.threshold, err)) {
                            if (err.empty()) err = "a condition is not an object";
                            condOk = false;
                            break;
                        }
                        if (!ParseMode(mode, cond.mode)) {
                            err = "unknown condition mode \"" + mode + "\"";
                            condOk = false;
                            break;
                        }
                        tr.conditions.push_back(std::move(cond));
                    }
                }
                if (!condOk) { bad(twhere); continue; }
                layer.transitions.push_back(std::move(tr));
            }
        }
        c->layers.push_back(std::move(layer));
    }
    c->Validate(log);
    return c;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJsonFile(const std::string& path, Log& log) {
    std::ifstream in(path);
    if (!in) {
        log.Error("AnimatorController: cannot open \"" + path + "\"");
        return nullptr;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return FromJson(ss.str(), log);
}

}  // namespace sc

/*
 * Stores the layer names, a 32 by 32 collision matrix held as one bit row per layer, and gravity
 * for one physics world. Names resolve to layer indices by linear search, and indices select rows
 * and bits, so the setters, the mask builders and the JSON loader all depend on the same range
 * check. LoadJson goes through the ordinary setters, so loaded data meets the same checks and
 * warnings as direct calls. Matrix edits raise a revision counter, which PhysicsWorld compares
 * with the one it last applied to decide when to refilter.
 */
#include "platform/physics/PhysicsSettings.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace sc {

namespace {
// Guards both the array indexing and the bit shifts below: shifting a 32-bit value by 32 or more,
// or by a negative count, is undefined.
bool InRange(int layer) { return layer >= 0 && layer < PhysicsSettings::kLayerCount; }
// LayerToName returns a reference, so its empty result needs a string that outlives the call.
const std::string kEmpty;
}  // namespace

PhysicsSettings::PhysicsSettings(Log& log) : log_(log) {
    names_[0] = "Default";
    rows_.fill(0xFFFFFFFFu);
}

bool PhysicsSettings::SetLayerName(int layer, std::string name) {
    if (!InRange(layer)) {
        log_.Warning("physics: layer " + std::to_string(layer) + " is outside 0..31; name '" + name +
                     "' ignored");
        return false;
    }
    // Clearing skips the uniqueness test, as many layers may be unnamed. Giving a layer the name
    // it already has passes, because the layer found is itself.
    if (!name.empty()) {
        int other = NameToLayer(name);
        if (other >= 0 && other != layer) {
            log_.Warning("physics: layer name '" + name + "' already names layer " + std::to_string(other) +
                         "; layer " + std::to_string(layer) + " keeps its name");
            return false;
        }
    }
    names_[static_cast<size_t>(layer)] = std::move(name);
    return true;
}

const std::string& PhysicsSettings::LayerToName(int layer) const {
    return InRange(layer) ? names_[static_cast<size_t>(layer)] : kEmpty;
}

int PhysicsSettings::NameToLayer(std::string_view name) const {
    // Unnamed layers hold empty strings, so without this an empty name would match the first of
    // them.
    if (name.empty()) return -1;
    for (int i = 0; i < kLayerCount; ++i)
        if (names_[static_cast<size_t>(i)] == name) return i;
    return -1;
}

LayerMask PhysicsSettings::GetMask(std::initializer_list<std::string_view> names) const {
    LayerMask mask;
    for (std::string_view n : names) {
        int layer = NameToLayer(n);
        if (layer < 0)
            log_.Warning("physics: no layer is named '" + std::string(n) + "'; left out of the mask");
        else
            mask = mask | LayerMask::Layer(layer);
    }
    return mask;
}

LayerMask PhysicsSettings::GetMask(const std::vector<std::string>& names) const {
    LayerMask mask;
    for (const std::string& n : names) mask = mask | GetMask({std::string_view(n)});
    return mask;
}

void PhysicsSettings::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!InRange(a) || !InRange(b)) {
        log_.Warning("physics: IgnoreLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
                     "): layers are 0..31; nothing changed");
        return;
    }
    // For layers 8 and 9, bit 9 of row 8 and bit 8 of row 9 change together. When a equals b, both
    // references are the same row and the second write repeats the first.
    uint32_t& ra = rows_[static_cast<size_t>(a)];
    uint32_t& rb = rows_[static_cast<size_t>(b)];
    const uint32_t oldA = ra, oldB = rb;
    if (ignore) {
        ra &= ~(1u << b);
        rb &= ~(1u << a);
    } else {
        ra |= 1u << b;
        rb |= 1u << a;
    }
    // A call that changes no bit leaves the revision alone, since a new one makes the world
    // rebuild every body.
    if (ra != oldA || rb != oldB) ++revision_;
}

bool PhysicsSettings::GetIgnoreLayerCollision(int a, int b) const {
    // The range checks come first because LayersCollide is also false for a bad layer, which would
    // otherwise read as ignored.
    return InRange(a) && InRange(b) && !LayersCollide(a, b);
}

LayerMask PhysicsSettings::CollisionMask(int layer) const {
    return InRange(layer) ? LayerMask(rows_[static_cast<size_t>(layer)]) : LayerMask();
}

int PhysicsSettings::ResolveLayer(const std::string& s) const {
    // Names win over numbers: if layer 3 is named "9", then "9" gives 3.
    int layer = NameToLayer(s);
    if (layer >= 0) return layer;
    // Digits only and at most two of them keep std::stoi from throwing. "07" gives 7, while "32"
    // parses but fails the range check.
    if (!s.empty() && s.find_first_not_of("0123456789") == std::string::npos && s.size() <= 2) {
        int n = std::stoi(s);
        if (InRange(n)) return n;
    }
    return -1;
}

bool PhysicsSettings::LoadJson(const std::string& text) {
    // With exceptions turned off, malformed text yields a discarded value, tested next.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        log_.Error("physics: settings are not a JSON object; nothing changed");
        return false;
    }
    // Names load before the ignore pairs, so pairs can use names defined in the same text.
    if (auto it = j.find("layers"); it != j.end()) {
        if (!it->is_object()) {
            log_.Warning("physics: settings 'layers' must map layer numbers to names; skipped");
        } else {
            for (auto& [key, value] : it->items()) {
                int layer = -1;
                if (!key.empty() && key.size() <= 2 && key.find_first_not_of("0123456789") == std::string::npos)
                    layer = std::stoi(key);
                if (!InRange(layer) || !value.is_string()) {
                    log_.Warning("physics: settings layer entry '" + key + "' needs a number 0..31 and a name; skipped");
                    continue;
                }
                // A refused name is logged there and loading goes on. Entries apply one by one, so
                // two layers can't swap existing names in one load.
                SetLayerName(layer, value.get<std::string>());
            }
        }
    }
    if (auto it = j.find("ignore"); it != j.end()) {
        if (!it->is_array()) {
            log_.Warning("physics: settings 'ignore' must be a list of layer pairs; skipped");
        } else {
            for (auto& pair : *it) {
                auto layerOf = [&](const nlohmann::json& v) {
                    if (v.is_string()) return ResolveLayer(v.get<std::string>());
                    if (v.is_number_integer()) {
                        int n = v.get<int>();
                        return InRange(n) ? n : -1;
                    }
                    return -1;
                };
                int a = -1, b = -1;
                if (pair.is_array() && pair.size() == 2) {
                    a = layerOf(pair[0]);
                    b = layerOf(pair[1]);
                }
                if (a < 0 || b < 0) {
                    log_.Warning("physics: settings ignore entry " + pair.dump() + " names no pair of layers; skipped");
                    continue;
                }
                // Loading only adds ignored pairs; those ignored earlier stay so.
                IgnoreLayerCollision(a, b, true);
            }
        }
    }
    if (auto it = j.find("gravity"); it != j.end()) {
        bool ok = it->is_array() && it->size() == 3;
        float g[3] = {0, 0, 0};
        // The size test in ok guards the indexing, and the first bad element ends the loop.
        // Finiteness is tested after conversion, as a valid JSON number such as 1e300 doesn't fit
        // a float.
        for (size_t i = 0; ok && i < 3; ++i) {
            ok = (*it)[i].is_number();
            if (ok) g[i] = (*it)[i].get<float>();
            ok = ok && std::isfinite(g[i]);
        }
        if (ok)
            gravity = {g[0], g[1], g[2]};
        else
            log_.Warning("physics: settings 'gravity' must be three finite numbers; skipped");
    }
    // True means the text was a JSON object, even if entries in it were skipped.
    return true;
}

}  // namespace sc

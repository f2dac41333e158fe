/*
 * Keeps the names of 32 layers, a 32 by 32 collision matrix and gravity. Each matrix row is one
 * 32-bit word, in which bit b of row a means that layers a and b collide. IgnoreLayerCollision
 * edits the two mirrored bits of a pair and counts revision_ up on a real change; PhysicsWorld
 * compares that number with the one it last applied. Load feeds SetLayerName and
 * IgnoreLayerCollision from JSON, names first, so that the ignored pairs can refer to them.
 */
#include "platform/physics/PhysicsSettings.h"

#include <nlohmann/json.hpp>

#include "platform/core/DataReader.h"
#include "platform/core/Log.h"

namespace sc {

namespace {
bool InRange(int layer) { return layer >= 0 && layer < PhysicsSettings::kLayerCount; }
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
    // Clearing skips the duplicate check, since many layers may be unnamed at once. Giving a layer
    // the name it already has succeeds.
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
    // Unnamed layers hold an empty string, so without this test an empty name would match the
    // first of them.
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
    uint32_t& ra = rows_[static_cast<size_t>(a)];
    uint32_t& rb = rows_[static_cast<size_t>(b)];
    const uint32_t oldA = ra, oldB = rb;
    if (ignore) {
        // Ignoring 8 and 9 clears bit 9 (0x200) in row 8 and bit 8 (0x100) in row 9. With a equal
        // to b both references are the same row, and the layer stops colliding with itself.
        ra &= ~(1u << b);
        rb &= ~(1u << a);
    } else {
        ra |= 1u << b;
        rb |= 1u << a;
    }
    // Repeating a setting leaves the revision alone, which spares the world a rebuild of its
    // bodies.
    if (ra != oldA || rb != oldB) ++revision_;
}

bool PhysicsSettings::GetIgnoreLayerCollision(int a, int b) const {
    return InRange(a) && InRange(b) && !LayersCollide(a, b);
}

LayerMask PhysicsSettings::CollisionMask(int layer) const {
    return InRange(layer) ? LayerMask(rows_[static_cast<size_t>(layer)]) : LayerMask();
}

int PhysicsSettings::ResolveLayer(const std::string& s) const {
    int layer = NameToLayer(s);
    if (layer >= 0) return layer;
    // Names were tried first, so a layer named "12" wins over layer number 12. Two digits at most
    // keep stoi from overflowing; "40" parses but is out of range and gives -1.
    if (!s.empty() && s.find_first_not_of("0123456789") == std::string::npos && s.size() <= 2) {
        int n = std::stoi(s);
        if (InRange(n)) return n;
    }
    return -1;
}

bool PhysicsSettings::LoadJson(std::string_view text, std::string source) {
    return Load(DataReader::Parse(text, std::move(source), log_, "physics settings unchanged"));
}

bool PhysicsSettings::Load(DataReader doc) {
    if (!doc.ok()) return false;  // the reader said why
    if (!doc.IsObject()) {
        doc.Error("must be an object; physics settings unchanged");
        return false;
    }
    for (auto& [key, entry] : doc.Members("layers")) {
        const int layer = key.size() <= 2 && key.find_first_not_of("0123456789") == std::string::npos ? std::stoi(key) : -1;
        if (!InRange(layer)) {
            entry.Error("a layer is named by its number, 0..31; skipped");
            continue;
        }
        std::string name;
        if (entry.Get(name)) SetLayerName(layer, std::move(name));
    }
    for (DataReader pair : doc.List("ignore")) {
        std::vector<DataReader> ends = pair.IsList() ? pair.Elements() : std::vector<DataReader>{};
        if (ends.size() != 2) {
            pair.Error("must be a pair of layers; skipped");
            continue;
        }
        int layers[2] = {-1, -1};
        for (int i = 0; i < 2; ++i) {
            DataReader& end = ends[size_t(i)];
            std::string name;
            if (end.value().is_string()) {
                if (end.Get(name) && (layers[i] = ResolveLayer(name)) < 0) end.Error("names no layer");
            } else {
                end.Get(layers[i], {0, kLayerCount - 1});
            }
        }
        // An end that was not resolved is still -1, so one bad end drops the whole pair.
        if (layers[0] >= 0 && layers[1] >= 0) IgnoreLayerCollision(layers[0], layers[1], true);
    }
    Vec3 g;
    // Gravity needs no revision: the world reads it again in each step.
    if (doc.Read("gravity", g, Optional, {-1000, 1000})) gravity = g;
    doc.WarnUnknownKeys();
    return true;
}

}  // namespace sc

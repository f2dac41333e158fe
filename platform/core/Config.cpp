/*
 * Holds one JSON tree and answers typed questions about it by dotted path. Text or a file goes
 * through a DataReader, which parses and logs, and an object then replaces the tree or is merged
 * into it; Set writes one value in place. The getters share one route: Impl::Find walks the path,
 * a check decides whether the value fits the asked type, and a value that does not yields the
 * caller's fallback. Overloads taking a range and a log also report the refusal.
 */
#include "platform/core/Config.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/core/DataReader.h"
#include "platform/core/Log.h"

namespace sc {

using nlohmann::json;

namespace {

// The JSON number's own type is checked before any conversion: converting a double past
// int's reach is undefined, and get<int>() of a large unsigned value wraps.
std::optional<int> WholeNumber(const json& v) {
    constexpr int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // The library also counts an unsigned number as an integer, so this case must come first: read
    // as int64_t, 18446744073709551615 would become -1 and pass the limits.
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u <= static_cast<uint64_t>(hi)) return static_cast<int>(u);
    } else if (v.is_number_integer()) {
        const int64_t i = v.get<int64_t>();
        if (i >= lo && i <= hi) return static_cast<int>(i);
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && d >= static_cast<double>(lo) && d <= static_cast<double>(hi))
            return static_cast<int>(d);
    }
    return std::nullopt;
}

std::optional<double> FiniteNumber(const json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// Numbers past float's reach are finite doubles, and converting them is undefined.
std::optional<double> FloatNumber(const json& v) {
    const std::optional<double> d = FiniteNumber(v);
    if (!d || std::fabs(*d) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
    return d;
}

// A float fallback arrives widened to double; nine digits print 0.1f as 0.100000001.
std::string Text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// "config: net.server.messageBurst: 0 refused: must be a finite number at least 1; keeping 400"
void Refuse(Log& log, const std::string& key, const json& v, const char* kind, const Range& range,
            double fallback) {
    const std::string bounds = range.Describe();
    log.Error("config: " + key + ": " + v.dump() + " refused: must be " + kind + (bounds.empty() ? "" : " ") +
              bounds + "; keeping " + Text(fallback));
}

}  // namespace

// Keeps the JSON type out of the header. The loads accept only objects, so a lookup has named
// members to start from.
struct Config::Impl {
    json root = json::object();

    // Returns a pointer into root, valid until the tree changes, or null when a segment is absent
    // or its parent is not an object. "net.regions.eu.port" steps through net, regions and eu to
    // port. Lists are not indexed: "a.0" finds nothing when a is a list.
    const json* Find(const std::string& key) const {
        const json* node = &root;
        if (key.empty()) return node;  // the whole document
        size_t start = 0;
        while (start <= key.size()) {
            size_t dot = key.find('.', start);
            std::string part = key.substr(start, dot == std::string::npos ? std::string::npos
                                                                           : dot - start);
            if (!node->is_object()) return nullptr;
            auto it = node->find(part);
            if (it == node->end()) return nullptr;
            node = &*it;
            if (dot == std::string::npos) return node;
            start = dot + 1;
        }
        return nullptr;
    }
};

Config::Config() : impl_(std::make_unique<Impl>()) {}
Config::~Config() = default;
// Copies the whole tree, so both objects can change independently. Declaring the copies also
// suppresses implicit moves, so impl_ never becomes null in a source object.
Config::Config(const Config& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
Config& Config::operator=(const Config& o) {
    *impl_ = *o.impl_;
    return *this;
}

bool Config::LoadFile(const std::string& path, Log& log) {
    DataReader doc = DataReader::Open(path, log, "keeping the previous configuration");
    return Take(doc, log, "keeping the previous configuration");
}

bool Config::LoadText(const std::string& text, Log& log) {
    DataReader doc = DataReader::Parse(text, "config", log, "keeping the previous configuration");
    return Take(doc, log, "keeping the previous configuration");
}

bool Config::Merge(const std::string& text, Log& log) {
    DataReader doc = DataReader::Parse(text, "config overlay", log, "ignored");
    if (!doc.ok()) return false;
    if (!doc.IsObject()) {
        log.Error(doc.source() + ": not a JSON object; ignored");
        return false;
    }
    // A JSON merge patch: nested objects merge, a list or scalar replaces the old value whole, and
    // null removes the member. {"net":{"port":2}} over {"net":{"host":"a","port":1}} changes only
    // port.
    impl_->root.merge_patch(doc.value());
    return true;
}

bool Config::Take(const DataReader& doc, Log& log, const std::string& otherwise) {
    if (!doc.ok()) return false;
    // The reader also accepts a list as root; Config needs named members, so it refuses one before
    // touching the current tree.
    if (!doc.IsObject()) {
        log.Error(doc.source() + ": not a JSON object; " + otherwise);
        return false;
    }
    impl_->root = doc.value();
    return true;
}

std::vector<std::string> Config::Keys(const std::string& key) const {
    std::vector<std::string> out;
    const json* v = impl_->Find(key);
    if (v && v->is_object())
        for (auto it = v->begin(); it != v->end(); ++it) out.push_back(it.key());
    return out;
}

DataReader Config::Read(const std::string& key, Log& log) const {
    const json* v = impl_->Find(key);
    // The reader gets its own copy, so later changes here do not reach it; the log is held by
    // reference and must outlive it.
    return DataReader::FromJson(v ? *v : json::object(), "config", key, log);
}

// A member holding null counts as present.
bool Config::Has(const std::string& key) const { return impl_->Find(key) != nullptr; }

std::string Config::GetString(const std::string& key, const std::string& fallback) const {
    const json* v = impl_->Find(key);
    if (!v) return fallback;
    if (v->is_string()) return v->get<std::string>();
    // Numbers and booleans come back as JSON text, 8080 as "8080"; null, lists and objects give
    // the fallback.
    if (v->is_number() || v->is_boolean()) return v->dump();
    return fallback;
}

int Config::GetInt(const std::string& key, int fallback) const {
    const json* v = impl_->Find(key);
    const std::optional<int> n = v ? WholeNumber(*v) : std::nullopt;
    return n ? *n : fallback;
}

int Config::GetInt(const std::string& key, int fallback, Range range, Log& log) const {
    const json* v = impl_->Find(key);
    // Absence is silent, but a present null goes on and is refused with a log line.
    if (!v) return fallback;
    const std::optional<int> n = WholeNumber(*v);
    if (n && range.Contains(*n)) return *n;
    Refuse(log, key, *v, "an integer", range, fallback);
    return fallback;
}

float Config::GetFloat(const std::string& key, float fallback) const {
    const json* v = impl_->Find(key);
    const std::optional<double> d = v ? FloatNumber(*v) : std::nullopt;
    return d ? static_cast<float>(*d) : fallback;
}

float Config::GetFloat(const std::string& key, float fallback, Range range, Log& log) const {
    const json* v = impl_->Find(key);
    if (!v) return fallback;
    const std::optional<double> d = FloatNumber(*v);
    if (d && range.Contains(*d)) return static_cast<float>(*d);
    Refuse(log, key, *v, "a finite number", range, fallback);
    return fallback;
}

double Config::GetDouble(const std::string& key, double fallback) const {
    const json* v = impl_->Find(key);
    const std::optional<double> d = v ? FiniteNumber(*v) : std::nullopt;
    return d ? *d : fallback;
}

double Config::GetDouble(const std::string& key, double fallback, Range range, Log& log) const {
    const json* v = impl_->Find(key);
    if (!v) return fallback;
    const std::optional<double> d = FiniteNumber(*v);
    if (d && range.Contains(*d)) return *d;
    Refuse(log, key, *v, "a finite number", range, fallback);
    return fallback;
}

bool Config::GetBool(const std::string& key, bool fallback) const {
    const json* v = impl_->Find(key);
    // No conversion: the number 1 or the string "true" gives the fallback.
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

std::string Config::GetJson(const std::string& key) const {
    const json* v = impl_->Find(key);
    return v ? v->dump() : "";
}

void Config::Set(const std::string& key, const std::string& value) {
    json v = json::parse(value, nullptr, false);
    // Text that is not JSON stays a string, and so does text that parses to an object or list: 12
    // becomes a number, eu a string, [1] a three-character string.
    if (v.is_discarded() || v.is_object() || v.is_array()) v = value;
    json* node = &impl_->root;
    size_t start = 0;
    for (;;) {
        size_t dot = key.find('.', start);
        std::string part = key.substr(start, dot == std::string::npos ? std::string::npos
                                                                       : dot - start);
        // A member just created by [] is null, and an older scalar or list may stand in the way;
        // naming a member of a scalar would throw, so an object replaces it. Setting "net.port"
        // while net is 5 drops the 5.
        if (!node->is_object()) *node = json::object();
        if (dot == std::string::npos) {
            (*node)[part] = v;
            return;
        }
        node = &(*node)[part];
        start = dot + 1;
    }
}

}  // namespace sc

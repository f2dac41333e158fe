/*
 * Restores a store from its JSON dump, all or nothing. The whole dump is read and checked into a
 * map before the store is touched, so a bad entry leaves the store as it was. Only then are the
 * keys missing from the dump deleted and the differing ones set.
 */
#include "client/web/StoreRescue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

namespace strikecell {

namespace {

// One entry: {"type": "int" | "float" | "string", "value": ...}. Empty `why` when it reads.
sc::Prefs::Value Read(const nlohmann::json& e, std::string& why) {
    // On failure the returned 0 means nothing; callers must look at `why` first.
    if (!e.is_object() || !e.contains("type") || !e.contains("value") || !e["type"].is_string()) {
        why = "not {\"type\": ..., \"value\": ...}";
        return 0;
    }
    const std::string type = e["type"].get<std::string>();
    const nlohmann::json& v = e["value"];
    if (type == "int" && v.is_number_integer()) {
        // Unsigned numbers are compared as unsigned, since a huge one could turn negative as
        // int64_t and seem to fit. 3000000000 is above INT_MAX, 2147483647, and is refused.
        const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(INT_MAX)
                                                 : v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX;
        if (fits) return int(v.get<int64_t>());
        why = "an int beyond 32 bits";
        return 0;
    }
    // Whole numbers are accepted too, so a float written as 3 reads as 3.0.
    if (type == "float" && v.is_number()) {
        // The dump writes the shortest decimal of each float, which for the largest one lies
        // a little above it: what rounds to a finite float is one.
        constexpr double kMax = std::numeric_limits<float>::max();
        const double d = v.get<double>();
        // The margin is half a float step above the largest float. 3.4028235e38 lies just over
        // that float and is clamped to it, while 3.5e38 is refused.
        if (std::isfinite(d) && std::fabs(d) <= kMax * (1 + 0x1p-25)) return float(std::clamp(d, -kMax, kMax));
        why = "a float beyond float's range";
        return 0;
    }
    if (type == "string" && v.is_string()) return v.get<std::string>();
    // Unknown type names end here as well, as does an "int" with a fraction.
    why = "a value that is not of type '" + type + "'";
    return 0;
}

}  // namespace

bool ApplyStoreDump(sc::Prefs& prefs, const std::string& dump, sc::Log& log) {
    // With exceptions turned off, a syntax error yields a discarded value, tested next.
    const nlohmann::json doc = nlohmann::json::parse(dump, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        log.Error("store: the values kept as the page closed are not JSON of the store; the stored file's stay");
        return false;
    }
    std::map<std::string, sc::Prefs::Value> values;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        std::string why;
        sc::Prefs::Value v = Read(it.value(), why);
        if (!why.empty()) {
            log.Error("store: the values kept as the page closed hold '" + it.key() + "' as " + why +
                      "; none of them is taken, the stored file's values stay");
            return false;
        }
        values.emplace(it.key(), std::move(v));
    }
    // Keys are collected first so that nothing is deleted while prefs.values() is being walked. An
    // empty object is a valid dump and deletes every key.
    std::vector<std::string> gone;
    for (const auto& [key, v] : prefs.values())
        if (!values.count(key)) gone.push_back(key);
    for (const std::string& key : gone) prefs.DeleteKey(key);
    for (const auto& [key, v] : values) {
        auto have = prefs.values().find(key);
        // Equal values are not written again. The comparison includes the type, so an int 1 stored
        // where the dump has a float 1 is replaced.
        if (have != prefs.values().end() && have->second == v) continue;
        if (auto* i = std::get_if<int>(&v)) prefs.SetInt(key, *i);
        else if (auto* f = std::get_if<float>(&v)) prefs.SetFloat(key, *f);
        else prefs.SetString(key, std::get<std::string>(v));
    }
    log.Info("store: took back " + std::to_string(values.size()) + " values kept as the page closed");
    return true;
}

}  // namespace strikecell

#pragma once
// Read-only configuration from a JSON file: application ids, region endpoints, ad account,
// outside links. Keys are dotted paths ("net.regions.eu.port").
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Range.h"

namespace sc {

class DataReader;
class Log;

class Config {
public:
    Config();
    ~Config();
    Config(const Config&);
    Config& operator=(const Config&);

    /// Loads a file; on failure logs why, keeps what was there and returns false.
    bool LoadFile(const std::string& path, Log& log);
    /// Parses JSON text; on failure logs why, keeps what was there and returns false.
    bool LoadText(const std::string& text, Log& log);
    /// Overlays `text` (JSON) onto the current values, object by object.
    bool Merge(const std::string& text, Log& log);

    bool Has(const std::string& key) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    /// A whole number within int's reach, else `fallback`: 1.9, 1e12 and 4294967301 are
    /// refused, never truncated or wrapped; a whole number written as a float (1e6) is taken.
    int GetInt(const std::string& key, int fallback = 0) const;
    /// The same, also refusing values outside `range`. A refused value (an absent one is not
    /// refused) is one error line in `log` naming the key, the value and the range.
    int GetInt(const std::string& key, int fallback, Range range, Log& log) const;
    /// A finite number within float's reach, else `fallback`.
    float GetFloat(const std::string& key, float fallback = 0) const;
    float GetFloat(const std::string& key, float fallback, Range range, Log& log) const;
    /// A finite number, else `fallback`.
    double GetDouble(const std::string& key, double fallback = 0) const;
    double GetDouble(const std::string& key, double fallback, Range range, Log& log) const;
    bool GetBool(const std::string& key, bool fallback = false) const;
    /// The raw JSON text of a value (an object or array), "" when absent; "" as the key
    /// gives the whole document.
    std::string GetJson(const std::string& key) const;
    /// The keys of the object at `key`, in name order; none when it is absent or no object.
    std::vector<std::string> Keys(const std::string& key) const;
    /// A data reader on the value at `key` (an empty object when absent), whose log lines
    /// say "config: <key>.<field>".
    DataReader Read(const std::string& key, Log& log) const;
    /// Sets a scalar from text (a flag override): numbers and true/false keep their type.
    void Set(const std::string& key, const std::string& value);

private:
    bool Take(const DataReader& doc, Log& log, const std::string& otherwise);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sc

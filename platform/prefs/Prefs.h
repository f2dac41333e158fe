#pragma once
// The device's persistent key-value store (ints, floats, strings) on SQLite. Every write
// is committed before the call returns, so a value set before a crash or kill is there
// afterwards. A read of an absent key (or of a key stored with another type) gives the
// caller's default, the type's default unless given.
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace sc {

class Log;

struct PrefsOptions {
    int lockWaitMs = 10;
    int closeWaitMs = 500;
    double retrySeconds = 1.0;
    double pollSeconds = 1.0;
};

class Prefs {
public:
    /// Opens (creating) the store at `path`; ":memory:" or "" for a store that lasts as
    /// long as this object. A file that cannot be opened or is corrupt is moved aside to
    /// "<path>.corrupt-<n>" (kept, never deleted), an error is logged, and the store
    /// starts empty. A file locked by another program is left alone: the store runs in
    /// memory and says so.
    Prefs(const std::string& path, Log& log, PrefsOptions = {});
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    int GetInt(const std::string& key, int fallback = 0) const;
    float GetFloat(const std::string& key, float fallback = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();
    int AddInt(const std::string& key, int delta) { SetInt(key, GetInt(key) + delta); return GetInt(key); }
    void Flush() {}
    bool readOnly() const { return false; }
    size_t pending() const { return 0; }

    /// Every key with its type and value: {"key": {"type": "int", "value": 3}, ...}.
    std::string DumpJson() const;
    const std::string& path() const { return path_; }
    /// False when the store runs in memory because its file could not be used.
    bool persistent() const { return persistent_; }

    using Value = std::variant<int, float, std::string>;
    const std::map<std::string, Value>& values() const { return cache_; }

private:
    struct Db;
    void Write(const std::string& key, const Value& v);
    bool OpenFile(const std::string& path);

    Log& log_;
    std::string path_;
    bool persistent_ = false;
    int lastError_ = 0;  // SQLite code of the last failed open
    std::unique_ptr<Db> db_;
    std::map<std::string, Value> cache_;
};

}  // namespace sc

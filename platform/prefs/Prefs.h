#pragma once
// The device's persistent key-value store (ints, floats, strings) on SQLite. Reads come
// from memory; every write is committed before the call returns when the file can take it,
// so a value set before a crash or kill is there afterwards. When it cannot (another
// program holds the write lock, the file or its folder is read-only, the disk is full) the
// change is kept in memory, seen by every later read, and written by a later call once the
// file takes it again: a short bounded wait at most, never seconds on the game thread.
// A read of an absent key (or of a key stored with another type) gives the caller's
// default, the type's default unless given; so does a stored value outside its type (an
// int beyond 32 bits, a float beyond float's range), which is refused with a log line.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace sc {

class Log;

struct PrefsOptions {
    /// Longest wait for another writer's lock in a call made during play, in milliseconds.
    int lockWaitMs = 10;
    /// Longest wait when opening and on destruction, where a frame is not at stake.
    int closeWaitMs = 500;
    /// Pause before pending changes are tried again after the file refused them.
    double retrySeconds = 1.0;
    /// How often `Flush` looks for values that another game or program committed.
    double pollSeconds = 1.0;
};

class Prefs {
public:
    /// Opens (creating) the store at `path`; ":memory:" or "" for a store that lasts as
    /// long as this object. Never fails and never throws, whatever the file holds:
    /// - a healthy file that cannot be written is opened read-only and says so; its values
    ///   are read, and changes wait in memory until it can be written;
    /// - a damaged key index is rebuilt (or the rows are read without it when the file
    ///   cannot be written);
    /// - a file that is damaged beyond that (or a folder in its place) is moved aside to
    ///   "<path>.corrupt-<n>" (kept, never deleted) and the store starts empty; when it
    ///   cannot be moved it is left untouched and the store runs in memory;
    /// - a file locked by another program, or one that cannot be read at all, is left
    ///   alone: the store runs in memory and retries it later.
    /// A fuzzer may write any bytes to a file and open it here: nothing crashes.
    Prefs(const std::string& path, Log& log, PrefsOptions options = {});
    /// Makes a last attempt (waiting up to `closeWaitMs`) to write what is pending and logs
    /// an error naming every change that is lost.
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

    /// Adds `delta` to the int at `key` (absent, or of another type, counts as 0) as one
    /// read-modify-write of the file, so that another game on the same store, or another
    /// program, loses nothing it committed in between. Use it for rewards and purchases.
    /// Returns the new value. A sum outside int is refused with a log line and changes
    /// nothing. While the file cannot be written the delta waits, and is added to the
    /// file's value of that moment when it is written.
    int AddInt(const std::string& key, int delta);

    /// Call once per frame, after the frame's work. It does nothing (no disk access) unless
    /// changes are pending or `pollSeconds` have passed; then it writes what is pending
    /// (when `retrySeconds` have passed since the file last refused) and takes in values
    /// that others committed to the file.
    void Flush();

    /// Every key with its type and value: {"key": {"type": "int", "value": 3}, ...}.
    std::string DumpJson() const;
    const std::string& path() const { return path_; }
    /// True while writes reach the file: false when the store runs in memory, is
    /// read-only, or holds changes that the file has refused so far.
    bool persistent() const { return persistent_ && pending_.empty() && !pendingClear_; }
    /// True when the file's values were read but the file cannot be written now.
    bool readOnly() const { return readOnly_; }
    /// Number of keys whose changes wait to be written.
    size_t pending() const { return pending_.size() + (pendingClear_ ? 1 : 0); }
    /// Transactions this store has committed to its file so far. A client that keeps a copy
    /// of the file elsewhere (the web build's IndexedDB) copies it again when this changes.
    uint64_t commits() const { return commits_; }

    using Value = std::variant<int, float, std::string>;
    const std::map<std::string, Value>& values() const { return cache_; }

private:
    struct Db;
    // A change not yet in the file. `Add` keeps a delta so that it lands on whatever the
    // file holds when it is finally written.
    struct Change {
        enum Kind { Set, Erase, Add } kind = Set;
        Value value;
        int64_t delta = 0;
    };
    using Clock = std::chrono::steady_clock;
    enum class Fault { None, Busy, Unwritable, Unreadable, Damaged };

    static Fault Classify(int sqliteCode);
    void Open(int waitMs);
    Fault OpenFile(bool readWrite, bool immutable, int waitMs, std::map<std::string, Value>& loaded);
    Fault Check(const char* pragma, bool& ok);
    Fault CheckSchema(bool& present);
    Fault CheckAndLoad(std::map<std::string, Value>& loaded);
    bool Prepare();
    bool MendIndex();
    bool LoadRows(std::map<std::string, Value>& out);
    void MoveAside();
    void Queue(const std::string& key, Change change);
    void Write(int waitMs);
    bool WritePending(int waitMs);
    int ApplyChanges();
    int Upsert(const std::string& key, const Value& v);
    void ApplyPendingToCache();
    bool Reconnect(int waitMs);
    void Refused(Fault fault);

    Log& log_;
    std::string path_;
    PrefsOptions options_;
    bool fileBacked_ = false;  // false for ":memory:" and after the file was given up
    bool persistent_ = false;
    bool readOnly_ = false;
    bool warned_ = false;      // one log line per episode of refused writes
    std::string error_;        // SQLite's text for the last failure
    int64_t dataVersion_ = -1;
    Clock::time_point retryAt_{};
    Clock::time_point pollAt_{};
    std::unique_ptr<Db> db_;
    std::map<std::string, Value> cache_;
    std::map<std::string, Change> pending_;
    bool pendingClear_ = false;  // DeleteAll waits to be written, before pending_
    uint64_t commits_ = 0;
};

}  // namespace sc

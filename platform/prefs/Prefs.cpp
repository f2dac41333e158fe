/*
 * Keeps int, float and string settings in memory and mirrors them to a SQLite file. Reads come
 * from cache_; a change goes to cache_, then to pending_, and WritePending commits what is pending
 * in one transaction. While the file is busy or unwritable, changes stay queued and are retried by
 * later changes, by Flush and finally by the destructor. Flush also polls for commits by other
 * programs and reloads. At opening, a damaged file is renamed and a new one started; if that
 * fails, the store runs in memory alone.
 */
#include "platform/prefs/Prefs.h"

#include <sqlite3.h>

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace sc {

namespace fs = std::filesystem;

namespace {
// Values of the type column. They are stored in the file, so renumbering them would make existing
// rows unreadable or misread.
constexpr int kInt = 0, kFloat = 1, kString = 2;
// Kept as SQLite stores it, so that a file's table can be compared with ours.
constexpr const char* kTable = "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";

// Shortest text that reads back as the same float, so 0.3f dumps as 0.3.
double ShortestDouble(float f) {
    char buf[32];
    // Nine significant digits are enough to bring back every finite float, so the loop ends with
    // an exact text. 0.3f matches at 6 digits; 16777216 needs 8, since 7 digits give 16777220.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f) break;
    }
    return std::strtod(buf, nullptr);
}

// Turns a path into a SQLite URI that opens the file as immutable. Bytes outside the plain set
// become %XX, so a '?' (%3F) in a folder name does not start the parameters and a '%' (%25) is not
// read as an escape.
std::string UriPath(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file:";
    // Unsigned, because isalnum must not get a negative value and c >> 4 has to stay within 0 to
    // 15 for bytes above 127.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out + "?immutable=1";
}

std::string Text(sqlite3_stmt* st, int column) {
    const unsigned char* t = sqlite3_column_text(st, column);
    // The size comes from SQLite instead of a search for a zero byte, so a string with embedded
    // zeros is kept whole. An SQL NULL gives an empty string.
    return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(st, column))) : std::string();
}

// A path that something (even a dangling link) occupies; not-found is no error.
bool Taken(const std::string& path, std::error_code& ec) {
    const fs::file_status st = fs::symlink_status(path, ec);
    if (st.type() == fs::file_type::not_found) ec.clear();
    return !ec && fs::exists(st);
}

// Quotes and separates the names for a log line, in key order: a and b give 'a', 'b'. The mapped
// numbers are not used.
std::string Join(const std::map<std::string, int>& names) {
    std::string out;
    for (const auto& [name, unused] : names) out += (out.empty() ? "'" : ", '") + name + "'";
    return out;
}
}  // namespace

// One connection with the statements prepared on it. The statements are finalized before the
// close, because sqlite3_close refuses a connection that still has some; finalizing a null one is
// harmless, so a half-opened Db can be destroyed too.
struct Prefs::Db {
    sqlite3* db = nullptr;
    bool writable = false;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* version = nullptr;
    ~Db() {
        for (sqlite3_stmt* st : {upsert, remove, select, version}) sqlite3_finalize(st);
        if (db) sqlite3_close(db);
    }
    int Exec(const char* sql) const { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    // SQLite leaves the handle null when it had no memory for it, and then there is no connection
    // to ask for a message.
    std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
    /// Changes whenever another connection commits; -1 when it cannot be read.
    int64_t DataVersion() const {
        sqlite3_reset(version);
        int64_t v = sqlite3_step(version) == SQLITE_ROW ? sqlite3_column_int64(version, 0) : -1;
        sqlite3_reset(version);
        return v;
    }
};

Prefs::Prefs(const std::string& path, Log& log, PrefsOptions options)
    : log_(log), path_(path), options_(options) {
    if (path.empty() || path == ":memory:") {
        // fileBacked_ is not set on this path, so setters change cache_ and queue nothing.
        path_ = ":memory:";
        return;
    }
    fileBacked_ = true;
    Open(options_.closeWaitMs);
}

Prefs::~Prefs() {
    if (!fileBacked_ || (pending_.empty() && !pendingClear_)) return;
    retryAt_ = {};
    // Calls WritePending directly, not Write, so that a retry delay still running cannot skip this
    // last attempt.
    if (WritePending(options_.closeWaitMs)) return;
    std::map<std::string, int> names;
    for (const auto& [key, change] : pending_) names[key] = 0;
    if (pendingClear_) names["(every key deleted)"] = 0;
    log_.Error("prefs: " + std::to_string(names.size()) + " changes could not be written to '" + path_ + "' (" +
               error_ + ") and are lost: " + Join(names));
}

Prefs::Fault Prefs::Classify(int rc) {
    // Extended codes are switched on in OpenFile and carry the primary code in their low byte:
    // SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Fault::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT: return Fault::Damaged;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_PERM:
    case SQLITE_AUTH: return Fault::Unwritable;
    default: return Fault::Unreadable;
    }
}

// Tries the file read-write, then read-only, and lets the fault decide what follows: Busy leaves
// the file alone and waits, Damaged moves it aside, and the rest fall through to the read-only
// attempt. Called from the constructor, before there are changes of ours to keep.
void Prefs::Open(int waitMs) {
    std::error_code ec;
    const fs::file_status st = fs::status(path_, ec);
    if (!ec && fs::exists(st) && !fs::is_regular_file(st)) {
        error_ = "not a file";
        MoveAside();
        return;
    }
    std::map<std::string, Value> loaded;
    const Fault rw = OpenFile(true, false, waitMs, loaded);
    if (rw == Fault::None) {
        persistent_ = true;
        cache_ = std::move(loaded);
        return;
    }
    // db_ is null after the failed open, so the next change goes through Reconnect. Refused is not
    // called, so no retry delay is started here.
    if (rw == Fault::Busy) {
        log_.Error("prefs: store '" + path_ + "' is in use by another program (" + error_ +
                   "); running with an in-memory store until it lets go: changes are kept and written then");
        warned_ = true;
        return;
    }
    if (rw == Fault::Damaged) {
        MoveAside();
        return;
    }
    // Healthy but not writable (read-only file or folder, full disk): read what it holds.
    const std::string why = error_;
    // Without a "-wal" that holds commits the file holds every commit and is read as
    // immutable: a read-only connection would make the side files with the file's own
    // (read-only) mode, and they would keep the store unwritable after the file itself is
    // made writable again; on a full disk it could not make them at all.
    const bool wal = Taken(path_ + "-wal", ec) && fs::file_size(path_ + "-wal", ec) > 0 && !ec;
    // A "-wal" with commits in it needs an ordinary read-only connection, since an immutable open
    // ignores that file and would return older values.
    const Fault ro = OpenFile(false, !wal, waitMs, loaded);
    if (ro == Fault::None) {
        // db_ stays open but is not writable: Flush can poll it, while WritePending goes through
        // Reconnect before it writes.
        readOnly_ = true;
        cache_ = std::move(loaded);
        log_.Warning("prefs: store '" + path_ + "' cannot be written (" + why + "); opened read-only with its " +
                     std::to_string(cache_.size()) +
                     " values: this session's changes are kept in memory and written when it can be");
        warned_ = true;
        return;
    }
    if (ro == Fault::Damaged) {
        MoveAside();
        return;
    }
    std::error_code missing;
    const bool exists = fs::exists(path_, missing);
    // The reason logged is that of the read-write attempt, saved before the read-only one replaced
    // error_.
    log_.Error("prefs: store '" + path_ + "' " + (exists ? "cannot be read" : "cannot be created") + " (" + why +
               "); left where it is, running with an in-memory store; changes are written if it becomes usable");
    warned_ = true;
}

// On success db_ holds the new connection and loaded the file's rows; on failure db_ is null and
// error_ says why. The previous connection is dropped first, so a caller that may need it again
// has to move it out of db_ beforehand, as Reconnect does.
Prefs::Fault Prefs::OpenFile(bool readWrite, bool immutable, int waitMs, std::map<std::string, Value>& loaded) {
    db_.reset();
    error_.clear();
    auto db = std::make_unique<Db>();
    if (readWrite) {
        std::error_code ec;
        const fs::path parent = fs::path(path_).parent_path();
        // The result is not looked at: if the folder is still missing, the open below fails and
        // reports it.
        if (!parent.empty()) fs::create_directories(parent, ec);
    }
    const int flags = (readWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
                      (immutable ? SQLITE_OPEN_URI : 0);
    // Reads the message while the local connection is still alive. It must not be called once db
    // has been moved into db_.
    auto failed = [&](int rc) {
        error_ = db->Error();
        return Classify(rc);
    };
    if (int rc = sqlite3_open_v2(immutable ? UriPath(path_).c_str() : path_.c_str(), &db->db, flags, nullptr);
        rc != SQLITE_OK)
        return failed(rc);
    sqlite3_extended_result_codes(db->db, 1);
    // The file may hold anything: no schema may make our statements run code of its own.
    sqlite3_db_config(db->db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db->db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(db->db, waitMs);
    // SQLite may quietly open a write-protected file read-only although read-write was asked for.
    // Finding that out here gives Open its Unwritable fault before a statement fails.
    if (readWrite && sqlite3_db_readonly(db->db, "main") == 1) {
        error_ = "the file is read-only";
        return Fault::Unwritable;
    }
    if (readWrite) {
        // WAL with NORMAL sync: each write is committed before the call returns and survives a
        // crash or kill of the process; readers never wait for a writer.
        const std::string setup = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; ") +
                                  "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
                                  "type INTEGER NOT NULL, value);";
        // This is the first statement to read the file, so content that is not a database shows up
        // here. An existing 'prefs' of another form is left as it is by IF NOT EXISTS and is
        // refused by CheckSchema.
        if (int rc = db->Exec(setup.c_str()); rc != SQLITE_OK) return failed(rc);
    }
    db->writable = readWrite;
    if (sqlite3_prepare_v2(db->db, "PRAGMA data_version", -1, &db->version, nullptr) != SQLITE_OK)
        return failed(sqlite3_errcode(db->db));
    // Handed over before the checks because CheckAndLoad and its helpers work on db_.
    db_ = std::move(db);
    const Fault f = CheckAndLoad(loaded);
    if (f != Fault::None) {
        db_.reset();
        return f;
    }
    return Fault::None;
}

Prefs::Fault Prefs::Check(const char* pragma, bool& ok) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_->db, pragma, -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    ok = rc == SQLITE_ROW && Text(st, 0) == "ok";
    if (rc == SQLITE_ROW && !ok) {
        error_ = Text(st, 0);  // one log line, though the check's text spans several
        for (char& c : error_)
            if (c == '\n') c = ' ';
    }
    if (rc != SQLITE_ROW) error_ = db_->Error();
    sqlite3_finalize(st);
    return rc == SQLITE_ROW ? Fault::None : Classify(rc);
}

// Accepts a schema with no triggers and with 'prefs' either absent or created by exactly the text
// of kTable. A mismatch counts as Damaged, which makes Open move the file aside.
Prefs::Fault Prefs::CheckSchema(bool& present) {
    present = false;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_->db, "SELECT type, sql FROM sqlite_master WHERE name = 'prefs' OR type = 'trigger'",
                                -1, &st, nullptr);
    std::string wrong;
    // A good prepare is turned into SQLITE_ROW to enter the loop; a failed one keeps its error
    // code and skips it. Afterwards SQLITE_DONE means that the whole list was seen.
    if (rc == SQLITE_OK) rc = SQLITE_ROW;
    while (rc == SQLITE_ROW && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (Text(st, 0) == "trigger") {
            wrong = "it holds triggers, which the store never makes";
            continue;
        }
        present = true;
        if (Text(st, 0) != "table" || Text(st, 1) != kTable) wrong = "its 'prefs' is not the store's table";
    }
    if (rc != SQLITE_DONE) error_ = db_->Error();
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return Classify(rc);
    if (wrong.empty()) return Fault::None;
    error_ = wrong;
    return Fault::Damaged;
}

// Runs in a fixed order: schema, integrity, rows, and last the statements used for writing. Damage
// confined to the index is repaired or worked around; damage to the table itself is reported as
// Damaged.
Prefs::Fault Prefs::CheckAndLoad(std::map<std::string, Value>& loaded) {
    // Before anything writes: a trigger would run with every write.
    bool present = false;
    if (Fault f = CheckSchema(present); f != Fault::None) return f;
    // The whole check, not the quick one: an index that disagrees with its table passes the
    // quick check and then sends every write to the wrong row. The store is small.
    bool ok = false;
    if (Fault f = Check("PRAGMA integrity_check", ok); f != Fault::None) return f;
    if (!ok) {
        // Kept because the next Check may overwrite error_, and the first check's text is the one
        // worth logging.
        const std::string damage = error_;
        bool tablesOk = false;
        if (Fault f = Check("PRAGMA quick_check", tablesOk); f != Fault::None) return f;
        if (!tablesOk) {
            error_ = damage;
            return Fault::Damaged;
        }
        if (db_->writable) {
            if (!MendIndex()) return Fault::Damaged;
            log_.Warning("prefs: store '" + path_ + "' had a damaged key index (" + damage + "); rebuilt it");
        } else {
            log_.Warning("prefs: store '" + path_ + "' has a damaged key index (" + damage +
                         "); its rows are read without it, and it is rebuilt when the file can be written");
        }
    }

    // Read before the rows. If another program commits during the load, the later comparison sees
    // a different number and reloads; read afterwards, that commit could be missed.
    const int64_t version = db_->DataVersion();
    loaded.clear();
    if (present && !LoadRows(loaded)) return Classify(sqlite3_errcode(db_->db));
    // OpenFile has just run CREATE TABLE on a writable connection, so absence is a fault there.
    // Through a read-only connection it simply means an empty store.
    if (!present && db_->writable) {
        error_ = "the table could not be made";
        return Fault::Damaged;
    }
    if (db_->writable && !Prepare()) return Classify(sqlite3_errcode(db_->db));
    dataVersion_ = version;
    return Fault::None;
}

// Prepares the three statements ApplyChanges and Upsert reuse. If one fails, those already made
// belong to db_ and are freed when OpenFile resets it.
bool Prefs::Prepare() {
    Db& d = *db_;
    if (sqlite3_prepare_v2(d.db,
                           "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                           -1, &d.upsert, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(d.db, "DELETE FROM prefs WHERE key = ?1", -1, &d.remove, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(d.db, "SELECT type, value FROM prefs WHERE key = ?1", -1, &d.select, nullptr) == SQLITE_OK)
        return true;
    error_ = d.Error();
    return false;
}

// Replaces the table's content with one row per key, in a single transaction. If 'volume' is
// present at rowids 3 and 9, the row at 9 survives. Rows with a null key or type are left out, as
// the NOT NULL columns would refuse them and fail the whole repair.
bool Prefs::MendIndex() {
    // Rebuilt from the table alone; where the broken index let a key in twice, the later row
    // (the higher rowid) is the newer write. The table is emptied in one step, so no row's
    // index entry has to be found first.
    const char* mend =
        "BEGIN IMMEDIATE;"
        "CREATE TEMP TABLE mend AS SELECT key, type, value FROM prefs NOT INDEXED "
        "  WHERE rowid IN (SELECT max(rowid) FROM prefs NOT INDEXED GROUP BY key) "
        "  AND key IS NOT NULL AND type IS NOT NULL;"
        "DELETE FROM prefs;"
        "INSERT INTO prefs(key, type, value) SELECT key, type, value FROM temp.mend;"
        "DROP TABLE temp.mend;"
        "COMMIT;";
    if (db_->Exec(mend) != SQLITE_OK) {
        // The message is copied before ROLLBACK, which would replace it. The rollback puts the
        // table back as it was.
        error_ = "the key index could not be rebuilt: " + db_->Error();
        db_->Exec("ROLLBACK");
        return false;
    }
    bool ok = false;
    if (Check("PRAGMA integrity_check", ok) != Fault::None || !ok) {
        error_ = "the key index is still damaged after a rebuild: " + error_;
        return false;
    }
    return true;
}

// Reads the table into out and skips rows it cannot use, so one bad row does not cost the others.
// On an SQLite error it returns false with out perhaps partly filled, which is why callers load
// into a separate map.
bool Prefs::LoadRows(std::map<std::string, Value>& out) {
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db_->db, "SELECT key, type, value FROM prefs NOT INDEXED", -1, &all, nullptr) != SQLITE_OK) {
        error_ = db_->Error();
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        if (sqlite3_column_type(all, 0) != SQLITE_TEXT) {
            log_.Warning("prefs: a row without a text key was found in '" + path_ + "'; ignored");
            continue;
        }
        const std::string key = Text(all, 0);
        const int64_t type = sqlite3_column_int64(all, 1);
        // The value column has no declared type, so SQLite keeps the storage class that was
        // written and it can be checked against the type column.
        const int vtype = sqlite3_column_type(all, 2);
        std::string refused;
        if (type == kInt && vtype == SQLITE_INTEGER) {
            const int64_t v = sqlite3_column_int64(all, 2);
            // A stored 3000000000 is a valid SQLite integer but would not survive the cast to int.
            if (v >= INT_MIN && v <= INT_MAX)
                out[key] = static_cast<int>(v);
            else
                refused = std::to_string(v) + ", outside an int";
        } else if (type == kFloat && (vtype == SQLITE_FLOAT || vtype == SQLITE_INTEGER)) {
            const double v = sqlite3_column_double(all, 2);
            // 1e39 is finite as a double yet beyond the largest float, about 3.4e38, so testing
            // for infinity alone would not do.
            if (std::isfinite(v) && std::fabs(v) <= double(FLT_MAX))
                out[key] = static_cast<float>(v);
            else
                refused = Text(all, 2) + ", outside a float";
        } else if (type == kString && vtype == SQLITE_TEXT) {
            out[key] = Text(all, 2);
        } else {
            refused = "an unreadable value";
        }
        if (!refused.empty()) {
            // Where a damaged index let the key in twice, an earlier row may already have put a
            // value in the map; it goes too, as the log line promises the default.
            out.erase(key);
            log_.Warning("prefs: key '" + key + "' holds " + refused + "; ignored, reads give the default");
        }
    }
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) error_ = db_->Error();
    return rc == SQLITE_DONE;
}

void Prefs::MoveAside() {
    // Keep the unusable file for inspection under a new name, never delete it; every step is
    // checked, so the log says where the file is.
    const std::string why = error_;
    db_.reset();
    cache_.clear();
    auto giveUp = [&](const std::string& what) {
        // Clearing fileBacked_ stops queueing, polling and the destructor's last write, so changes
        // do not pile up for a file that will not be tried again.
        fileBacked_ = false;
        log_.Error("prefs: store '" + path_ + "' is unusable (" + why + ") " + what +
                   "; running with an in-memory store, settings will not be kept");
    };
    std::error_code ec;
    std::string aside;
    // Takes the first free number: with .corrupt-1 and .corrupt-2 present, the file becomes
    // .corrupt-3. The search matters because a rename can replace an existing file.
    for (int n = 1;; ++n) {
        aside = path_ + ".corrupt-" + std::to_string(n);
        const bool taken = Taken(aside, ec);
        if (ec) return giveUp("and could not be moved aside (" + ec.message() + "); it is left untouched");
        if (!taken) break;
        if (n == 1000) return giveUp("and could not be moved aside (no free name); it is left untouched");
    }
    fs::rename(path_, aside, ec);
    if (ec) return giveUp("and could not be moved aside (" + ec.message() + "); it is left untouched");
    // The side files belong to the old database. Left behind, its "-wal" would sit beside the new
    // file of the same name; moved under the matching name, it stays with the commits it
    // completes.
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string side = path_ + suffix;
        const bool there = Taken(side, ec);
        if (!ec && there) fs::rename(side, aside + suffix, ec);
        if (ec)
            return giveUp("; moved aside to '" + aside + "' but its '" + suffix + "' could not follow (" +
                          ec.message() + ")");
    }
    log_.Error("prefs: store '" + path_ + "' is unusable (" + why + "); moved aside to '" + aside +
               "', starting with an empty store");
    std::map<std::string, Value> none;
    if (OpenFile(true, false, options_.closeWaitMs, none) == Fault::None) {
        persistent_ = true;
        return;
    }
    fileBacked_ = false;
    log_.Error("prefs: cannot create a new store at '" + path_ + "' (" + error_ +
               "); running with an in-memory store, settings will not be kept");
}

// Answers from cache_ without touching the file. Types are not converted: a key holding the float
// 2.0 gives the fallback here, and the other getters work alike.
int Prefs::GetInt(const std::string& key, int fallback) const {
    auto it = cache_.find(key);
    if (it == cache_.end()) return fallback;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
}

float Prefs::GetFloat(const std::string& key, float fallback) const {
    auto it = cache_.find(key);
    if (it == cache_.end()) return fallback;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

std::string Prefs::GetString(const std::string& key, const std::string& fallback) const {
    auto it = cache_.find(key);
    if (it == cache_.end()) return fallback;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : fallback;
}

// True for a value of whatever type, so a getter of another type can still return its fallback.
bool Prefs::HasKey(const std::string& key) const { return cache_.count(key) != 0; }

// The cache is changed first, so a read sees the new value even while the file refuses the write.
void Prefs::SetInt(const std::string& key, int value) {
    cache_[key] = value;
    Queue(key, {Change::Set, value, 0});
}

void Prefs::SetFloat(const std::string& key, float value) {
    // SQLite stores a NaN as NULL and LoadRows refuses an infinity, so neither would read back.
    // The previous value stays.
    if (!std::isfinite(value)) {
        log_.Warning("prefs: refusing a non-finite float for '" + key + "'");
        return;
    }
    cache_[key] = value;
    Queue(key, {Change::Set, value, 0});
}

void Prefs::SetString(const std::string& key, const std::string& value) {
    cache_[key] = value;
    Queue(key, {Change::Set, value, 0});
}

void Prefs::DeleteKey(const std::string& key) {
    cache_.erase(key);
    // Queued even when the cache has no such key, since another program may have written it since
    // the last reload.
    Queue(key, {Change::Erase, 0, 0});
}

void Prefs::DeleteAll() {
    cache_.clear();
    if (!fileBacked_) return;
    // Earlier changes are made pointless by the clear. Those queued after it stay in pending_ and
    // are applied on top, because ApplyChanges deletes first.
    pending_.clear();
    pendingClear_ = true;
    Write(options_.lockWaitMs);
}

// Adds to a counter that other programs may be changing too. The increment is queued as a delta,
// not as a result: if we cached 5 and the file has since become 8, adding 2 commits 10, not 7.
int Prefs::AddInt(const std::string& key, int delta) {
    // Summed in 64 bits so that 2147483647 + 1 can be seen to be out of range instead of
    // overflowing.
    const int64_t sum = int64_t(GetInt(key)) + delta;
    if (sum < INT_MIN || sum > INT_MAX) {
        log_.Warning("prefs: refusing to add " + std::to_string(delta) + " to '" + key + "' (" +
                     std::to_string(GetInt(key)) + "): the sum is outside an int");
        return GetInt(key);
    }
    cache_[key] = int(sum);
    if (!fileBacked_) return int(sum);
    auto it = pending_.find(key);
    if (it == pending_.end() || it->second.kind == Change::Add) {
        Change& c = pending_[key];
        c.kind = Change::Add;
        // Increments waiting for the file merge into one entry: +2 and then +3 become +5.
        c.delta += delta;
    } else {
        // After a pending set or delete the sum is known: it is what the cache holds.
        it->second = {Change::Set, int(sum), 0};
    }
    Write(options_.lockWaitMs);
    // Read again because the write may have based the sum on a newer value in the file.
    return GetInt(key);
}

void Prefs::Queue(const std::string& key, Change change) {
    if (!fileBacked_) return;
    // One entry per key, so a newer set or delete replaces what was waiting for it.
    pending_[key] = std::move(change);
    Write(options_.lockWaitMs);
}

void Prefs::Write(int waitMs) {
    // Within a spell of refusals, calls queue without touching the file until the retry time.
    if (warned_ && Clock::now() < retryAt_) return;
    WritePending(waitMs);
}

// Commits the clear and the queued changes together or not at all. Returns true when nothing is
// left to write; on failure the queue is kept and Refused starts the retry delay.
bool Prefs::WritePending(int waitMs) {
    if (pending_.empty() && !pendingClear_) return true;
    if ((!db_ || !db_->writable) && !Reconnect(waitMs)) return false;
    Db& d = *db_;
    // Set on each call because the wait differs: callers pass a short or a closing limit, and the
    // connection may have been opened with another.
    sqlite3_busy_timeout(d.db, waitMs);
    // Takes the write lock at the start, so no other writer can commit between reading a counter
    // in ApplyChanges and storing its sum.
    int rc = d.Exec("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
        rc = ApplyChanges();
        if (rc == SQLITE_OK) rc = d.Exec("COMMIT");
        if (rc != SQLITE_OK) {
            error_ = d.Error();
            // Some errors make SQLite roll back by itself. Autocommit is off only while a
            // transaction is still open, and only then is there one to undo.
            if (!sqlite3_get_autocommit(d.db)) d.Exec("ROLLBACK");
        }
    } else {
        error_ = d.Error();
    }
    if (rc != SQLITE_OK) {
        Refused(Classify(rc));
        return false;
    }
    pending_.clear();
    pendingClear_ = false;
    readOnly_ = false;
    ++commits_;
    if (warned_) log_.Info("prefs: the changes that waited are now written to '" + path_ + "'");
    warned_ = false;
    return true;
}

// Works inside the transaction WritePending opened and returns SQLITE_OK or the code that makes it
// roll back.
int Prefs::ApplyChanges() {
    Db& d = *db_;
    // Take in what others committed since the last look, so that reads agree with the file.
    if (const int64_t v = d.DataVersion(); v != dataVersion_) {
        std::map<std::string, Value> fresh;
        if (!LoadRows(fresh)) return sqlite3_errcode(d.db);
        cache_ = std::move(fresh);
        dataVersion_ = v;
        ApplyPendingToCache();
    }
    if (pendingClear_)
        if (int rc = d.Exec("DELETE FROM prefs"); rc != SQLITE_OK) return rc;
    // Advanced by hand because a refused increment is erased from the map during the walk.
    for (auto it = pending_.begin(); it != pending_.end();) {
        const std::string& key = it->first;
        Change& c = it->second;
        if (c.kind == Change::Erase) {
            sqlite3_reset(d.remove);
            sqlite3_bind_text(d.remove, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
            const int rc = sqlite3_step(d.remove);
            sqlite3_reset(d.remove);
            // Deleting a key the file does not hold also ends in SQLITE_DONE, so it is no error.
            if (rc != SQLITE_DONE) return rc;
            ++it;
            continue;
        }
        if (c.kind == Change::Add) {
            // Stays 0 when the row is missing, was just cleared, or holds another type, which
            // matches what GetInt returns by default.
            int64_t base = 0;
            sqlite3_reset(d.select);
            sqlite3_bind_text(d.select, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
            int rc = sqlite3_step(d.select);
            if (rc == SQLITE_ROW && sqlite3_column_int64(d.select, 0) == kInt &&
                sqlite3_column_type(d.select, 1) == SQLITE_INTEGER)
                base = sqlite3_column_int64(d.select, 1);
            sqlite3_reset(d.select);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
            if (base < INT_MIN || base > INT_MAX) base = 0;  // refused on read, so it reads as 0
            const int64_t sum = base + c.delta;
            // AddInt tested the sum against the cache; the file may hold more. With 2147483647
            // there and a delta of 1, the change is dropped and the cache takes the file's number.
            if (sum < INT_MIN || sum > INT_MAX) {
                log_.Warning("prefs: refusing to add " + std::to_string(c.delta) + " to '" + key + "' (" +
                             std::to_string(base) + " in the file): the sum is outside an int");
                cache_[key] = int(base);
                it = pending_.erase(it);
                continue;
            }
            cache_[key] = int(sum);
            c = {Change::Set, int(sum), 0};
        }
        if (int rc = Upsert(key, c.value); rc != SQLITE_DONE) return rc;
        ++it;
    }
    return SQLITE_OK;
}

// Returns the result of the step itself, so success is SQLITE_DONE and not SQLITE_OK. The type
// number and storage class written here are the pairs LoadRows accepts.
int Prefs::Upsert(const std::string& key, const Value& v) {
    sqlite3_stmt* st = db_->upsert;
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    if (auto* i = std::get_if<int>(&v)) {
        sqlite3_bind_int(st, 2, kInt);
        sqlite3_bind_int64(st, 3, *i);
    } else if (auto* f = std::get_if<float>(&v)) {
        sqlite3_bind_int(st, 2, kFloat);
        // Widening to double is exact, so the cast back in LoadRows yields the same float.
        sqlite3_bind_double(st, 3, static_cast<double>(*f));
    } else {
        const auto& s = std::get<std::string>(v);
        sqlite3_bind_int(st, 2, kString);
        sqlite3_bind_text(st, 3, s.data(), int(s.size()), SQLITE_TRANSIENT);
    }
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc;
}

// Lays the waiting changes over a cache just loaded from the file, in the order ApplyChanges uses.
// It must follow a fresh load: with 8 in the file and +2 waiting the cache becomes 10, and a
// second pass over the same cache would make it 12.
void Prefs::ApplyPendingToCache() {
    if (pendingClear_) cache_.clear();
    for (const auto& [key, c] : pending_) {
        if (c.kind == Change::Set) {
            cache_[key] = c.value;
        } else if (c.kind == Change::Erase) {
            cache_.erase(key);
        } else {
            const int64_t sum = int64_t(GetInt(key)) + c.delta;
            // An increment that no longer fits is left out of the cache; ApplyChanges decides
            // about it and logs it at the next write.
            if (sum >= INT_MIN && sum <= INT_MAX) cache_[key] = int(sum);
        }
    }
}

// Opens the file afresh for writing and, if that works, rebuilds the cache from it plus the
// waiting changes. Whatever the fault, those changes stay queued.
bool Prefs::Reconnect(int waitMs) {
    const bool wasReadOnly = readOnly_;
    std::unique_ptr<Db> old = std::move(db_);
    std::map<std::string, Value> loaded;
    const Fault f = OpenFile(true, false, waitMs, loaded);
    if (f != Fault::None) {
        db_ = std::move(old);  // keep reading what we could read
        // Comes after db_ is restored, because Refused looks at db_ to decide whether the store is
        // now read-only.
        Refused(f);
        return false;
    }
    cache_ = std::move(loaded);
    ApplyPendingToCache();
    readOnly_ = false;
    persistent_ = true;
    log_.Info("prefs: store '" + path_ + "' " + (wasReadOnly ? "can be written again" : "is usable now"));
    return true;
}

// Starts the delay that Write observes and logs once per spell of failures; warned_ stays set
// until WritePending succeeds.
void Prefs::Refused(Fault fault) {
    retryAt_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(options_.retrySeconds));
    if (fault != Fault::Busy && db_) readOnly_ = true;
    if (warned_) return;
    warned_ = true;
    const std::string n = std::to_string(pending()) + (pending() == 1 ? " change is" : " changes are");
    if (fault == Fault::Busy)
        log_.Warning("prefs: store '" + path_ + "' is being written by another program; " + n +
                     " kept in memory and written when it lets go");
    else
        log_.Warning("prefs: cannot write store '" + path_ + "' (" + error_ + "); " + n +
                     " kept in memory and written when it can be");
}

// Does two jobs when called: retries waiting changes, subject to the retry delay, then looks for
// commits by other programs, at most once per pollSeconds.
void Prefs::Flush() {
    if (!fileBacked_) return;
    if (!pending_.empty() || pendingClear_) Write(options_.lockWaitMs);
    if (!db_ || Clock::now() < pollAt_) return;
    pollAt_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(options_.pollSeconds));
    const int64_t v = db_->DataVersion();
    // After a failed read of the version or of the rows, dataVersion_ is unchanged, so the next
    // poll tries again.
    if (v < 0 || v == dataVersion_) return;
    std::map<std::string, Value> fresh;
    if (!LoadRows(fresh)) return;
    cache_ = std::move(fresh);
    dataVersion_ = v;
    ApplyPendingToCache();
}

// Writes the cache as JSON in key order, including changes not yet in the file. The type is stated
// beside the value so that a reader need not infer it from how the number is written.
std::string Prefs::DumpJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [key, v] : cache_) {
        nlohmann::ordered_json e;
        if (auto* i = std::get_if<int>(&v)) {
            e["type"] = "int";
            e["value"] = *i;
        } else if (auto* f = std::get_if<float>(&v)) {
            e["type"] = "float";
            e["value"] = ShortestDouble(*f);
        } else {
            e["type"] = "string";
            e["value"] = std::get<std::string>(v);
        }
        out[key] = std::move(e);
    }
    // Invalid UTF-8 in a stored string is replaced, never a failure.
    return out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace sc

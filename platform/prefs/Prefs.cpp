#include "platform/prefs/Prefs.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace sc {

namespace fs = std::filesystem;

namespace {
constexpr int kInt = 0, kFloat = 1, kString = 2;

// Shortest text that reads back as the same float, so 0.3f dumps as 0.3.
double ShortestDouble(float f) {
    char buf[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f) break;
    }
    return std::strtod(buf, nullptr);
}
}  // namespace

struct Prefs::Db {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    ~Db() {
        sqlite3_finalize(upsert);
        sqlite3_finalize(remove);
        if (db) sqlite3_close(db);
    }
};

Prefs::Prefs(const std::string& path, Log& log, PrefsOptions) : log_(log), path_(path) {
    if (path.empty() || path == ":memory:") {
        path_ = ":memory:";
        if (!OpenFile(":memory:")) log_.Error("prefs: cannot open an in-memory store");
        return;
    }
    if (OpenFile(path)) {
        persistent_ = true;
        return;
    }
    const int primary = lastError_ & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        // In use by another program: the file is fine and must stay where it is.
        log_.Error("prefs: store '" + path + "' is in use by another program; running with an in-memory store, "
                   "settings will not be kept");
        OpenFile(":memory:");
        return;
    }
    // Keep the unreadable file for inspection under a new name, never delete it.
    std::error_code ec;
    if (fs::exists(path, ec)) {
        std::string aside;
        for (int n = 1;; ++n) {
            aside = path + ".corrupt-" + std::to_string(n);
            if (!fs::exists(aside, ec)) break;
        }
        fs::rename(path, aside, ec);
        for (const char* suffix : {"-wal", "-shm"})
            if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, aside + suffix, ec);
        if (ec)
            log_.Error("prefs: store '" + path + "' is unusable and could not be moved aside (" +
                       ec.message() + ")");
        else
            log_.Error("prefs: store '" + path + "' is unusable; moved aside to '" + aside +
                       "', starting with an empty store");
    } else {
        log_.Error("prefs: cannot create store '" + path + "'");
    }
    cache_.clear();
    if (!ec && OpenFile(path)) {
        persistent_ = true;
        return;
    }
    log_.Error("prefs: running with an in-memory store; settings will not be kept");
    OpenFile(":memory:");
}

Prefs::~Prefs() = default;

bool Prefs::OpenFile(const std::string& path) {
    lastError_ = SQLITE_OK;
    db_.reset();
    auto db = std::make_unique<Db>();
    if (path != ":memory:") {
        std::error_code ec;
        fs::path parent = fs::path(path).parent_path();
        if (!parent.empty()) fs::create_directories(parent, ec);
    }
    auto failed = [&](int rc) {
        lastError_ = rc;
        return false;
    };
    if (int rc = sqlite3_open_v2(path.c_str(), &db->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        rc != SQLITE_OK)
        return failed(rc);
    sqlite3_busy_timeout(db->db, 2000);
    // WAL with NORMAL sync: each write is committed before the call returns and survives a
    // crash or kill of the process.
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);";
    if (int rc = sqlite3_exec(db->db, setup, nullptr, nullptr, nullptr); rc != SQLITE_OK) return failed(rc);

    sqlite3_stmt* check = nullptr;
    if (int rc = sqlite3_prepare_v2(db->db, "PRAGMA quick_check", -1, &check, nullptr); rc != SQLITE_OK)
        return failed(rc);
    const int stepped = sqlite3_step(check);
    bool ok = stepped == SQLITE_ROW &&
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    if (!ok) return failed(stepped == SQLITE_ROW ? SQLITE_CORRUPT : stepped);

    sqlite3_stmt* all = nullptr;
    if (int rc = sqlite3_prepare_v2(db->db, "SELECT key, type, value FROM prefs", -1, &all, nullptr); rc != SQLITE_OK)
        return failed(rc);
    std::map<std::string, Value> loaded;
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(all, 0);
        std::string key(reinterpret_cast<const char*>(k), static_cast<size_t>(sqlite3_column_bytes(all, 0)));
        int type = sqlite3_column_int(all, 1);
        int vtype = sqlite3_column_type(all, 2);
        if (type == kInt && vtype == SQLITE_INTEGER) {
            loaded[key] = static_cast<int>(sqlite3_column_int64(all, 2));
        } else if (type == kFloat && (vtype == SQLITE_FLOAT || vtype == SQLITE_INTEGER)) {
            loaded[key] = static_cast<float>(sqlite3_column_double(all, 2));
        } else if (type == kString && vtype == SQLITE_TEXT) {
            const unsigned char* v = sqlite3_column_text(all, 2);
            loaded[key] = std::string(reinterpret_cast<const char*>(v),
                                      static_cast<size_t>(sqlite3_column_bytes(all, 2)));
        } else {
            log_.Warning("prefs: key '" + key + "' has an unreadable value; ignored");
        }
    }
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) return failed(rc);

    if (sqlite3_prepare_v2(db->db,
                           "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                           -1, &db->upsert, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db->db, "DELETE FROM prefs WHERE key = ?1", -1, &db->remove, nullptr) != SQLITE_OK)
        return false;
    db_ = std::move(db);
    cache_ = std::move(loaded);
    return true;
}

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

void Prefs::SetInt(const std::string& key, int value) { Write(key, value); }

void Prefs::SetFloat(const std::string& key, float value) {
    if (!std::isfinite(value)) {
        log_.Warning("prefs: refusing a non-finite float for '" + key + "'");
        return;
    }
    Write(key, value);
}

void Prefs::SetString(const std::string& key, const std::string& value) { Write(key, value); }

bool Prefs::HasKey(const std::string& key) const { return cache_.count(key) != 0; }

void Prefs::Write(const std::string& key, const Value& v) {
    cache_[key] = v;
    if (!db_) return;
    sqlite3_stmt* st = db_->upsert;
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (auto* i = std::get_if<int>(&v)) {
        sqlite3_bind_int(st, 2, kInt);
        sqlite3_bind_int64(st, 3, *i);
    } else if (auto* f = std::get_if<float>(&v)) {
        sqlite3_bind_int(st, 2, kFloat);
        sqlite3_bind_double(st, 3, static_cast<double>(*f));
    } else {
        const auto& s = std::get<std::string>(v);
        sqlite3_bind_int(st, 2, kString);
        sqlite3_bind_text(st, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(st) != SQLITE_DONE)
        log_.Error("prefs: could not store '" + key + "': " + sqlite3_errmsg(db_->db));
    sqlite3_reset(st);
}

void Prefs::DeleteKey(const std::string& key) {
    cache_.erase(key);
    if (!db_) return;
    sqlite3_reset(db_->remove);
    sqlite3_bind_text(db_->remove, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(db_->remove) != SQLITE_DONE)
        log_.Error("prefs: could not delete '" + key + "': " + sqlite3_errmsg(db_->db));
    sqlite3_reset(db_->remove);
}

void Prefs::DeleteAll() {
    cache_.clear();
    if (db_ && sqlite3_exec(db_->db, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK)
        log_.Error(std::string("prefs: could not clear the store: ") + sqlite3_errmsg(db_->db));
}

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

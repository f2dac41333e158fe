#pragma once
// A temporary folder per test, a captured log, a raw SQLite connection for playing the
// other program, and a forked child for what the test process must not do to itself
// (give up root, limit its file sizes).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/core/Log.h"

namespace prefs_test {

namespace fs = std::filesystem;

struct PrefsFixture : ::testing::Test {
    sc::Log log;
    fs::path dir;
    std::string path;
    void SetUp() override {
        log.SetSink(nullptr);
        log.StartCapture();
        dir = fs::temp_directory_path() / ("sc-prefs-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "prefs.db").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
};

/// Another program's connection to the store.
struct RawDb {
    sqlite3* db = nullptr;
    explicit RawDb(const std::string& path) { sqlite3_open(path.c_str(), &db); }
    ~RawDb() { sqlite3_close(db); }
    int Exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
    /// The first column of the first row as text, or "" when there is none.
    std::string Text(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
            sqlite3_column_text(st, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return out;
    }
};

/// A forked child running `body`; `Collect` returns the text it returned, or a line
/// saying how it died.
struct Child {
    pid_t pid = -1;
    int fd = -1;
    explicit Child(const std::function<std::string()>& body) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            std::string out = body();
            ssize_t written = ::write(fds[1], out.data(), out.size());
            ::_exit(written == ssize_t(out.size()) ? 0 : 2);
        }
        ::close(fds[1]);
        fd = fds[0];
    }
    std::string Collect() {
        if (pid <= 0) return "no child";
        std::string out;
        char buf[512];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
        ::close(fd);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return out + " [child died, status " + std::to_string(status) + "]";
        return out;
    }
};
inline std::string InChild(const std::function<std::string()>& body) { return Child(body).Collect(); }

/// Root may write anything; a test of permissions drops to an ordinary user first. The
/// files the child works on must then belong to `kNobody` (see `GiveToChild`).
constexpr uid_t kNobody = 65534;
inline void BecomeOrdinaryUser() {
    if (::geteuid() != 0) return;
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(4);
}
inline void GiveToChild(const fs::path& p) {
    if (::geteuid() == 0 && ::chown(p.c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "chown " << p;
}

}  // namespace prefs_test

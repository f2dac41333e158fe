// A store file that cannot be written, cannot be moved, is damaged, or holds any bytes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>

#include "PrefsFixture.h"
#include "platform/prefs/Prefs.h"

using namespace sc;
using namespace prefs_test;

namespace {
// For tests that lift a fault while the store is open and expect the very next Flush to reach the
// file, with no sleep in between.
PrefsOptions Eager() {
    PrefsOptions o;
    o.retrySeconds = 0;
    o.pollSeconds = 0;
    o.closeWaitMs = 20;
    return o;
}

// Reads in binary so that files can be compared byte for byte. A file that cannot be opened gives
// an empty string.
std::string Bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The limit holds for the whole process, so it is set only inside a child. At 0 a write to a
// regular file fails while reads go on working, much as on a full disk.
void LimitFileSizes(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);  // a refused write fails with EFBIG instead of killing
    rlimit r{};
    ::getrlimit(RLIMIT_FSIZE, &r);
    // Only the soft limit changes. An ordinary process may raise it again up to the hard limit,
    // which is how the later call with RLIM_INFINITY undoes this one.
    r.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &r);
}

/// Damages the key index of a store with "Gold" 10 and "Money" 1234 while its table stays
/// sound, the way a fuzzer's file does: `PRAGMA quick_check` passes, the whole check does
/// not. `sql` runs while the index is declared for a moment on "type", so that changing
/// keys leaves the index behind.
void DamageKeyIndex(const std::string& path, const std::string& sql) {
    std::string schema;
    {
        // Each step opens the file anew, because SQLite parses the schema when a connection first
        // needs it and would not act on an edited sqlite_master row before that.
        RawDb raw(path);
        schema = raw.Text("SELECT sql FROM sqlite_master WHERE name = 'prefs'");
        // The damage relies on the index that this declaration creates. A failed ASSERT leaves
        // only this helper; the calling test goes on.
        ASSERT_NE(schema.find("key TEXT PRIMARY KEY"), std::string::npos) << schema;
        ASSERT_EQ(raw.Exec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                           "'CREATE TABLE prefs (key TEXT NOT NULL, type INTEGER NOT NULL UNIQUE, value)' "
                           "WHERE name = 'prefs'"),
                  SQLITE_OK);
    }
    {
        RawDb raw(path);
        ASSERT_EQ(raw.Exec(sql), SQLITE_OK);
    }
    {
        // Puts the saved declaration back, so the index counts as the one on "key" again, now with
        // stale entries. The text goes between single quotes and so must contain none.
        RawDb raw(path);
        ASSERT_EQ(raw.Exec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = '" + schema +
                           "' WHERE name = 'prefs'"),
                  SQLITE_OK);
    }
    RawDb raw(path);
    // quick_check does not compare index entries with table rows and integrity_check does, so the
    // two answers together show that the fault lies in the index alone.
    ASSERT_EQ(raw.Text("PRAGMA quick_check"), "ok");
    ASSERT_NE(raw.Text("PRAGMA integrity_check"), "ok");
}
}  // namespace

TEST_F(PrefsFixture, AHealthyStoreThatCannotBeWrittenIsReadOnlyKeepsItsValuesAndCatchesUpLater) {
    struct Case {
        const char* name;
        std::function<void(const std::string& dir, const std::string& file)> lock;  // in the child
        std::function<void(const std::string& dir, const std::string& file)> unlock;
    };
    const Case cases[] = {
        {"read-only file",
         [](auto&, auto& file) {
             // Comes before the lock because permission bits do not hold back root. The file then
             // has to belong to this user, or neither chmod would be allowed.
             BecomeOrdinaryUser();
             ::chmod(file.c_str(), 0444);
         },
         [](auto&, auto& file) { ::chmod(file.c_str(), 0644); }},
        {"read-only folder",
         [](auto& dir, auto&) {
             // The database file stays writable here, but SQLite cannot create its journal beside
             // it.
             BecomeOrdinaryUser();
             ::chmod(dir.c_str(), 0555);
         },
         [](auto& dir, auto&) { ::chmod(dir.c_str(), 0755); }},
        {"full disk", [](auto&, auto&) { LimitFileSizes(0); },
         [](auto&, auto&) { LimitFileSizes(RLIM_INFINITY); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            Prefs seed(path, log);
            seed.SetInt("Money", 1234);
        }
        // Takes every file in the folder, since SQLite may keep others next to the database. The
        // seeding store is closed by now.
        for (const auto& f : fs::directory_iterator(dir)) GiveToChild(f.path());
        GiveToChild(dir);
        const std::string report = InChild([&] {
            Log childLog;
            childLog.SetSink(nullptr);
            childLog.StartCapture();
            // The fault must be there before the store opens, so that opening itself meets it.
            c.lock(dir.string(), path);
            std::ostringstream out;
            {
                Prefs p(path, childLog, Eager());
                out << "money " << p.GetInt("Money") << ", read-only " << p.readOnly() << ", persistent "
                    << p.persistent() << ", said " << childLog.Contains("read-only", LogLevel::Warning);
                // 1234 + 300 = 1534 is readable at once but stays pending. After the unlock, Flush
                // has to write it and clear the read-only state in the same open store.
                p.AddInt("Money", 300);
                out << "; in memory " << p.GetInt("Money") << ", pending " << p.pending();
                c.unlock(dir.string(), path);
                p.Flush();
                out << "; later: read-only " << p.readOnly() << ", persistent " << p.persistent();
            }
            return out.str();
        });
        EXPECT_EQ(report,
                  "money 1234, read-only 1, persistent 0, said 1; in memory 1534, pending 1; "
                  "later: read-only 0, persistent 1");
        EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
        // Opens the file afresh, so 1534 can only come from what the child wrote.
        EXPECT_EQ(Prefs(path, log).GetInt("Money"), 1534);
    }
}

TEST_F(PrefsFixture, ADamagedStoreThatCannotBeMovedIsLeftUntouchedAndTheLogSaysWhy) {
    const std::string junk(4096, '\x5a');
    std::ofstream(path, std::ios::binary) << junk;
    GiveToChild(path);
    GiveToChild(dir);
    const std::string report = InChild([&] {
        Log childLog;
        childLog.SetSink(nullptr);
        childLog.StartCapture();
        // Renaming a file needs write permission on its folder, not on the file. The junk itself
        // stays writable, so the byte comparison below proves that the store chose not to touch
        // it.
        BecomeOrdinaryUser();
        ::chmod(dir.c_str(), 0555);
        std::ostringstream out;
        Prefs p(path, childLog);
        out << "persistent " << p.persistent() << ", claims moved " << childLog.Contains("moved aside to")
            << ", says not moved " << childLog.Contains("could not be moved aside", LogLevel::Error);
        return out.str();
    });
    EXPECT_EQ(report, "persistent 0, claims moved 0, says not moved 1");
    EXPECT_EQ(Bytes(path), junk);
    EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
}

TEST_F(PrefsFixture, ADamagedKeyIndexIsRebuiltSoWritesLandOnTheirKey) {
    struct Case {
        const char* name;
        const char* damage;
        int money;  // what the store holds for "Money" once mended
    };
    // In the first case both CASE expressions read the old key: the "Gold" row becomes "Money"
    // with 1234 and the other becomes "Gold" with 10. Values by key are unchanged, but each index
    // entry now leads to the wrong row.
    const Case cases[] = {
        // A write through this index would land in the other key's row.
        {"each key indexed at the other's row",
         "UPDATE prefs SET key = CASE key WHEN 'Gold' THEN 'Money' ELSE 'Gold' END, "
         "value = CASE key WHEN 'Gold' THEN 1234 ELSE 10 END",
         1234},
        // The index missed a key, so a later write added a second row: the later one wins.
        {"a key let in twice", "INSERT INTO prefs VALUES('Money', 0, 1300)", 1300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        log.StartCapture();
        {
            Prefs seed(path, log);
            seed.SetInt("Gold", 10);
            seed.SetInt("Money", 1234);
        }
        DamageKeyIndex(path, c.damage);
        {
            Prefs p(path, log);
            EXPECT_TRUE(log.Contains("index", LogLevel::Warning));
            EXPECT_TRUE(p.persistent());
            EXPECT_EQ(p.GetInt("Money"), c.money);
            EXPECT_EQ(p.GetInt("Gold"), 10);
            // Through the stale index this would overwrite the row of "Gold". Reading back 1500
            // and 10 from a reopened store shows that it landed on the right one.
            p.SetInt("Money", 1500);
        }
        Prefs again(path, log);
        EXPECT_EQ(again.GetInt("Money"), 1500);
        EXPECT_EQ(again.GetInt("Gold"), 10);
        EXPECT_EQ(RawDb(path).Text("PRAGMA integrity_check"), "ok");
        // In the second case the table held three rows, two of them for "Money", so mending must
        // also drop the older one.
        EXPECT_EQ(RawDb(path).Text("SELECT count(*) FROM prefs"), "2");
    }
}

TEST_F(PrefsFixture, AFileThatCannotBeReadAtAllIsLeftWhereItIsAndUsedOnceItCanBe) {
    {
        Prefs seed(path, log);
        seed.SetInt("Money", 1234);
    }
    for (const auto& f : fs::directory_iterator(dir)) GiveToChild(f.path());
    GiveToChild(dir);
    const std::string report = InChild([&] {
        Log childLog;
        childLog.SetSink(nullptr);
        childLog.StartCapture();
        BecomeOrdinaryUser();
        ::chmod(path.c_str(), 0);
        std::ostringstream out;
        Prefs p(path, childLog, Eager());
        out << "persistent " << p.persistent() << ", said " << childLog.Contains("cannot be read", LogLevel::Error);
        // The stored 1234 is still unknown here, so the store has to remember an addition, not a
        // total. Once the file is readable the result is 1234 + 300 = 1534; writing a plain 300
        // would lose the saved money.
        p.AddInt("Money", 300);
        ::chmod(path.c_str(), 0644);
        p.Flush();
        out << "; later: money " << p.GetInt("Money") << ", persistent " << p.persistent();
        return out.str();
    });
    EXPECT_EQ(report, "persistent 0, said 1; later: money 1534, persistent 1");
    EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
    EXPECT_EQ(Prefs(path, log).GetInt("Money"), 1534);
}

// What a fuzzer does with any bytes, here with damage at every few bytes of a real store:
// nothing crashes, and a store that says its writes reach the file keeps them.
TEST_F(PrefsFixture, AnyDamageToTheFileNeverCrashesAndNeverLosesAWriteItAccepted) {
    {
        Prefs seed(path, log);
        // Lengths run from 0 to 273 bytes, 5460 in all, which takes the file past the 4096 bytes
        // asserted below.
        for (int i = 0; i < 40; ++i) seed.SetString("key" + std::to_string(i), std::string(size_t(i) * 7, 'v'));
        seed.SetInt("Money", 1234);
    }
    const std::string good = Bytes(path);
    ASSERT_GT(good.size(), 4096u);
    // 61 shares no factor with a power-of-two page size, so the hits fall at different offsets
    // from page to page.
    for (size_t at = 0; at < good.size(); at += 61) {
        SCOPED_TRACE("byte " + std::to_string(at));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string bytes = good;
        // XOR with a nonzero value changes the byte whatever it was, so each round has real
        // damage.
        bytes[at] = char(bytes[at] ^ 0xa5);
        std::ofstream(path, std::ios::binary) << bytes;
        Log quiet;
        quiet.SetSink(nullptr);
        {
            Prefs p(path, quiet, Eager());
            (void)p.DumpJson();
            p.SetInt("Money", 77);
            // A store that does not claim to be persistent has promised nothing about the file, so
            // there is nothing to read back.
            if (!p.persistent()) continue;
        }
        EXPECT_EQ(Prefs(path, quiet).GetInt("Money"), 77);
    }
    // A file cut short, and one that is empty.
    for (size_t size : {size_t(0), size_t(100), good.size() / 2}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(path, std::ios::binary) << good.substr(0, size);
        Log quiet;
        quiet.SetSink(nullptr);
        Prefs p(path, quiet);
        // Only the value in memory is checked: whatever became of the file, the open store must
        // return what was just set.
        p.SetInt("Money", 5);
        EXPECT_EQ(p.GetInt("Money"), 5);
    }
}

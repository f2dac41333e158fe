/*
 * Drives a key-value store kept in a SQLite file through opening, writing, closing and reopening,
 * and compares what callers read with what the file holds afterwards. A second store object or a
 * raw SQLite connection on the same path serves as the witness, so a value held merely in memory
 * cannot pass for a saved one. Other cases put junk, a folder, a lock or out-of-range rows in the
 * store's way and check the fallback together with the log line that reports it. Writes that meet
 * a lock stay pending until a later Flush gets them into the file.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "PrefsFixture.h"

using namespace sc;
namespace fs = std::filesystem;

using prefs_test::PrefsFixture;
using prefs_test::RawDb;

TEST_F(PrefsFixture, AbsentKeysAndOtherTypesGiveTheDefault) {
    Prefs p(path, log);
    EXPECT_TRUE(p.persistent());
    EXPECT_EQ(p.GetInt("Money"), 0);
    EXPECT_EQ(p.GetFloat("SensX"), 0.0f);
    EXPECT_EQ(p.GetString("Code"), "");
    EXPECT_EQ(p.GetInt("Money", 5), 5);
    p.SetInt("Money", 290);
    EXPECT_EQ(p.GetInt("Money"), 290);       // visible at once
    EXPECT_EQ(p.GetFloat("Money"), 0.0f);    // stored as int
    EXPECT_EQ(p.GetString("Money"), "");
    p.SetString("Money", "x");               // a key takes the type of its last write
    EXPECT_EQ(p.GetInt("Money"), 0);
    p.DeleteKey("Money");
    EXPECT_FALSE(p.HasKey("Money"));
}

TEST_F(PrefsFixture, ValuesAndOddKeysSurviveReopening) {
    // The quotes and the SQL text would break any statement made by pasting keys into it, and the
    // empty string must work as a key like the others.
    const std::vector<std::string> keys = {"Money", "ScopeUnlocked2", "with space", "quote'\"s",
                                           "'; DROP TABLE prefs; --", "unicode \xC3\xA9\xE2\x82\xAC", ""};
    {
        Prefs p(path, log);
        for (size_t i = 0; i < keys.size(); ++i) p.SetString(keys[i], "v" + std::to_string(i));
        p.SetInt("n", -7);
        p.SetFloat("f", 0.3f);
    }
    Prefs p(path, log);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(p.GetString(keys[i]), "v" + std::to_string(i)) << keys[i];
    EXPECT_EQ(p.GetInt("n"), -7);
    EXPECT_EQ(p.GetFloat("f"), 0.3f);
    // Seven string keys plus "n" and "f" make 9 entries, so no two odd keys were merged into one.
    EXPECT_EQ(p.values().size(), keys.size() + 2);
    // The float is printed in its short form: 0.3f widened to double would otherwise read
    // 0.30000001192092896.
    EXPECT_NE(p.DumpJson().find("\"f\": {\n    \"type\": \"float\",\n    \"value\": 0.3\n  }"), std::string::npos)
        << p.DumpJson();
}

TEST_F(PrefsFixture, AWriteSurvivesAKilledProcess) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Log quiet;
        quiet.SetSink(nullptr);
        auto* p = new Prefs(path, quiet);  // never destroyed: the process dies holding it
        // SIGKILL runs no destructor and no exit handler, so the value survives only if SetInt
        // itself has already passed it to the file. If the kill failed, the child would leave with
        // status 3 and the WIFSIGNALED check would stop the test.
        p->SetInt("Money", 580);
        ::kill(::getpid(), SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    Prefs p(path, log);
    EXPECT_EQ(p.GetInt("Money"), 580);
}

TEST_F(PrefsFixture, ACorruptFileIsMovedAsideAndTheStoreStartsEmpty) {
    fs::create_directories(dir);
    {
        std::ofstream junk(path, std::ios::binary);
        // 4096 bytes of 0x5a lack the header that starts an SQLite file, so SQLite reports that
        // this is not a database.
        junk << std::string(4096, '\x5a');
    }
    Prefs p(path, log);
    EXPECT_TRUE(log.Contains("moved aside", LogLevel::Error));
    EXPECT_TRUE(fs::exists(path + ".corrupt-1"));
    EXPECT_EQ(fs::file_size(path + ".corrupt-1"), 4096u);  // kept, byte for byte
    EXPECT_TRUE(p.persistent());
    EXPECT_TRUE(p.values().empty());
    p.SetInt("Gold", 10);
    // Opened while p is still alive: the replacement file must already hold Gold without waiting
    // for p to close.
    Prefs again(path, log);
    EXPECT_EQ(again.GetInt("Gold"), 10);
}

TEST_F(PrefsFixture, AFolderInTheWayIsMovedAsideToo) {
    // Takes the store's own file name for a folder, which SQLite cannot open as a database.
    fs::create_directories(dir / "prefs.db");
    Prefs p(path, log);
    EXPECT_TRUE(p.persistent());
    EXPECT_TRUE(fs::is_directory(dir / "prefs.db.corrupt-1"));
}

TEST_F(PrefsFixture, AnUncreatablePathFallsBackToMemory) {
    fs::create_directories(dir);
    std::ofstream(dir / "file") << "x";
    Prefs p((dir / "file" / "prefs.db").string(), log);  // parent is a file
    EXPECT_FALSE(p.persistent());
    EXPECT_TRUE(log.Contains("in-memory", LogLevel::Error));
    // Without a file the store still accepts writes and reads them back, so a caller need not
    // treat this case apart.
    p.SetInt("Money", 1);
    EXPECT_EQ(p.GetInt("Money"), 1);
}

TEST_F(PrefsFixture, AStoreLockedByAnotherProgramIsLeftWhereItIsAndTakenUpWhenItLetsGo) {
    {
        Prefs p(path, log);
        p.SetInt("Money", 500);
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // Exclusive locking mode with an exclusive transaction shuts out readers as well as writers,
    // so the store cannot even load its values when it opens.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        PrefsOptions o;
        // Lets the Flush below try the file again at once instead of after a wait.
        o.retrySeconds = 0;
        Prefs locked(path, log, o);
        EXPECT_FALSE(locked.persistent());
        EXPECT_TRUE(log.Contains("in use", LogLevel::Error));
        // A locked file is healthy and belongs to a running program too, so it must not be treated
        // like a corrupt one and renamed.
        EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
        locked.SetInt("Gold", 3);
        EXPECT_EQ(locked.pending(), 1u);

        sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
        // In exclusive locking mode COMMIT does not give up the file lock. Closing the connection
        // does, so it must come before the Flush.
        sqlite3_close(other);
        locked.Flush();
        EXPECT_TRUE(locked.persistent());
        EXPECT_EQ(locked.GetInt("Money"), 500);  // the file's values, now that it can be read
        EXPECT_EQ(locked.GetInt("Gold"), 3);
    }
    Prefs again(path, log);
    EXPECT_EQ(again.GetInt("Money"), 500);
    EXPECT_EQ(again.GetInt("Gold"), 3);
}

TEST_F(PrefsFixture, StoredValuesOutsideTheirTypeAreRefusedOnReadNotWrapped) {
    {
        Prefs p(path, log);
        p.SetInt("seed", 1);
    }
    struct Row {
        const char* key;
        int type;  // as the store writes it: 0 int, 1 float, 2 string
        const char* value;
        bool refused;
    };
    // The refused rows lie where a plain cast would go wrong: 4294967301 is 2^32 + 5 and would
    // come back as 5, and -2147483649 is one below the smallest int. SQLite reads 9e999 as
    // infinity. The accepted rows sit at or just inside the limits.
    const Row rows[] = {
        {"IntWraps", 0, "4294967301", true},
        {"IntBelow", 0, "-2147483649", true},
        {"IntMax", 0, "2147483647", false},
        {"IntMin", 0, "-2147483648", false},
        {"FloatHuge", 1, "1e300", true},
        {"FloatHugeNegative", 1, "-1e300", true},
        {"FloatInf", 1, "9e999", true},
        {"FloatTiny", 1, "1e-300", false},  // rounds to 0, a value of the type
        {"FloatLargest", 1, "3.4e38", false},
        {"FloatFromInt", 1, "3", false},
    };
    {
        RawDb raw(path);
        // The value is pasted in without quotes so that SQLite parses it as a number, not as text.
        for (const Row& r : rows)
            ASSERT_EQ(raw.Exec("INSERT INTO prefs VALUES('" + std::string(r.key) + "', " + std::to_string(r.type) +
                               ", " + r.value + ")"),
                      SQLITE_OK);
    }
    Prefs p(path, log);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(p.HasKey(r.key), !r.refused);
        // Checks both directions: a refused row is named in a warning, and an accepted one is not.
        EXPECT_EQ(log.Contains(std::string("'") + r.key + "'", LogLevel::Warning), r.refused);
    }
    EXPECT_EQ(p.GetInt("IntWraps", -1), -1);
    EXPECT_EQ(p.GetFloat("FloatHuge", -1.0f), -1.0f);
    EXPECT_EQ(p.GetInt("IntMax"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not be an int expression.
    EXPECT_EQ(p.GetInt("IntMin"), -2147483647 - 1);
    EXPECT_EQ(p.GetFloat("FloatFromInt"), 3.0f);
    EXPECT_EQ(p.GetFloat("FloatLargest"), 3.4e38f);
}

TEST_F(PrefsFixture, AddIntAddsToWhatIsStoredAndRefusesASumOutsideInt) {
    Prefs p(path, log);
    EXPECT_EQ(p.AddInt("Money", 300), 300);  // absent counts as 0
    EXPECT_EQ(p.AddInt("Money", -100), 200);
    p.SetString("Code", "12345");
    EXPECT_EQ(p.AddInt("Code", 7), 7);  // another type counts as 0, and the key becomes an int
    p.SetInt("Big", 2147483600);
    // The sum 2147483700 is 53 above the largest int, so the stored value stays and is also what
    // AddInt returns. The negative case below passes the lower limit by 52.
    EXPECT_EQ(p.AddInt("Big", 100), 2147483600);
    EXPECT_TRUE(log.Contains("'Big'", LogLevel::Warning));
    p.SetInt("Low", -2147483600);
    EXPECT_EQ(p.AddInt("Low", -100), -2147483600);
    Prefs again(path, log);
    EXPECT_EQ(again.GetInt("Money"), 200);
    EXPECT_EQ(again.GetInt("Code"), 7);
    EXPECT_EQ(again.GetInt("Big"), 2147483600);
}

TEST_F(PrefsFixture, CommitsCountOnlyWritesThatReachedTheFile) {
    Prefs memory(":memory:", log);
    memory.SetInt("Money", 1);
    EXPECT_EQ(memory.commits(), 0u) << "nothing to copy anywhere";

    Prefs p(path, log, [] { PrefsOptions o; o.retrySeconds = 0; return o; }());
    // Taken as a baseline because opening the store may commit something itself; the checks below
    // count from here.
    const uint64_t opened = p.commits();
    p.SetInt("Money", 2);
    p.AddInt("Money", 3);
    p.DeleteKey("Money");
    // The set, the add and the delete each commit on their own, which gives 3.
    EXPECT_EQ(p.commits(), opened + 3);
    p.GetInt("Money");
    p.Flush();
    EXPECT_EQ(p.commits(), opened + 3) << "reads and idle flushes write nothing";

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    p.SetInt("Gold", 1);
    EXPECT_EQ(p.commits(), opened + 3) << "a refused write is not in the file yet";
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The lock is gone and the retry interval is 0, so this flush writes the kept Gold as one more
    // commit.
    p.Flush();
    EXPECT_EQ(p.commits(), opened + 4);
}

/*
 * Checks a typed key-value store kept in an SQLite file: what reads return, what survives on disk,
 * and how it copes with a file it cannot use. Tests open a Prefs under a temporary directory of
 * their own, and several open a second one on the same path to see what was really written.
 * Trouble shows in two places, persistent() and the captured log.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

using namespace sc;
namespace fs = std::filesystem;

namespace {
struct PrefsFixture : ::testing::Test {
    Log log;
    fs::path dir;
    std::string path;
    void SetUp() override {
        log.SetSink(nullptr);
        log.StartCapture();
        // Process id and test name together keep parallel runs out of each other's files.
        dir = fs::temp_directory_path() / ("sc-prefs-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears leftovers of an earlier run. The directory is not created again here, so Prefs
        // has to make it when it opens the path.
        fs::remove_all(dir);
        path = (dir / "prefs.db").string();
    }
    void TearDown() override { fs::remove_all(dir); }
};
}  // namespace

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
    const std::vector<std::string> keys = {"Money", "ScopeUnlocked2", "with space", "quote'\"s",
                                           "'; DROP TABLE prefs; --", "unicode \xC3\xA9\xE2\x82\xAC", ""};
    {
        // The scope closes this store before the next one opens the file.
        Prefs p(path, log);
        for (size_t i = 0; i < keys.size(); ++i) p.SetString(keys[i], "v" + std::to_string(i));
        p.SetInt("n", -7);
        p.SetFloat("f", 0.3f);
    }
    Prefs p(path, log);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(p.GetString(keys[i]), "v" + std::to_string(i)) << keys[i];
    EXPECT_EQ(p.GetInt("n"), -7);
    EXPECT_EQ(p.GetFloat("f"), 0.3f);
    // Seven odd keys plus "n" and "f" make nine: no key was lost or merged with another, the empty
    // one included.
    EXPECT_EQ(p.values().size(), keys.size() + 2);
    EXPECT_NE(p.DumpJson().find("\"f\": {\n    \"type\": \"float\",\n    \"value\": 0.3\n  }"), std::string::npos)
        << p.DumpJson();
}

// SIGKILL runs no destructor and no exit handler, so the value can only be found if SetInt had
// already handed it to the file when it returned.
TEST_F(PrefsFixture, AWriteSurvivesAKilledProcess) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Log quiet;
        quiet.SetSink(nullptr);
        auto* p = new Prefs(path, quiet);  // never destroyed: the process dies holding it
        p->SetInt("Money", 580);
        ::kill(::getpid(), SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Proves the child died by the signal; reaching _exit(3) would count as a normal exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    Prefs p(path, log);
    EXPECT_EQ(p.GetInt("Money"), 580);
}

TEST_F(PrefsFixture, ACorruptFileIsMovedAsideAndTheStoreStartsEmpty) {
    fs::create_directories(dir);
    {
        std::ofstream junk(path, std::ios::binary);
        // These bytes lack the header of an SQLite database, so the file cannot be opened as one.
        junk << std::string(4096, '\x5a');
    }
    Prefs p(path, log);
    EXPECT_TRUE(log.Contains("moved aside", LogLevel::Error));
    EXPECT_TRUE(fs::exists(path + ".corrupt-1"));
    EXPECT_EQ(fs::file_size(path + ".corrupt-1"), 4096u);  // kept, byte for byte
    EXPECT_TRUE(p.persistent());
    EXPECT_TRUE(p.values().empty());
    p.SetInt("Gold", 10);
    // The first store is still open here, so its write must be visible to a second connection.
    Prefs again(path, log);
    EXPECT_EQ(again.GetInt("Gold"), 10);
}

TEST_F(PrefsFixture, AFolderInTheWayIsMovedAsideToo) {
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
    // Without a file the store still works for as long as the object lives.
    p.SetInt("Money", 1);
    EXPECT_EQ(p.GetInt("Money"), 1);
}

TEST_F(PrefsFixture, AStoreLockedByAnotherProgramIsLeftWhereItIs) {
    {
        Prefs p(path, log);
        p.SetInt("Money", 500);
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN EXCLUSIVE takes the lock at once instead of waiting for a first write.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        Prefs locked(path, log);
        EXPECT_FALSE(locked.persistent());
        EXPECT_TRUE(log.Contains("in use", LogLevel::Error));
        // A locked file is healthy. Moving it aside would cost the user the 500 that is read back
        // below once the lock is gone.
        EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
    }
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    Prefs again(path, log);
    EXPECT_EQ(again.GetInt("Money"), 500);
}

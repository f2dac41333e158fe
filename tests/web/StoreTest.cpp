// The web build's store keeping, on the desktop: when the file is copied to the browser's
// storage, and how the values a closing page kept are put back.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/web/StoreRescue.h"
#include "client/web/StoreSync.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

namespace strikecell {
namespace {

TEST(StoreSync, ABurstOfCommitsIsOneCopyOnceTheFirstIsOldEnoughAndCopiesNeverOverlap) {
    struct Step {
        double now;
        uint64_t commits;
        bool copying;
        bool due;
    };
    // The store opened with 3 commits already in the browser's copy; 0.25 s delay.
    const Step steps[] = {
        {0.00, 3, false, false},  // nothing new
        {0.10, 4, false, false},  // a commit: due at 0.35
        {0.20, 6, false, false},  // more of the same burst: still 0.35, not pushed back
        {0.35, 6, false, true},   // one copy for the three
        {0.40, 6, false, false},  // nothing since
        {0.50, 7, true, false},   // a commit while the copy runs: due at 0.75 ...
        {0.80, 7, true, false},   // ... but not while it still runs
        {0.81, 8, false, true},   // then at once, with what came meanwhile
        {2.00, 8, false, false},
    };
    StoreSync sync(3, 0.25);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        EXPECT_EQ(sync.Due(s.commits, s.now, s.copying), s.due);
    }
}

class StoreRescueTest : public ::testing::Test {
protected:
    sc::Log log;
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("sc-rescue-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        std::filesystem::create_directories(dir);
        log.SetSink(nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
};

TEST_F(StoreRescueTest, AKeptDumpMakesTheReopenedStoreHoldExactlyItsValues) {
    std::string kept;
    {
        sc::Prefs closing(Path("closing.db"), log);
        closing.SetInt("Money", 1250);
        closing.SetInt("Least", INT32_MIN);
        closing.SetFloat("SensX", 0.1f);
        closing.SetFloat("Scale", 3.4028235e38f);
        closing.SetString("Name", "Zoë \"the\" 'fox'");
        closing.SetString("Empty", "");
        kept = closing.DumpJson();
    }
    sc::Prefs file(Path("file.db"), log);  // what IndexedDB still held: older values
    file.SetInt("Money", 10);
    file.SetString("Gone", "deleted before the page closed");
    file.SetString("SensX", "of another type then");
    ASSERT_TRUE(ApplyStoreDump(file, kept, log));
    EXPECT_EQ(file.DumpJson(), kept);
    sc::Prefs reopened(Path("file.db"), log);
    EXPECT_EQ(reopened.DumpJson(), kept) << "written to the file, not only to memory";
}

TEST_F(StoreRescueTest, ADumpThatIsNotTheStoresChangesNothingAndSaysWhy) {
    const char* bad[] = {
        "",
        "{\"Money\": {\"type\": \"int\", \"value\": 5}",         // cut short
        "[1, 2]",
        "{\"Money\": 5}",
        "{\"Money\": {\"type\": \"int\", \"value\": 2147483648}}",  // beyond 32 bits
        "{\"Money\": {\"type\": \"int\", \"value\": 1.5}}",
        "{\"Scale\": {\"type\": \"float\", \"value\": 1e39}}",
        "{\"Name\": {\"type\": \"string\", \"value\": 3}}",
        "{\"Name\": {\"type\": \"bool\", \"value\": true}}",
        "{\"Ok\": {\"type\": \"int\", \"value\": 1}, \"Bad\": {\"type\": \"int\"}}",  // one bad entry: none taken
    };
    sc::Prefs p(Path("p.db"), log);
    p.SetInt("Money", 7);
    const std::string before = p.DumpJson();
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        log.StartCapture();
        EXPECT_FALSE(ApplyStoreDump(p, text, log));
        EXPECT_EQ(p.DumpJson(), before);
        EXPECT_TRUE(log.Contains("the stored file's", sc::LogLevel::Error));
    }
}

}  // namespace
}  // namespace strikecell

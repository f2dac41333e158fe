// Two games on one store, and another program writing it at the same time.
#include <gtest/gtest.h>

#include "PrefsFixture.h"
#include "platform/prefs/Prefs.h"

using namespace sc;
using prefs_test::PrefsFixture;
using prefs_test::RawDb;

namespace {
// Zero retry and poll intervals let the very next Flush try kept writes again and notice other
// programs' changes, so no test has to sleep. The 20 ms closing wait keeps the case of a lock that
// is never released short.
PrefsOptions Eager() {
    PrefsOptions o;
    o.retrySeconds = 0;
    o.pollSeconds = 0;
    o.closeWaitMs = 20;
    return o;
}
}  // namespace

TEST_F(PrefsFixture, TwoGamesOnOneStoreEachAddTheirRewardAndSeeTheOthers) {
    {
        Prefs seed(path, log);
        seed.SetInt("Money", 1000);
    }
    // Both stores are open before either adds, so b's 1600 shows that AddInt works from the file:
    // 1000 + 300 = 1300 by a, then 1300 + 300. A sum from what b saw on opening would lose a's
    // reward.
    Prefs a(path, log, Eager()), b(path, log, Eager());
    EXPECT_EQ(a.AddInt("Money", 300), 1300);
    EXPECT_EQ(b.AddInt("Money", 300), 1600);
    a.Flush();
    EXPECT_EQ(a.GetInt("Money"), 1600);  // the other game's reward shows without a restart

    {
        RawDb other(path);
        ASSERT_EQ(other.Exec("UPDATE prefs SET value = 5000 WHERE key = 'Money'"), SQLITE_OK);
    }
    EXPECT_EQ(a.AddInt("Money", -250), 4750);
    b.Flush();
    EXPECT_EQ(b.GetInt("Money"), 4750);
    EXPECT_EQ(Prefs(path, log).GetInt("Money"), 4750);
}

TEST_F(PrefsFixture, TwoProcessesAddingAtOnceLoseNothing) {
    {
        Prefs seed(path, log);
        seed.SetInt("Money", 1000);
    }
    constexpr int kAdds = 60;
    // Both games open the store, then start together when the test closes `go`.
    int go[2];
    // A read on the pipe returns 0 once no write end is open anywhere. So each child closes the
    // copy it inherited, and the parent closes its own after both forks; a copy left open would
    // block both games for good.
    ASSERT_EQ(::pipe(go), 0);
    auto game = [&] {
        ::close(go[1]);
        Log quiet;
        quiet.SetSink(nullptr);
        PrefsOptions o = Eager();
        o.closeWaitMs = 5000;  // the test, not a frame, waits here
        Prefs p(path, quiet, o);
        char c;
        if (::read(go[0], &c, 1) != 0) return std::string("no start");
        for (int i = 0; i < kAdds; ++i) {
            p.AddInt("Money", 5);
            p.Flush();
        }
        return std::string("done");
    };
    prefs_test::Child a(game), b(game);
    ::close(go[1]);
    ::close(go[0]);
    std::string first = a.Collect(), second = b.Collect();
    EXPECT_EQ(first, "done");
    EXPECT_EQ(second, "done");
    EXPECT_EQ(Prefs(path, log).GetInt("Money"), 1000 + 2 * kAdds * 5);
}

TEST_F(PrefsFixture, AWriteDuringAnotherProgramsWriteWaitsInMemoryNeverLostSilently) {
    {
        Prefs seed(path, log);
        seed.SetInt("Money", 100);
    }
    for (bool released : {true, false}) {
        SCOPED_TRACE(released ? "the other program commits" : "the other program never lets go");
        log.StartCapture();
        RawDb other(path);
        // BEGIN IMMEDIATE holds the write lock but lets others open and read, so p starts normally
        // and its writes are refused. REPLACE is needed because the first pass leaves a Gold row
        // behind.
        ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; INSERT OR REPLACE INTO prefs VALUES('Gold', 0, 5);"), SQLITE_OK);
        {
            Prefs p(path, log, Eager());
            p.SetInt("Money", 700);
            // Has to be kept as an addition, not as the sum 2 that p sees on the first pass: after
            // the other program's 5 is committed, the flush must give 7.
            p.AddInt("Gold", 2);
            EXPECT_EQ(p.GetInt("Money"), 700);  // seen at once, though not written
            EXPECT_EQ(p.pending(), 2u);
            EXPECT_TRUE(log.Contains("kept", LogLevel::Warning));
            if (released) {
                ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
                p.Flush();
                EXPECT_EQ(p.pending(), 0u);
                EXPECT_EQ(p.GetInt("Gold"), 7);  // added to what the other program committed
            }
        }
        if (released) {
            Prefs again(path, log);
            EXPECT_EQ(again.GetInt("Money"), 700);
            EXPECT_EQ(again.GetInt("Gold"), 7);
        } else {
            // p was destroyed with the lock still held, so the log must name both keys it could
            // not write.
            EXPECT_TRUE(log.Contains("lost", LogLevel::Error));
            EXPECT_TRUE(log.Contains("Money", LogLevel::Error));
            EXPECT_TRUE(log.Contains("Gold", LogLevel::Error));
            other.Exec("ROLLBACK");
        }
    }
}

/*
 * Loads small JSON texts into a Config and checks what comes back for a dotted key, both when the
 * value fits and when it doesn't. The plain getters take only a key and a fallback. Those given a
 * Range and a Log return the same fallback but also write an error line, whose exact wording is
 * checked here. Loading, merging and setting act on the same tree of values, so the first test
 * depends on the order of its steps.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/Config.h"
#include "platform/core/Log.h"

using namespace sc;

TEST(Config, ReadsDottedKeysMergesOverlaysAndKeepsValuesOnBadInput) {
    Log log;
    log.SetSink(nullptr);
    log.StartCapture();
    Config c;
    ASSERT_TRUE(c.LoadText(R"({"net": {"regions": {"eu": {"host": "127.0.0.1", "port": 5056}}}, "debug": true})", log));
    EXPECT_EQ(c.GetString("net.regions.eu.host"), "127.0.0.1");
    EXPECT_EQ(c.GetInt("net.regions.eu.port"), 5056);
    EXPECT_TRUE(c.GetBool("debug"));
    // "us" is absent, so the fallback is returned.
    EXPECT_EQ(c.GetInt("net.regions.us.port", 7), 7);
    // The path runs on through "host", which is a string and has no children; that counts as
    // absent too.
    EXPECT_EQ(c.GetString("net.regions.eu.host.deeper", "none"), "none");

    // The overlay is merged level by level: it replaces the port but leaves the host beside it
    // alone.
    ASSERT_TRUE(c.Merge(R"({"net": {"regions": {"eu": {"port": 6000}}}})", log));
    EXPECT_EQ(c.GetInt("net.regions.eu.port"), 6000);
    EXPECT_EQ(c.GetString("net.regions.eu.host"), "127.0.0.1");

    EXPECT_FALSE(c.LoadText("{not json", log));
    EXPECT_TRUE(log.Contains("config", LogLevel::Error));
    // Still the merged 6000, because text that fails to parse must not clear or change what was
    // loaded before.
    EXPECT_EQ(c.GetInt("net.regions.eu.port"), 6000);

    // Set creates the missing "us" level on the way. Its value arrives as text: "7001" can then be
    // read as an integer, while "eu-1" below stays a string.
    c.Set("net.regions.us.port", "7001");
    EXPECT_EQ(c.GetInt("net.regions.us.port"), 7001);
    c.Set("name", "eu-1");
    EXPECT_EQ(c.GetString("name"), "eu-1");
}

// Each value stands at "v"; GetInt and GetFloat fall back to 7 unless it is theirs to take.
TEST(Config, NumbersAreTakenOnlyWhenTheirTypeAndReachFit) {
    struct Case {
        const char* json;
        int asInt;
        float asFloat;
    };
    const Case cases[] = {
        {"5", 5, 5},
        {"-2147483648", -2147483648, -2147483648.0f},
        {"2147483647", 2147483647, 2147483647.0f},
        {"1e6", 1000000, 1e6f},  // a whole number written as a float
        {"-0.0", 0, 0},
        {"1.9", 7, 1.9f},                   // was truncated to 1
        {"1e12", 7, 1e12f},                 // was INT_MIN
        {"4294967301", 7, 4294967301.0f},   // was wrapped to 5
        {"2147483648", 7, 2147483648.0f},
        {"-2147483649", 7, -2147483649.0f},
        {"18446744073709551616", 7, 18446744073709551616.0f},
        {"1e300", 7, 7},  // converting it was undefined behaviour
        {"-1e300", 7, 7},
        {"1e39", 7, 7},  // past float's reach
        {"\"5\"", 7, 7},
        {"true", 7, 7},
        {"null", 7, 7},
        {"[1]", 7, 7},
    };
    Log log;
    log.SetSink(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Config config;
        // The case's text is pasted in as raw JSON, so "\"5\"" arrives as a string and must be
        // refused although it looks like a number.
        ASSERT_TRUE(config.LoadText(std::string(R"({"v": )") + c.json + "}", log));
        EXPECT_EQ(config.GetInt("v", 7), c.asInt);
        EXPECT_EQ(config.GetFloat("v", 7), c.asFloat);
    }
    Config config;
    ASSERT_TRUE(config.LoadText(R"({"big": 1e300, "small": 0.5})", log));
    // Both GetInt and GetFloat refuse 1e300 above, but a double can hold it.
    EXPECT_EQ(config.GetDouble("big", 7), 1e300);
    EXPECT_EQ(config.GetDouble("small", 7), 0.5);
    EXPECT_EQ(config.GetDouble("absent", 7), 7);
}

TEST(Config, ARangedReadRefusesWithOneLineNamingKeyValueAndRangeAndKeepsTheFallback) {
    Log log;
    log.SetSink(nullptr);
    log.StartCapture();
    Config c;
    ASSERT_TRUE(c.LoadText(R"({"n": {"ok": 3, "low": 0, "frac": 1.9, "huge": 1e300, "word": "many",
                                       "rate": 0.25, "zero": 0, "high": 2.5}})",
                           log));
    const Range counts{1, 10};
    EXPECT_EQ(c.GetInt("n.ok", 4, counts, log), 3);
    EXPECT_EQ(c.GetInt("n.absent", 4, counts, log), 4);
    // Above(0) leaves out 0 itself, whereas {1, 10} includes both of its ends.
    EXPECT_EQ(c.GetFloat("n.rate", 4, Range::Above(0), log), 0.25f);
    EXPECT_EQ(c.GetDouble("n.rate", 4, Range::Above(0), log), 0.25);
    EXPECT_TRUE(log.captured().empty()) << "taken and absent values say nothing";

    // Every getter is wrapped to return double, so int, float and double reads share one loop. The
    // fallbacks 4 and 0.5 are exact in all three types.
    struct Refused {
        std::function<double()> read;
        std::string line;
    };
    const Refused refused[] = {
        {[&] { return c.GetInt("n.low", 4, counts, log); },
         "config: n.low: 0 refused: must be an integer in [1, 10]; keeping 4"},
        {[&] { return c.GetInt("n.frac", 4, counts, log); },
         "config: n.frac: 1.9 refused: must be an integer in [1, 10]; keeping 4"},
        {[&] { return c.GetInt("n.huge", 4, counts, log); },
         "config: n.huge: 1e+300 refused: must be an integer in [1, 10]; keeping 4"},
        {[&] { return c.GetInt("n.word", 4, counts, log); },
         "config: n.word: \"many\" refused: must be an integer in [1, 10]; keeping 4"},
        {[&] { return c.GetFloat("n.zero", 4, Range::Above(0), log); },
         "config: n.zero: 0 refused: must be a finite number above 0; keeping 4"},
        {[&] { return c.GetFloat("n.huge", 4, {}, log); },
         "config: n.huge: 1e+300 refused: must be a finite number; keeping 4"},
        {[&] { return c.GetDouble("n.high", 0.5, {0, 2}, log); },
         "config: n.high: 2.5 refused: must be a finite number in [0, 2]; keeping 0.5"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.line);
        // Starts a new capture for each case, so the count of one line below covers this read
        // alone.
        log.StartCapture();
        // The expected fallback is told from the end of the line: "keeping 0.5" ends in 5,
        // "keeping 4" does not. A case with another fallback needs this test changed as well.
        EXPECT_EQ(r.read(), r.line.back() == '5' ? 0.5 : 4);
        ASSERT_EQ(log.captured().size(), 1u);
        EXPECT_EQ(log.captured()[0].level, LogLevel::Error);
        EXPECT_EQ(log.captured()[0].text, r.line);
    }
}

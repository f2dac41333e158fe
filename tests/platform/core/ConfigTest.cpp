/*
 * Loads JSON text into a Config and reads it back by dotted key, then merges, breaks and overrides
 * it in turn; the checks build on each other, so their order matters.
 */
#include <gtest/gtest.h>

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
    EXPECT_EQ(c.GetInt("net.regions.us.port", 7), 7);
    // The path runs on past a string, which has no members, so the fallback is returned.
    EXPECT_EQ(c.GetString("net.regions.eu.host.deeper", "none"), "none");

    ASSERT_TRUE(c.Merge(R"({"net": {"regions": {"eu": {"port": 6000}}}})", log));
    EXPECT_EQ(c.GetInt("net.regions.eu.port"), 6000);
    EXPECT_EQ(c.GetString("net.regions.eu.host"), "127.0.0.1");

    EXPECT_FALSE(c.LoadText("{not json", log));
    EXPECT_TRUE(log.Contains("config", LogLevel::Error));
    EXPECT_EQ(c.GetInt("net.regions.eu.port"), 6000);

    c.Set("net.regions.us.port", "7001");
    // Set takes text, yet the value reads back as an integer.
    EXPECT_EQ(c.GetInt("net.regions.us.port"), 7001);
    c.Set("name", "eu-1");
    EXPECT_EQ(c.GetString("name"), "eu-1");
}

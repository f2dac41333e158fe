// strikecell-server's command line: what it accepts lands in the options, what it refuses
// is one line naming the option and exit code 2; and the built program keeps those promises.
#include "server/Options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/RunProgram.h"

namespace sc {
namespace {

namespace fs = std::filesystem;

ParsedServerOptions Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "strikecell-server");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    return ParseServerOptions(static_cast<int>(argv.size()), argv.data());
}

struct ServerOptionsTest : ::testing::Test {
    fs::path dir;
    std::string config;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("strikecell-server-options-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        config = (dir / "net.json").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    void WriteConfig(const std::string& text) { std::ofstream(config) << text; }
};

TEST_F(ServerOptionsTest, AcceptedValuesLandInTheOptions) {
    WriteConfig("{}");
    ParsedServerOptions p = Parse({"--port", "65535", "--workers", "256", "--config", config, "--bind", "127.0.0.1",
                                   "--advertise", "eu-1.example.net", "--stats", "0.5", "--drain", "86400"});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_EQ(p.options.port, 65535);
    EXPECT_EQ(p.options.workers, 256);
    EXPECT_EQ(p.options.config, config);
    EXPECT_EQ(p.options.bind, "127.0.0.1");
    EXPECT_EQ(p.options.advertise, "eu-1.example.net");
    EXPECT_EQ(p.options.statsEvery, 0.5);
    EXPECT_EQ(p.options.drainSeconds, 86400);

    p = Parse({"--port", "1", "--drain", "0", "--port", "27500"});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_EQ(p.options.port, 27500) << "an option given twice keeps its last value";
    EXPECT_EQ(p.options.drainSeconds, 0);
    EXPECT_EQ(p.options.workers, 0) << "no --workers: one per core";
    EXPECT_EQ(p.options.bind, "0.0.0.0");
}

TEST_F(ServerOptionsTest, RefusedCommandLinesExitTwoWithOneLineNamingTheOption) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--port", "0"}, "--port"},
        {{"--port", "65536"}, "--port"},
        {{"--port", "-1"}, "--port"},
        {{"--port", "0x10"}, "--port"},
        {{"--port", "27500x"}, "--port"},
        {{"--port"}, "--port"},
        {{"--workers", "0"}, "--workers"},
        {{"--workers", "257"}, "--workers"},
        {{"--workers", "4294967297"}, "--workers"},
        {{"--stats", "-1"}, "--stats"},
        {{"--stats", "nan"}, "--stats"},
        {{"--drain", "inf"}, "--drain"},
        {{"--drain", "86401"}, "--drain"},
        {{"--config", "/no/such/net.json"}, "no such file: '/no/such/net.json'"},
        {{"--config", "/tmp"}, "not a regular file"},
        {{"--bind", ""}, "--bind"},
        {{"--advertise", std::string(65, 'a')}, "--advertise"},
        {{"--bogus"}, "--bogus"},
    };
    for (const auto& [args, reason] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ParsedServerOptions p = Parse(args);
        EXPECT_FALSE(p.run);
        EXPECT_EQ(p.exitCode, 2);
        EXPECT_NE(p.text.find(reason), std::string::npos) << p.text;
        EXPECT_EQ(p.text.find('\n'), std::string::npos) << p.text;
        EXPECT_EQ(p.text.rfind("strikecell-server: ", 0), 0u) << p.text;
    }
}

// The program itself: help and version on standard output with exit 0 (help used to exit
// 2), refusals as one line on standard error with exit 2.
TEST_F(ServerOptionsTest, TheProgramExitsAsItsCommandLineSays) {
    using programtest::RunProgram;
    const std::string server = SC_SERVER_PATH;

    programtest::Run r = RunProgram({server, "--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* o : {"--port", "--workers", "--config", "--bind", "--advertise", "--stats", "--drain", "--version"})
        EXPECT_NE(r.out.find(o), std::string::npos) << o;

    r = RunProgram({server, "--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, ServerVersionLine() + "\n");
    EXPECT_EQ(ServerVersionLine().rfind("strikecell-server ", 0), 0u);

    r = RunProgram({server, "--port", "70000"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(programtest::Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("--port"), std::string::npos);

    r = RunProgram({server, "--port", "27500", "--config", "/no/such/net.json"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("/no/such/net.json"), std::string::npos) << r.err;

    // Without --port the configuration's port is read within its range.
    WriteConfig(R"({"net": {"server": {"port": 4294967301}}})");
    r = RunProgram({server, "--config", config});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("net.server.port"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("give --port"), std::string::npos) << r.err;

    r = RunProgram({server, "--port", "65535", "--workers", "2", "--config", config});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("65535..65536"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace sc

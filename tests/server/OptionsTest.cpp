// strikecell-server's command line: what it accepts lands in the options, what it refuses
// is one line naming the option and exit code 2; and the built program keeps those promises.
#include "server/Options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/RunProgram.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"

namespace sc {
namespace {

namespace fs = std::filesystem;

ParsedServerOptions Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "strikecell-server");
    std::vector<const char*> argv;
    // The pointers lead into args' own strings, so they are taken after the insert, which moves
    // the strings, and through a reference: a copy in the loop would leave them dangling.
    for (const auto& a : args) argv.push_back(a.c_str());
    return ParseServerOptions(static_cast<int>(argv.size()), argv.data());
}

// The directory name joins process id and test name, so tests running side by side in separate
// processes do not overwrite each other's net.json.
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
    // The temporary stream closes at the end of the statement, so the text is written out before a
    // parse or a child process reads it. A second call replaces the first text.
    void WriteConfig(const std::string& text) { std::ofstream(config) << text; }
};

TEST_F(ServerOptionsTest, AcceptedValuesLandInTheOptions) {
    WriteConfig("{}");
    // 65535, 256 and 86400 are the largest values taken; the refusal test below tries each of them
    // plus one.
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

    p = Parse({"--ws-port", "0", "--web-root", dir.string()});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_EQ(p.options.wsPort, 0) << "0: no WebSocket door, whatever the configuration says";
    EXPECT_EQ(p.options.webRoot, dir.string());
    EXPECT_EQ(Parse({"--ws-port", "28000"}).options.wsPort, 28000);
    // A negative wsPort means the option was absent, which keeps that apart from 0, an explicit
    // off.
    EXPECT_LT(Parse({}).options.wsPort, 0) << "no --ws-port: the configuration's";

    p = Parse({"--port", "1", "--drain", "0", "--port", "27500"});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_EQ(p.options.port, 27500) << "an option given twice keeps its last value";
    EXPECT_EQ(p.options.drainSeconds, 0);
    // 0 is free to mean "not given" because --workers 0 is refused.
    EXPECT_EQ(p.options.workers, 0) << "no --workers: one per core";
    EXPECT_EQ(p.options.bind, "0.0.0.0");
}

TEST_F(ServerOptionsTest, RefusedCommandLinesExitTwoWithOneLineNamingTheOption) {
    // Each case pairs a command line with text its refusal must contain. 4294967297 is 2^32 + 1:
    // cut to 32 bits before the range check it would become 1, a valid worker count. nan compares
    // false with both bounds, so a plain "below or above" test would let it in. 27500x would pass
    // a parser that stops at the first non-digit, and 0x10 one that takes hexadecimal.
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
        {{"--ws-port", "65536"}, "--ws-port"},
        {{"--ws-port", "-1"}, "--ws-port"},
        {{"--web-root", "/no/such/web"}, "--web-root"},
    };
    for (const auto& [args, reason] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ParsedServerOptions p = Parse(args);
        EXPECT_FALSE(p.run);
        EXPECT_EQ(p.exitCode, 2);
        EXPECT_NE(p.text.find(reason), std::string::npos) << p.text;
        // The text holds no line break of its own, so a caller can print it as a single line.
        EXPECT_EQ(p.text.find('\n'), std::string::npos) << p.text;
        // rfind from position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(p.text.rfind("strikecell-server: ", 0), 0u) << p.text;
    }
}

// A certificate and a private key are accepted only as a pair. An origin is a scheme, a host and
// an optional port with nothing after them: a trailing slash alone gets it refused.
TEST_F(ServerOptionsTest, TheWebSocketDoorsConfigurationIsCheckedKeyByKey) {
    struct Case {
        const char* json;
        bool ok;
        const char* says;  // in the error line when refused
    } cases[] = {
        {R"({})", true, ""},
        {R"({"port": 28000, "certificate": "c.pem", "privateKey": "k.pem",
             "origins": ["https://play.example.org", "http://localhost:8080"]})", true, ""},
        {R"({"port": 70000})", false, "port"},
        {R"({"port": "28000"})", false, "port"},
        {R"({"certificate": "c.pem"})", false, "both a certificate and a privateKey"},
        {R"({"privateKey": "k.pem"})", false, "both a certificate and a privateKey"},
        {R"({"origins": "https://play.example.org"})", false, "origins"},
        {R"({"origins": ["https://play.example.org/"]})", false, "'https://play.example.org/' is no origin"},
        {R"({"origins": ["play.example.org"]})", false, "is no origin"},
        {R"({"origins": ["ftp://play.example.org"]})", false, "is no origin"},
        {R"({"origins": [7]})", false, "origins"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // A new log per case keeps an earlier case's error from satisfying this one's check.
        // Capture starts before the load so that Contains has the lines to search.
        Log log;
        log.StartCapture();
        Config config;
        // The case's JSON becomes the webSocket object; the three closing braces end server, net
        // and the root.
        ASSERT_TRUE(config.LoadText(std::string(R"({"net": {"server": {"webSocket": )") + c.json + "}}}", log));
        WsDoorConfig out;
        EXPECT_EQ(ReadWsDoorConfig(config, log, out), c.ok);
        if (!c.ok) {
            EXPECT_TRUE(log.Contains(c.says, LogLevel::Error));
        }
    }
    Log log;
    Config config;
    ASSERT_TRUE(config.LoadText(R"({"net": {"server": {"webSocket": {"port": 28000, "origins": ["https://a.example"]}}}})", log));
    WsDoorConfig out;
    ASSERT_TRUE(ReadWsDoorConfig(config, log, out));
    EXPECT_EQ(out.port, 28000);
    EXPECT_EQ(out.origins, std::vector<std::string>{"https://a.example"});
}

// The program itself: help and version on standard output with exit 0 (help used to exit
// 2), refusals as one line on standard error with exit 2.
TEST_F(ServerOptionsTest, TheProgramExitsAsItsCommandLineSays) {
    using programtest::RunProgram;
    const std::string server = SC_SERVER_PATH;

    programtest::Run r = RunProgram({server, "--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* o : {"--port", "--workers", "--config", "--bind", "--advertise", "--ws-port", "--web-root", "--stats",
                          "--drain", "--version"})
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
    // 4294967301 is 2^32 + 5, which would shrink to port 5 if it were narrowed before the range
    // check.
    r = RunProgram({server, "--config", config});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("net.server.port"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("give --port"), std::string::npos) << r.err;

    // Workers take consecutive ports from --port up, so two of them starting at 65535 would need
    // 65536. The file still holds the bad port from above, yet with --port given the error is
    // about the range.
    r = RunProgram({server, "--port", "65535", "--workers", "2", "--config", config});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("65535..65536"), std::string::npos) << r.err;

    // A door that cannot serve stops the start, saying which file is at fault.
    const std::string cert = (dir / "missing.pem").string();
    // Both keys are set, so the pair check passes and the start gets as far as the file itself,
    // which was never written.
    WriteConfig(R"({"net": {"applications": {"first": "x"}, "server": {"webSocket": {"certificate": ")" + cert +
                R"(", "privateKey": ")" + cert + R"("}}}})");
    // The process id spreads the port over 20000 to 39999, so test processes running side by side
    // rarely pick the same one.
    const int port = 20000 + ::getpid() % 20000;
    r = RunProgram({server, "--port", std::to_string(port), "--ws-port", std::to_string(port), "--workers", "1",
                    "--bind", "127.0.0.1", "--config", config});
    // 1 and not 2: the command line was acceptable, it is the start that failed.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("certificate '" + cert + "' cannot be read"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace sc

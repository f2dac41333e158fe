// The game's command line: what it accepts lands in the options, what it refuses is one
// line naming the option and exit code 2; and the built program keeps those promises.
#include "client/Options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace strikecell {
namespace {

namespace fs = std::filesystem;

// Checks the command line at two levels: the first tests call ParseOptions in this process and
// inspect the result, the last two start the built program and inspect its exit code and output.
// Each test works in a temporary folder of its own, which SetUp fills with a minimal JSON file, a
// malformed one and a subfolder, and TearDown deletes. Parse supplies the program name, so the
// tests list only the arguments after it. A result with run false means stop, and its exitCode
// tells a refusal (2) from a request such as --help (0).
struct OptionsTest : ::testing::Test {
    fs::path dir;
    std::string file, badJson, folder;

    void SetUp() override {
        // Process id and test name together keep tests that run at the same time in separate
        // processes out of each other's files.
        dir = fs::temp_directory_path() /
              ("strikecell-options-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Creates dir as well as the subfolder, so it has to come before the files are written.
        fs::create_directories(dir / "folder");
        file = (dir / "ok.json").string();
        badJson = (dir / "bad.json").string();
        folder = (dir / "folder").string();
        // The stream is a temporary that closes at the end of the statement, so the content is on
        // disk before a test reads it.
        std::ofstream(file) << "{}";
        std::ofstream(badJson) << "{not json";
    }
    void TearDown() override { fs::remove_all(dir); }

    // The pointers in argv refer to the strings in args, which live only until this returns, so
    // nothing in the result may point into the command line. Unlike main's argv, the array has no
    // null after the last argument; the count alone marks the end.
    static ParsedOptions Parse(std::vector<std::string> args) {
        args.insert(args.begin(), "strikecell");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        return ParseOptions(static_cast<int>(argv.size()), argv.data());
    }
};

TEST_F(OptionsTest, AcceptedValuesLandInTheOptions) {
    // The frame count and the seed are the largest accepted: the refused cases below hold each of
    // them plus one. The same file can serve as configuration and script, since parsing asks only
    // for a regular file.
    ParsedOptions p = Parse({"--headless", "--frames", "100000000", "--seed", "18446744073709551615", "--dt", "0.02",
                             "--prefs", ":memory:", "--config", file, "--script", file, "--name", "host",
                             "--realtime", "--dump-prefs"});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_TRUE(p.options.headless);
    EXPECT_EQ(p.options.frames, kMaxFrames);
    EXPECT_EQ(p.options.seed, 18446744073709551615ull);
    EXPECT_FLOAT_EQ(p.options.dt, 0.02f);
    EXPECT_EQ(p.options.prefs, ":memory:");
    EXPECT_EQ(p.options.config, file);
    EXPECT_EQ(p.options.script, file);
    EXPECT_EQ(p.options.name, "host");
    EXPECT_TRUE(p.options.realtime);
    EXPECT_TRUE(p.options.dumpPrefs);

    // new.db does not exist yet; a store is accepted as long as its folder does. Zero frames is a
    // valid count, distinct from leaving --frames out.
    p = Parse({"--window", "1600x900", "--fullscreen", "--touch", "--no-vsync", "--screenshot", "shot.png",
               "--frames", "0", "--seed", "0", "--seed", "7", "--prefs", (dir / "new.db").string()});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_EQ(p.options.window.width, 1600);
    EXPECT_EQ(p.options.window.height, 900);
    EXPECT_TRUE(p.options.window.fullscreen);
    EXPECT_TRUE(p.options.window.touch);
    EXPECT_FALSE(p.options.window.vsync);
    EXPECT_EQ(p.options.screenshot, "shot.png");
    EXPECT_EQ(p.options.frames, 0);
    EXPECT_EQ(p.options.seed, 7u) << "an option given twice keeps its last value";

    p = Parse({"--headless", "--bot", "--name", "b7", "--region", "us", "--room", "24680", "--missions", "3"});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_TRUE(p.options.bot);
    EXPECT_EQ(p.options.name, "b7");
    EXPECT_EQ(p.options.region, "us");
    EXPECT_EQ(p.options.room, "24680");
    EXPECT_EQ(p.options.missions, 3);
    p = Parse({"--headless", "--bot"});
    ASSERT_TRUE(p.run) << p.text;
    EXPECT_TRUE(p.options.room.empty()) << "no code: quick play";
    EXPECT_EQ(p.options.missions, -1) << "no --missions: until stopped";

    p = Parse({});
    ASSERT_TRUE(p.run);
    // The -1 can only come from the default, because \"--frames -1\" is refused on the command
    // line; the same holds for --missions.
    EXPECT_EQ(p.options.frames, -1) << "no --frames runs until quit";
    EXPECT_EQ(p.options.seed, 1u);
    EXPECT_TRUE(p.options.window.vsync);
}

TEST_F(OptionsTest, RefusedCommandLinesExitTwoWithOneLineNamingTheOption) {
    struct Case {
        std::vector<std::string> args;
        std::string reason;  // in the one line
    };
    // Many rows sit just past a limit: 2147483648 is 2^31, one more than a 32-bit int holds, and
    // 18446744073709551616 is 2^64, one more than a 64-bit seed holds. Of the room codes, 54680
    // fails on its first digit alone, while 24680 is accepted above. {folder} and {file} stand for
    // paths known only at run time.
    const std::vector<Case> cases = {
        {{"--frames", "2147483648"}, "--frames"},  // used to wrap to a negative count: run forever
        {{"--frames", "4294967296"}, "--frames"},  // used to wrap to 0 frames
        {{"--frames", "100000001"}, "--frames"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "1e3"}, "--frames"},
        {{"--frames", "0x10"}, "--frames"},
        {{"--frames", " 5"}, "--frames"},
        {{"--frames"}, "--frames"},
        {{"--seed", "-1"}, "--seed"},  // used to become 2^64 - 1
        {{"--seed", ""}, "--seed"},
        {{"--seed", "18446744073709551616"}, "--seed"},
        {{"--seed", "+5"}, "--seed"},
        {{"--dt", "nan"}, "--dt"},
        {{"--dt", "inf"}, "--dt"},
        {{"--dt", "0"}, "--dt"},
        {{"--dt", "1"}, "--dt"},
        {{"--dt", "0.1s"}, "--dt"},
        {{"--window", "63x720"}, "--window"},
        {{"--window", "99999999999x720"}, "--window"},
        {{"--window", "1280x"}, "--window"},
        {{"--config", "/no/such/strikecell.json"}, "no such file: '/no/such/strikecell.json'"},
        {{"--config", "{folder}"}, "not a regular file"},
        {{"--script", "{folder}"}, "not a regular file"},  // used to pass as an empty script
        {{"--script", "/dev/null"}, "not a regular file"},
        {{"--script", "/no/such/script.txt"}, "no such file"},
        {{"--prefs", "/no/such/folder/prefs.db"}, "no such folder for the store: '/no/such/folder'"},
        {{"--prefs", "{folder}"}, "folder"},
        {{"--bogus"}, "--bogus"},
        {{"--headless", "--screenshot", "x.png"}, "--screenshot needs the window"},
        {{"--bot"}, "--bot needs --headless"},
        {{"--headless", "--bot", "--script", "{file}"}, "takes no --script"},
        {{"--headless", "--room", "24680"}, "--bot"},
        {{"--headless", "--missions", "2"}, "--bot"},
        {{"--headless", "--region", "eu"}, "--bot"},
        {{"--headless", "--bot", "--room", "00000"}, "not a room code"},  // quick play's: no --room
        {{"--headless", "--bot", "--room", "54680"}, "not a room code"},
        {{"--headless", "--bot", "--room", "2468"}, "not a room code"},
        {{"--headless", "--bot", "--room", "24a80"}, "not a room code"},
        {{"--headless", "--bot", "--room", "246800"}, "not a room code"},
        {{"--headless", "--bot", "--region", "mars"}, "--region"},
        {{"--headless", "--bot", "--region", "EU"}, "--region"},
        {{"--headless", "--bot", "--missions", "0"}, "--missions"},
        {{"--headless", "--bot", "--missions", "-1"}, "--missions"},
        {{"--headless", "--bot", "--missions", "1000001"}, "--missions"},
        {{"--headless", "--bot", "--missions", "2x"}, "--missions"},
    };
    // Taken by value, since the placeholders are replaced in the copy and the table is const.
    for (Case c : cases) {
        for (auto& a : c.args) {
            if (a == "{folder}") a = folder;
            if (a == "{file}") a = file;
        }
        // Set after the replacement, so a failure prints the arguments as they were really passed.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ParsedOptions p = Parse(c.args);
        EXPECT_FALSE(p.run);
        EXPECT_EQ(p.exitCode, 2);
        EXPECT_NE(p.text.find(c.reason), std::string::npos) << p.text;
        // No line break even at the end, unlike the version text, which carries its own.
        EXPECT_EQ(p.text.find('\n'), std::string::npos) << p.text;
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for the prefix.
        EXPECT_EQ(p.text.rfind("strikecell: ", 0), 0u) << p.text;
    }
}

TEST_F(OptionsTest, HelpAndVersionStopWithExitZero) {
    ParsedOptions help = Parse({"--help"});
    EXPECT_FALSE(help.run);
    EXPECT_EQ(help.exitCode, 0);
    // This list is kept by hand: a new option is checked against the help text only once its name
    // is added here.
    for (const char* o : {"--headless", "--frames", "--dt", "--seed", "--prefs", "--config", "--script", "--name",
                          "--realtime", "--dump-prefs", "--window", "--fullscreen", "--touch", "--no-vsync",
                          "--screenshot", "--version", "--bot", "--region", "--room", "--missions"})
        EXPECT_NE(help.text.find(o), std::string::npos) << o;

    ParsedOptions version = Parse({"--version"});
    EXPECT_FALSE(version.run);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.text, VersionLine() + "\n");
    EXPECT_EQ(VersionLine().rfind("strikecell ", 0), 0u);
    EXPECT_GT(VersionLine().size(), std::string("strikecell ").size());
}

// The program itself: what it prints where, and its exit code.
TEST_F(OptionsTest, TheProgramExitsAsItsCommandLineSays) {
    using programtest::RunProgram;
    const std::string game = SC_CLIENT_PATH;

    programtest::Run r = RunProgram({game, "--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("--frames"), std::string::npos);

    r = RunProgram({game, "--version"});
    EXPECT_EQ(r.exitCode, 0);
    // An exact comparison, so nothing else may be printed to standard output along with the
    // version.
    EXPECT_EQ(r.out, VersionLine() + "\n");

    struct Case {
        std::vector<std::string> args;
        std::string inErr;
    };
    // --headless keeps a line that is accepted by mistake from opening a window, and --frames 0,
    // where given, lets it end without playing.
    const std::vector<Case> refused = {
        {{"--headless", "--prefs", ":memory:", "--frames", "2147483648"}, "--frames"},
        {{"--headless", "--prefs", ":memory:", "--seed", "-1", "--frames", "0"}, "--seed"},
        {{"--headless", "--prefs", ":memory:", "--script", folder}, "not a regular file"},
        {{"--headless", "--prefs", ":memory:", "--config", "/no/such/config.json", "--frames", "0"},
         "/no/such/config.json"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), game);
        r = RunProgram(args);
        // A program that accepted the line and ran on shows up here as a timeout, apart from a
        // wrong exit code.
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(programtest::Lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    }

    // A configuration that exists but cannot be read stops the game too, naming the file.
    r = RunProgram({game, "--headless", "--prefs", ":memory:", "--config", badJson, "--frames", "0"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("bad.json"), std::string::npos) << r.err;

    // The counterpart to the refusals: an empty JSON object is a complete configuration, and the
    // program ends by itself after three frames.
    r = RunProgram({game, "--headless", "--prefs", ":memory:", "--config", file, "--frames", "3"});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The bot client alone on a room service of its own (the game's embedded one on a port of
// this test's): quick play, two missions back to back, a result line each, then it quits.
TEST_F(OptionsTest, TheBotClientPlaysItsMissionsBackToBackAndQuits) {
    // Gives a port from 20000 to 39999 that depends on the process: id 45123 gives 25123.
    const int port = 20000 + ::getpid() % 20000;
    // All three regions lead to the same local port, so the bot reaches the same service whichever
    // one it joins. The comma goes before each entry but the first, as JSON allows none at the
    // end.
    std::string regions;
    for (const char* r : {"asia", "us", "eu"})
        regions += std::string(regions.empty() ? "" : ", ") + "\"" + r + "\": {\"host\": \"127.0.0.1\", \"port\": " +
                   std::to_string(port) + "}";
    const std::string config = (dir / "bot.json").string();
    // The raw string opens three objects, and the three braces after the entries close them.
    std::ofstream(config) << R"({"net": {"regions": {)" << regions << "}}}";
    // No --frames is given, so the mission count is what has to end the run.
    const programtest::Run r = programtest::RunProgram(
        {SC_CLIENT_PATH, "--headless", "--bot", "--name", "solo", "--prefs", ":memory:", "--config", config,
         "--missions", "2"},
        240);
    // Fatal, because the output of a run that was cut short says nothing useful to the checks
    // below.
    ASSERT_FALSE(r.timedOut) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The room is the bot's name with the mission's number, so the second mission must report
    // solo#2 and not the first room again. The map's value is left open.
    EXPECT_NE(r.err.find("bot-result mission=1 room=solo#1 map="), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("bot-result mission=2 room=solo#2 map="), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 missions played; quitting"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace strikecell

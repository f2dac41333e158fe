#pragma once
// The game's command line. Parsing never exits the process: main decides what to do with
// the outcome, so that every refusal can be tested without starting the game.
#include <cstdint>
#include <string>

#include "client/sdl/Desktop.h"

namespace strikecell {

/// The most frames `--frames` may ask for: about nineteen days at 60 frames a second.
inline constexpr int kMaxFrames = 100'000'000;

struct Options {
    bool headless = false;
    int frames = -1;  ///< < 0: until quit
    float dt = 1.0f / 60.0f;
    uint64_t seed = 1;
    std::string prefs;
    std::string config;
    std::string script;
    std::string name;
    bool dumpPrefs = false;
    bool realtime = false;
    WindowSettings window;
    std::string screenshot;
    /// --bot: the bot client (needs --headless). Its nickname is --name.
    bool bot = false;
    std::string region;  ///< "asia", "us" or "eu"; empty: the configured default
    std::string room;    ///< a created room's five-digit code; empty: quick play
    int missions = -1;   ///< < 0: until stopped
};

/// The most missions `--missions` may ask for.
inline constexpr int kMaxMissions = 1'000'000;

/// What the command line asks for: run with `options`, or stop at once with `exitCode`
/// (0 after --help and --version, 2 for a refused command line) after printing `text`
/// (to standard output when the code is 0, else to standard error as one line).
struct ParsedOptions {
    bool run = false;
    int exitCode = 0;
    std::string text;
    Options options;
};

ParsedOptions ParseOptions(int argc, const char* const* argv);

/// "strikecell VERSION", for --version.
std::string VersionLine();

}  // namespace strikecell

/*
 * Turns the command line into an Options struct together with a verdict: run, or stop with a text
 * and an exit code. Validators judge each value while CLI11 parses; numbers and the window size
 * are held as strings until then and converted only after the whole line has passed. Rules that
 * span several options come last, because they need the finished struct. A caller may use the
 * options only when `run` is true, since the early returns leave them partly filled.
 */
#include "client/Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/app/CommandLine.h"

#ifndef SC_VERSION
#error "SC_VERSION must name the build's version (client/CMakeLists.txt)"
#endif

namespace strikecell {
namespace {

using sc::cli::Decimal;
using sc::cli::DecimalIn;
using sc::cli::OneLine;
using sc::cli::RegularFile;

namespace fs = std::filesystem;

// The store's file may be new, but its folder must exist: a missing one is a typo, and
// the store would otherwise make it silently.
CLI::Validator StoreFile() {
    // CLI11 takes an empty string from a validator as approval and any other text as the error
    // message, so the std::string() returns below mean "accepted".
    return CLI::Validator(
        [](std::string& path) {
            if (path == ":memory:") return std::string();
            if (path.empty()) return std::string("the store needs a file name (or :memory:)");
            const fs::path parent = fs::path(path).parent_path();
            std::error_code ec;
            // A bare name such as "prefs.db" has no parent and is taken relative to the current
            // folder. With the error_code overload, a path that cannot be examined counts as no
            // folder instead of throwing.
            if (!parent.empty() && !fs::is_directory(parent, ec))
                return "no such folder for the store: '" + parent.string() + "'";
            // Catches a path like "saves/": its parent "saves" exists, so the check before lets it
            // through.
            if (fs::is_directory(path, ec)) return "the store is a folder, not a file: '" + path + "'";
            return std::string();
        },
        "");
}

CLI::Validator FrameTime() {
    return CLI::Validator(
        [](std::string& text) {
            // strtof would also take "nan", "inf" and trailing garbage; from_chars takes neither.
            float f = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), f);
            // Parsing must use up the whole text: "0.016s" stops at the "s" and is refused. Both
            // bounds are exclusive, so "0" and "1" fail too, and isfinite turns away a parsed NaN
            // or infinity.
            if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(f) || !(f > 0 && f < 1))
                return "'" + text + "' is not a frame time in seconds above 0 and below 1";
            return std::string();
        },
        "");
}

// Splits at the first x of either case: "1280x720" gives w = 1280 and h = 720. Both limits are
// inclusive. On false, w may already have been written while h was not, so use them only after
// true.
bool WindowSize(const std::string& text, int& w, int& h) {
    const size_t x = text.find_first_of("xX");
    return x != std::string::npos && Decimal(text.substr(0, x), w) && Decimal(text.substr(x + 1), h) && w >= 64 &&
           h >= 64 && w <= 16384 && h <= 16384;
}

CLI::Validator WindowSizeCheck() {
    return CLI::Validator(
        [](std::string& text) {
            // These results are thrown away; ParseOptions calls WindowSize again on the same text,
            // so check and conversion cannot disagree.
            int w = 0, h = 0;
            if (!WindowSize(text, w, h))
                return "'" + text + "' is not WIDTHxHEIGHT (each 64 to 16384, e.g. 1280x720)";
            return std::string();
        },
        "");
}

// A room a bot can join by code: five digits, the first 1 to 4 (the menu's created rooms).
// Quick play's "00000" is not one: quick play is the bot without --room.
CLI::Validator RoomCode() {
    return CLI::Validator(
        [](std::string& text) {
            const bool digits = text.size() == 5 && std::all_of(text.begin(), text.end(),
                                                                 [](char c) { return c >= '0' && c <= '9'; });
            // text[0] is read only once the text is known to have five characters. "41234" passes;
            // "51234" and "4123" do not.
            if (!digits || text[0] < '1' || text[0] > '4')
                return "'" + text + "' is not a room code (five digits, the first 1 to 4)";
            return std::string();
        },
        "");
}

}  // namespace

std::string VersionLine() { return std::string("strikecell ") + SC_VERSION; }

ParsedOptions ParseOptions(int argc, const char* const* argv) {
    ParsedOptions out;
    Options& o = out.options;
    // Left empty when the option is not given, which is how the conversions below know to keep the
    // default in Options.
    std::string frames, seed, dt, window;

    CLI::App app("Strikecell: the game, in a window (or without one with --headless).", "strikecell");
    // As before, an option given twice keeps its last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // CLI11 copies the option defaults into each option as it is added, so the policy above must
    // be set before this and the options that follow.
    app.set_version_flag("--version", VersionLine(), "Print the program's name and version and exit");
    app.add_flag("--headless", o.headless, "Run without a window at a fixed frame time");
    app.add_option("--frames", frames, "Frames to run (after a script: that many more); default until quit")
        ->type_name("N")->check(DecimalIn<int>(0, kMaxFrames));
    app.add_option("--dt", dt, "Fixed frame time in seconds (default 1/60)")->type_name("S")->check(FrameTime());
    app.add_option("--seed", seed, "Seed of the device's random generator (default 1)")
        ->type_name("N")->check(DecimalIn<uint64_t>(0, std::numeric_limits<uint64_t>::max()));
    app.add_option("--prefs", o.prefs,
                   "The store's file (default $XDG_DATA_HOME/strikecell/prefs.db); :memory: keeps nothing")
        ->type_name("FILE")->check(StoreFile());
    app.add_option("--config", o.config, "A configuration file read after config/*.json")->type_name("FILE")->check(RegularFile());
    app.add_option("--script", o.script, "Run a scenario script; exits non-zero naming the failing line")
        ->type_name("FILE")->check(RegularFile());
    app.add_option("--name", o.name, "The device's name in log lines, and the bot's nickname")->type_name("NAME");
    app.add_flag("--realtime", o.realtime, "Every frame, scripted ones included, waits for its wall-clock time");
    app.add_flag("--dump-prefs", o.dumpPrefs, "Print every stored key, its type and value as JSON on exit");
    app.add_option("--window", window, "Window size (default 1280x720)")->type_name("WxH")->check(WindowSizeCheck());
    app.add_flag("--fullscreen", o.window.fullscreen, "Open the window full screen");
    app.add_flag("--touch", o.window.touch, "The phone's layout: the mouse works the on-screen controls");
    bool noVsync = false;
    app.add_flag("--no-vsync", noVsync, "Do not wait for the display between frames");
    app.add_option("--screenshot", o.screenshot, "Write the last frame shown as PNG on exit (needs the window)")
        ->type_name("FILE");

    std::string missions;
    auto* bot = app.add_flag("--bot", o.bot, "Play by yourself: menu, room, mission and again (needs --headless)");
    // needs(bot) makes parsing fail when this is given without --bot. The match is exact, so "EU"
    // is refused; the three names are those RegionIndex in the bot client knows.
    app.add_option("--region", o.region, "The bot's region: asia, us or eu (default: the configured one)")
        ->type_name("REGION")->check(CLI::IsMember({"asia", "us", "eu"}))->needs(bot);
    app.add_option("--room", o.room, "The room the bot joins by its code (default: quick play)")
        ->type_name("CODE")->check(RoomCode())->needs(bot);
    app.add_option("--missions", missions, "Missions the bot plays before it quits (default: until stopped)")
        ->type_name("N")->check(DecimalIn<int>(1, kMaxMissions))->needs(bot);

    // The help and version requests derive from CLI::ParseError, so their handlers must stand
    // before the general one; otherwise --help would end as an error with exit code 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out.text = app.help();
        return out;
    } catch (const CLI::CallForAllHelp&) {
        out.text = app.help("", CLI::AppFormatMode::All);
        return out;
    } catch (const CLI::CallForVersion&) {
        out.text = VersionLine() + "\n";
        return out;
    } catch (const CLI::ParseError& e) {
        out.exitCode = 2;
        out.text = "strikecell: " + OneLine(e.what()) + " (see --help)";
        return out;
    }
    // The checks above passed, so these conversions cannot fail.
    if (!frames.empty()) Decimal(frames, o.frames);
    if (!seed.empty()) Decimal(seed, o.seed);
    if (!dt.empty()) std::from_chars(dt.data(), dt.data() + dt.size(), o.dt);
    if (!window.empty()) WindowSize(window, o.window.width, o.window.height);
    if (!missions.empty()) Decimal(missions, o.missions);
    o.window.vsync = !noVsync;
    if (o.headless && !o.screenshot.empty()) {
        out.exitCode = 2;
        out.text = "strikecell: --screenshot needs the window (drop --headless)";
        return out;
    }
    // A missing --headless is reported first: --bot with --script alone gets that message, and the
    // script is refused only once --headless is added.
    if (o.bot && (!o.headless || !o.script.empty())) {
        out.exitCode = 2;
        out.text = o.headless ? "strikecell: --bot plays by itself; it takes no --script"
                              : "strikecell: --bot needs --headless";
        return out;
    }
    // Reached only when parsing and both combination checks have passed; no other path sets it.
    out.run = true;
    return out;
}

}  // namespace strikecell

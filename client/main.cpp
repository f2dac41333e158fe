// strikecell: the game. `--headless` runs it without a window at a fixed frame time.
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "client/Client.h"
#include "content/Content.h"
#include "platform/app/Runtime.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Scene.h"
#include "platform/script/Script.h"

namespace {

// Everything the command line can change, holding the defaults used for options that are not
// given. ParseArgs fills it in, and main reads it to choose between window and headless, to set up
// the runtime and to decide how many frames run.
struct Options {
    bool headless = false;
    int frames = -1;  // < 0: until quit
    float dt = 1.0f / 60.0f;
    uint64_t seed = 1;
    std::string prefs;
    std::string config;
    std::string script;
    std::string name;
    bool dumpPrefs = false;
    bool realtime = false;
    strikecell::WindowSettings window;
    std::string screenshot;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: strikecell [--headless] [--frames N] [--dt S] [--seed N] [--prefs FILE]\n"
                 "                  [--config FILE] [--script FILE] [--name NAME] [--realtime] [--dump-prefs]\n"
                 "                  [--window WxH] [--fullscreen] [--touch] [--no-vsync] [--screenshot FILE]\n"
                 "  --realtime    every frame, scripted ones included, waits for its wall-clock time\n"
                 "  --touch       the phone's layout: the mouse works the on-screen controls\n"
                 "  --screenshot  writes the last frame shown as PNG on exit\n");
}

// Walks the arguments once from left to right, so a repeated option keeps its last value. On the
// first bad argument it prints the reason and returns false, leaving the usage text and the exit
// code to main. Settings read before that point stay in `o`, so `o` is only meant for use after a
// true result.
bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the current one and moves `i` onto it, so the loop's own step
        // then skips the value. The value is not examined here: `--name --touch` sets the name to
        // "--touch" and leaves touch off.
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "strikecell: %s needs a value\n", what);
                return nullptr;
            }
            return argv[++i];
        };
        const char* v = nullptr;
        char* end = nullptr;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--dump-prefs") {
            o.dumpPrefs = true;
        } else if (a == "--realtime") {
            o.realtime = true;
        } else if (a == "--fullscreen") {
            o.window.fullscreen = true;
        } else if (a == "--touch") {
            o.window.touch = true;
        } else if (a == "--no-vsync") {
            o.window.vsync = false;
        } else if (a == "--window") {
            if (!(v = next("--window"))) return false;
            int w = 0, h = 0;
            char x = 0, extra = 0;
            // The fourth conversion exists only to catch trailing text. "1280x720" fills three
            // fields and passes, while "1280x720p" fills four and is refused, as is "1280", which
            // fills one. Each side must lie within 64 to 16384.
            if (std::sscanf(v, "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 64 || h < 64 ||
                w > 16384 || h > 16384) {
                std::fprintf(stderr, "strikecell: bad --window '%s' (WIDTHxHEIGHT, e.g. 1280x720)\n", v);
                return false;
            }
            o.window.width = w;
            o.window.height = h;
        } else if (a == "--screenshot") {
            if (!(v = next("--screenshot"))) return false;
            o.screenshot = v;
        } else if (a == "--frames") {
            if (!(v = next("--frames"))) return false;
            long n = std::strtol(v, &end, 10);
            // `end` stops at the first character that is not part of the number, so "10x" is
            // refused. Zero is accepted and means no frames at all, unlike the default of -1,
            // which sets no limit.
            if (*end || n < 0) { std::fprintf(stderr, "strikecell: bad --frames '%s'\n", v); return false; }
            o.frames = static_cast<int>(n);
        } else if (a == "--dt") {
            if (!(v = next("--dt"))) return false;
            float f = std::strtof(v, &end);
            // Written as a negated range test so that "nan", which strtof accepts, is refused too:
            // every comparison with it is false. Both ends are excluded, so 0 and 1 fail while
            // 0.02 passes.
            if (*end || !(f > 0 && f < 1)) { std::fprintf(stderr, "strikecell: bad --dt '%s'\n", v); return false; }
            o.dt = f;
        } else if (a == "--seed") {
            if (!(v = next("--seed"))) return false;
            o.seed = std::strtoull(v, &end, 10);
            if (*end) { std::fprintf(stderr, "strikecell: bad --seed '%s'\n", v); return false; }
        } else if (a == "--prefs") {
            if (!(v = next("--prefs"))) return false;
            o.prefs = v;
        } else if (a == "--config") {
            if (!(v = next("--config"))) return false;
            o.config = v;
        } else if (a == "--script") {
            if (!(v = next("--script"))) return false;
            o.script = v;
        } else if (a == "--name") {
            if (!(v = next("--name"))) return false;
            o.name = v;
        } else if (a == "--help" || a == "-h") {
            // Help that was asked for ends the program here with code 0, before a window or
            // runtime exists; a bad argument ends with code 2 through main.
            Usage();
            std::exit(0);
        } else {
            std::fprintf(stderr, "strikecell: unknown option '%s'\n", a.c_str());
            return false;
        }
    }
    return true;
}

// The user's data folder: $XDG_DATA_HOME/strikecell, else ~/.local/share/strikecell.
std::string DefaultPrefsPath() {
    namespace fs = std::filesystem;
    // A variable that is set but empty counts as unset, otherwise the path would become relative
    // to the working folder.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return (fs::path(x) / "strikecell" / "prefs.db").string();
    if (const char* h = std::getenv("HOME"); h && *h)
        return (fs::path(h) / ".local" / "share" / "strikecell" / "prefs.db").string();
    return "strikecell-prefs.db";
}

// Every config/*.json beside the program's source tree or the working folder, in name order.
void LoadConfig(sc::Runtime& rt, const std::string& extra) {
    namespace fs = std::filesystem;
    // Passing `ec` makes a missing or unreadable folder give false or an empty listing instead of
    // an exception.
    std::error_code ec;
    for (const char* dir : {SC_SOURCE_DIR "/config", "config"}) {
        if (!fs::is_directory(dir, ec)) continue;
        std::vector<fs::path> files;
        for (auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".json") files.push_back(e.path());
        // Directory iteration has no defined order, so sorting keeps the merge order the same on
        // every machine.
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            sc::Config part;
            if (part.LoadFile(f.string(), rt.log())) rt.config().Merge(part.GetJson(""), rt.log());
        }
        // The first folder that exists is the only one used, even if it holds no JSON files; the
        // working folder's config is read only when the source tree's is absent.
        break;
    }
    // The file given with --config is merged after the folder's files. One that fails to load is
    // skipped and startup goes on.
    if (!extra.empty()) {
        sc::Config part;
        if (part.LoadFile(extra, rt.log())) rt.config().Merge(part.GetJson(""), rt.log());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, o)) {
        Usage();
        return 2;
    }
    if (o.headless && !o.screenshot.empty()) {
        std::fprintf(stderr, "strikecell: --screenshot needs the window (drop --headless)\n");
        return 2;
    }
    // Declared outside the runtime's block so that it outlives both the runtime and the client,
    // which is installed with a reference to it.
    std::unique_ptr<strikecell::Window> window;
    if (!o.headless) {
        std::string why;
        window = strikecell::Window::Open(o.window, &why);
        if (!window) {
            std::fprintf(stderr, "strikecell: %s; run with --headless to play without a window\n", why.c_str());
            return 1;
        }
    }
    // Headless frames are paced only when asked; the window is paced by the display.
    const bool paced = o.headless && o.realtime;
    sc::RuntimeSettings settings;
    settings.seed = o.seed;
    settings.prefsPath = o.prefs.empty() ? DefaultPrefsPath() : o.prefs;
    settings.headless = true;  // the window-less build steps fixed frames either way
    settings.name = o.name;
    int code = 0;
    {
        // Locals are destroyed in reverse order, so at the end of this block the client goes
        // first, then the runtime, and the window only after both.
        sc::Runtime rt(settings);
        LoadConfig(rt, o.config);
        game::content::InstallServices(rt);
        game::content::RegisterGame(rt);
        std::unique_ptr<strikecell::Client> client;
        if (window) {
            std::string why;
            client = strikecell::Client::Install(rt, *window, o.window, &why);
            if (!client) {
                std::fprintf(stderr, "strikecell: %s\n", why.c_str());
                return 1;
            }
        }
        // The client is installed before the first scene loads and told about it afterwards; keep
        // these steps in this order.
        rt.LoadScene(0);
        if (client) client->SceneReady();
        if (!o.script.empty()) {
            sc::ScriptOptions so;
            so.frameDt = o.dt;
            so.realtime = o.realtime;
            std::string error;
            // A failing script only sets the exit code. Any frames asked for, the screenshot and
            // the preference dump still follow.
            if (!sc::RunScript(rt, o.script, so, &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                code = 1;
            }
        }
        // After a script, --frames runs that many more; without either, run until quit.
        if (o.frames >= 0 || o.script.empty()) {
            auto next = std::chrono::steady_clock::now();
            auto last = next;
            // With `frames` at -1 the left test always holds, so only a quit request ends the
            // loop. That request is checked before each frame, so if a script has already asked to
            // quit, no further frame runs.
            for (int i = 0; (o.frames < 0 || i < o.frames) && !rt.quitRequested(); ++i) {
                float dt = o.dt;
                if (client && !o.realtime) {
                    // The window's frames take the time they really took (vsync paces them).
                    auto now = std::chrono::steady_clock::now();
                    // The clamp limits what a stall can do to the game: after a two-second hang
                    // the next frame advances by 0.1 s, not 2 s. The lower bound keeps the step
                    // above zero.
                    dt = std::clamp(std::chrono::duration<float>(now - last).count(), 1e-4f, 0.1f);
                    // On the first pass almost no time has gone by since `last` was set, so the
                    // measured value would be just the lower bound; the fixed step stands in for
                    // it.
                    if (i == 0) dt = o.dt;
                    last = now;
                }
                rt.Frame(dt);
                if (paced) {
                    // The deadline advances from the previous deadline, not from the current time,
                    // so one slow frame is made up by shorter waits after it. The cast drops the
                    // fraction: at 1/60 s each step is 16666 microseconds.
                    next += std::chrono::microseconds(static_cast<long>(o.dt * 1e6f));
                    std::this_thread::sleep_until(next);
                }
            }
        }
        if (client && !o.screenshot.empty()) {
            std::string why;
            if (!client->SaveScreenshot(o.screenshot, &why)) {
                std::fprintf(stderr, "strikecell: screenshot: %s\n", why.c_str());
                // Keeps a code already set by a failed script; otherwise a failed screenshot makes
                // the exit code 1.
                code = code ? code : 1;
            }
        }
        // Printed inside the block because the preferences belong to the runtime, and after all
        // frames so that their changes are included.
        if (o.dumpPrefs) std::printf("%s\n", rt.prefs().DumpJson().c_str());
    }
    return code;
}

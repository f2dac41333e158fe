// strikecell: the game. `--headless` runs it without a window at a fixed frame time.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "client/Client.h"
#include "client/Options.h"
#include "client/Startup.h"
#include "content/Content.h"
#include "platform/app/Runtime.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Scene.h"
#include "platform/script/Script.h"

namespace {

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

// SIGTERM and SIGINT end a bot client's run between two frames, so that it leaves its room
// and writes its store as when it quits.
volatile std::sig_atomic_t stopRequested = 0;
extern "C" void RequestStop(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
    strikecell::ParsedOptions parsed = strikecell::ParseOptions(argc, argv);
    if (!parsed.run) {
        std::fprintf(parsed.exitCode == 0 ? stdout : stderr, "%s%s", parsed.text.c_str(),
                     parsed.exitCode == 0 ? "" : "\n");
        return parsed.exitCode;
    }
    const strikecell::Options& o = parsed.options;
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
        sc::Runtime rt(settings);
        if (!strikecell::LoadConfigFiles(rt, {SC_SOURCE_DIR "/config", "config"}, o.config)) return 2;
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
        if (o.bot) {
            strikecell::BotClientSettings bot;
            bot.name = o.name;
            bot.region = o.region;
            bot.room = o.room;
            bot.missions = o.missions;
            strikecell::InstallBotClient(rt, bot);
            std::signal(SIGTERM, RequestStop);
            std::signal(SIGINT, RequestStop);
        }
        rt.LoadScene(0);
        if (client) client->SceneReady();
        if (!o.script.empty()) {
            sc::ScriptOptions so;
            so.frameDt = o.dt;
            so.realtime = o.realtime;
            std::string error;
            if (!sc::RunScript(rt, o.script, so, &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                code = 1;
            }
        }
        // After a script, --frames runs that many more; without either, run until quit.
        if (o.frames >= 0 || o.script.empty()) {
            auto next = std::chrono::steady_clock::now();
            auto last = next;
            for (int i = 0; (o.frames < 0 || i < o.frames) && !rt.quitRequested(); ++i) {
                if (stopRequested) {
                    rt.log().Info("stopped by a signal");
                    break;
                }
                float dt = o.dt;
                if (client && !o.realtime) {
                    // The window's frames take the time they really took (vsync paces them).
                    auto now = std::chrono::steady_clock::now();
                    dt = std::clamp(std::chrono::duration<float>(now - last).count(), 1e-4f, 0.1f);
                    if (i == 0) dt = o.dt;
                    last = now;
                }
                rt.Frame(dt);
                if (paced) {
                    next += std::chrono::microseconds(static_cast<long>(o.dt * 1e6f));
                    std::this_thread::sleep_until(next);
                }
            }
        }
        if (client && !o.screenshot.empty()) {
            std::string why;
            if (!client->SaveScreenshot(o.screenshot, &why)) {
                std::fprintf(stderr, "strikecell: screenshot: %s\n", why.c_str());
                code = code ? code : 1;
            }
        }
        if (o.dumpPrefs) std::printf("%s\n", rt.prefs().DumpJson().c_str());
    }
    return code;
}

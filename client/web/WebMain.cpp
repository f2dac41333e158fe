// strikecell in a web page: the desktop's game and client, with the browser driving the
// frames (emscripten_set_main_loop: a frame must return to the page), the store's file on
// IndexedDB (IDBFS), and data/ and config/ packed beside the program. The page around it
// is client/web/index.html.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "client/Client.h"
#include "client/Startup.h"
#include "client/gl/GlOutput.h"
#include "client/sdl/Desktop.h"
#include "client/web/StoreRescue.h"
#include "client/web/StoreSync.h"
#include "client/web/WebSocketWire.h"
#include "content/Content.h"
#include "platform/app/Runtime.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/net/NetClient.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Scene.h"
#include "platform/ui/RectTransform.h"

namespace strikecell {
namespace {

// Where the page's file system keeps what lasts (data/ and config/ are packed at /data
// and /config).
constexpr const char* kStoreDir = "/store";
constexpr const char* kPrefsPath = "/store/prefs.db";

// The whole page's game: made once, lives as long as the page.
struct WebGame {
    std::unique_ptr<Window> window;
    std::unique_ptr<sc::Runtime> rt;
    std::unique_ptr<Client> client;
    std::unique_ptr<StoreSync> sync;
    double last = 0;
    bool started = false;
    std::string answer;  // the last sc_web_query's, kept for the page to read
};

// The page's side, in its own language. Module.scShowMessage is the page's (index.html).
EM_JS(void, ShowPageMessageJs, (const char* text), {
    if (Module.scShowMessage) Module.scShowMessage(UTF8ToString(text));
    else console.error(UTF8ToString(text));
});

// IndexedDB under `dir`, read back before the game opens its store. Each copy to it
// carries a generation number (the file "generation"), and so does what the page keeps in
// localStorage when it is hidden or closed: an IndexedDB write started then may never end,
// a localStorage write always does. The next load takes the kept values back when their
// generation is newer than the file's (TakeKeptValues).
EM_JS(void, MountStore, (const char* dirText), {
    var dir = UTF8ToString(dirText);
    var genFile = dir + "/generation";
    var keptKey = "strikecell.store.kept";
    var store = Module.scStore = {loaded: false, copying: false, saves: 0, gen: 0, error: ""};
    store.bump = function() {
        store.gen++;
        try { FS.writeFile(genFile, String(store.gen)); } catch (e) {}
    };
    store.copy = function(done) {
        store.bump();
        var gen = store.gen;
        FS.syncfs(false, function(err) {
            if (err) {
                console.error("strikecell: the store could not be saved to the browser: " + err);
            } else {
                store.saves++;
                try {
                    var kept = JSON.parse(localStorage.getItem(keptKey) || "null");
                    if (kept && kept.gen <= gen) localStorage.removeItem(keptKey);
                } catch (e) {}
            }
            if (done) done();
        });
    };
    store.keep = function() {
        if (!store.loaded || !Module.scGame) return;
        var values = Module.ccall("sc_web_query", "string", ["number", "string"], [Module.scGame, "prefs"]);
        if (!values) return;
        store.copy(null);
        try {
            localStorage.setItem(keptKey, JSON.stringify({gen: store.gen, values: values}));
        } catch (e) {
            console.error("strikecell: the store's values could not be kept as the page closed: " + e);
        }
    };
    store.takeKept = function() {
        var kept = null;
        try { kept = JSON.parse(localStorage.getItem(keptKey) || "null"); } catch (e) {}
        return kept && typeof kept.values === "string" && kept.gen > store.gen ? kept.values : "";
    };
    FS.mkdir(dir);
    FS.mount(IDBFS, {}, dir);
    FS.syncfs(true, function(err) {
        if (err) {
            store.error = String(err);
            console.error("strikecell: the browser's storage cannot be read (" + err +
                          "); what is stored now lasts only while this page is open");
        }
        try { store.gen = parseInt(FS.readFile(genFile, {encoding: "utf8"}), 10) || 0; } catch (e) {}
        store.loaded = true;
    });
    document.addEventListener("visibilitychange", function() {
        if (document.visibilityState === "hidden") store.keep();
    });
    window.addEventListener("pagehide", store.keep);
});

EM_JS(int, StoreLoadedJs, (), { return Module.scStore.loaded ? 1 : 0; });
EM_JS(int, StoreCopyingJs, (), { return Module.scStore.copying ? 1 : 0; });

EM_JS(void, CopyStore, (), {
    Module.scStore.copying = true;
    Module.scStore.copy(function() { Module.scStore.copying = false; });
});

// The values the page kept when it last closed, when newer than the store's file; "" else.
// The caller frees the text.
EM_JS(char*, TakeKeptValuesJs, (), {
    var text = Module.scStore.takeKept();
    var n = lengthBytesUTF8(text) + 1;
    var p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
});

// One part of the page's location ("protocol", "hostname", "port", "search"). The caller
// frees the text.
EM_JS(char*, PageLocationPartJs, (const char* part), {
    var text = String(location[UTF8ToString(part)] || "");
    var n = lengthBytesUTF8(text) + 1;
    var p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
});

EM_JS(int, PageWidth, (), { return window.innerWidth | 0; });
EM_JS(int, PageHeight, (), { return window.innerHeight | 0; });
EM_JS(int, TouchDevice, (), { return (navigator.maxTouchPoints > 0 || "ontouchstart" in window) ? 1 : 0; });
EM_JS(void, GameStarted, (), { if (Module.scStarted) Module.scStarted(); });
EM_JS(void, PublishGame, (void* game), { Module.scGame = game; });

void ShowPageMessage(const std::string& text) { ShowPageMessageJs(text.c_str()); }
bool StoreLoaded() { return StoreLoadedJs() != 0; }
bool StoreCopying() { return StoreCopyingJs() != 0; }

std::string TakeKeptValues() {
    char* p = TakeKeptValuesJs();
    std::string text = p ? p : "";
    std::free(p);
    return text;
}

std::string PageLocationPart(const char* part) {
    char* p = PageLocationPartJs(part);
    std::string text = p ? p : "";
    std::free(p);
    return text;
}

// Every region's endpoint becomes the room service's WebSocket door as the page finds it
// (ws::ChooseEndpoint); a page cannot serve rooms in-process.
void PointAtRoomService(sc::Runtime& rt) {
    sc::Config& config = rt.config();
    config.Set("net.embeddedServer.enabled", "false");
    ws::PageLocation page;
    page.protocol = PageLocationPart("protocol");
    page.hostname = PageLocationPart("hostname");
    page.search = PageLocationPart("search");
    const std::string port = PageLocationPart("port");
    page.port = port.empty() ? 0 : std::atoi(port.c_str());
    for (const std::string& region : config.Keys("net.regions")) {
        const std::string key = "net.regions." + region;
        std::string why;
        const int wsPort = config.GetInt(key + ".wsPort", 0, sc::Range{0, 65535}, rt.log());
        const std::optional<ws::Endpoint> e = ChooseEndpoint(page, config.GetString(key + ".host"), wsPort, &why);
        if (!e) {
            rt.log().Error("net: " + why + "; region '" + region + "' keeps its configured endpoint");
            continue;
        }
        config.Set(key + ".host", e->host);
        config.Set(key + ".port", std::to_string(e->port));
    }
}

bool Start(WebGame& g) {
    WindowSettings ws;
    ws.width = std::max(64, PageWidth());
    ws.height = std::max(64, PageHeight());
    // A phone or tablet gets the on-screen controls; a mouse and keyboard the desktop's.
    ws.touch = TouchDevice() != 0;
    std::string why;
    g.window = Window::Open(ws, &why);
    if (!g.window) {
        ShowPageMessage("Strikecell cannot draw in this browser: " + why);
        return false;
    }
    sc::RuntimeSettings settings;
    settings.prefsPath = kPrefsPath;
    settings.headless = true;  // frames are stepped by the page, not by a clock of the runtime's
    g.rt = std::make_unique<sc::Runtime>(settings);
    sc::Runtime& rt = *g.rt;
    LoadConfigFiles(rt, {"/config"}, "");
    rt.config().Set("paths.data", "/data");
    rt.config().Set("client.font", "/fonts/DejaVuSans.ttf");
    PointAtRoomService(rt);
    game::content::InstallServices(rt);
    game::content::RegisterGame(rt);
    g.client = Client::Install(rt, *g.window, ws, &why);
    if (!g.client) {
        ShowPageMessage("Strikecell cannot draw in this browser: " + why);
        return false;
    }
    // The page was closed before its last values reached the file: they are taken back
    // (and copied to the file at the next write-through).
    if (const std::string kept = TakeKeptValues(); !kept.empty()) ApplyStoreDump(rt.prefs(), kept, rt.log());
    g.sync = std::make_unique<StoreSync>(0);
    rt.LoadScene(0);
    g.client->SceneReady();
    GameStarted();
    return true;
}

void Frame(void* arg) {
    WebGame& g = *static_cast<WebGame*>(arg);
    const double now = emscripten_get_now() / 1000.0;
    if (!g.started) {
        if (!StoreLoaded()) return;
        g.started = true;
        g.last = now;
        if (!Start(g)) emscripten_cancel_main_loop();
        return;
    }
    // The frames take the time they really took (the browser paces them to the display).
    const float dt = std::clamp(static_cast<float>(now - g.last), 1e-4f, 0.1f);
    g.last = now;
    g.rt->Frame(dt);
    if (g.sync->Due(g.rt->prefs().commits(), now, StoreCopying())) CopyStore();
    if (g.rt->quitRequested()) {
        emscripten_cancel_main_loop();
        CopyStore();
        ShowPageMessage("Strikecell has closed. Reload the page to play again.");
    }
}

// Where an interface object is in the page, in CSS pixels from the top left.
std::string RectOf(WebGame& g, const std::string& name) {
    sc::GameObject* o = g.rt->scene().Find(name);
    sc::RectTransform* rt = o ? o->GetComponent<sc::RectTransform>() : nullptr;
    std::optional<sc::Rect> r = rt ? rt->ScreenRect() : std::nullopt;
    if (!r) return "";
    // The interface-to-window map is affine: read it off two points.
    const GlOutput& out = g.client->output();
    const sc::Vec2 a = out.WindowToInterface({0, 0}), b = out.WindowToInterface({1, 1});
    const float sx = 1 / (b.x - a.x), sy = 1 / (b.y - a.y);
    const double dpr = emscripten_get_device_pixel_ratio();
    auto win = [&](sc::Vec2 ui) { return sc::Vec2{(ui.x - a.x) * sx, (ui.y - a.y) * sy}; };
    const sc::Vec2 p = win({r->min.x, r->max.y}), q = win({r->max.x, r->min.y});
    return std::to_string(p.x / dpr) + " " + std::to_string(p.y / dpr) + " " + std::to_string((q.x - p.x) / dpr) +
           " " + std::to_string((q.y - p.y) / dpr);
}

}  // namespace
}  // namespace strikecell

extern "C" {

/// What the page (and the browser test) may ask of the running game: "scene" (its name),
/// "rect NAME" (an interface object's place: left top width height in CSS pixels, empty
/// when it is not shown), "prefs" (the store as JSON) and "players" (how many are in the
/// room the game is in, 0 when in none). Empty before the game started.
EMSCRIPTEN_KEEPALIVE const char* sc_web_query(void* game, const char* what) {
    auto& g = *static_cast<strikecell::WebGame*>(game);
    const std::string q = what ? what : "";
    g.answer.clear();
    if (!g.rt || !g.client) return g.answer.c_str();
    if (q == "scene") g.answer = g.rt->scene().name();
    else if (q.rfind("rect ", 0) == 0) g.answer = strikecell::RectOf(g, q.substr(5));
    else if (q == "prefs") g.answer = g.rt->prefs().DumpJson();
    else if (q == "players") {
        const sc::NetClient* net = g.rt->GetService<sc::NetClient>();
        g.answer = std::to_string(net && net->InRoom() ? net->RoomPlayerCount() : 0);
    }
    return g.answer.c_str();
}

}  // extern "C"

int main() {
    // Lives as long as the page: the browser calls Frame with it after main has returned.
    auto* game = new strikecell::WebGame();
    strikecell::MountStore(strikecell::kStoreDir);
    strikecell::PublishGame(game);
    emscripten_set_main_loop_arg(strikecell::Frame, game, 0, false);
    return 0;
}

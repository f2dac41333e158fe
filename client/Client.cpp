#include "client/Client.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include "client/gl/GlOutput.h"
#include "client/sdl/SdlAudio.h"
#include "bots/Bots.h"
#include "common/DetectObstruction.h"
#include "common/Scenes.h"
#include "frontend/ManagerMenu.h"
#include "frontend/StoredKeys.h"
#include "content/Content.h"
#include "platform/core/Log.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/app/Service.h"
#include "platform/audio/Audio.h"
#include "platform/core/DataReader.h"
#include "platform/input/Input.h"
#include "platform/input/TouchControls.h"
#include "platform/net/NetClient.h"
#include "platform/render/DrawList.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasDraw.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace strikecell {

namespace {

// F3: frames per second, the frame split into simulation and drawing, the room.
class Diagnostics final : public sc::Service {
public:
    Diagnostics(sc::Runtime& rt, DesktopInput& input, GlOutput& output) : rt_(rt), input_(input), output_(output) {}
    void BeginFrame() override {
        auto now = std::chrono::steady_clock::now();
        double frameMs = std::chrono::duration<double, std::milli>(now - last_).count();
        last_ = now;
        avg_ = avg_ <= 0 ? frameMs : avg_ * 0.9 + frameMs * 0.1;
        // The last frame's own simulation, not the frame minus drawing: event handling,
        // the network and presenting are neither.
        const double simMs = rt_.time().simulationSeconds * 1000.0;
        sim_ = sim_ <= 0 ? simMs : sim_ * 0.9 + simMs * 0.1;
        if (!input_.diagnostics) {
            output_.overlay.clear();
            return;
        }
        const auto& st = output_.stats();
        char buf[160];
        output_.overlay.clear();
        std::snprintf(buf, sizeof buf, "%.0f fps  %.1f ms", avg_ > 0 ? 1000.0 / avg_ : 0.0, avg_);
        output_.overlay.push_back(buf);
        std::snprintf(buf, sizeof buf, "simulation %.2f ms  drawing %.1f ms", sim_, st.drawMs);
        output_.overlay.push_back(buf);
        std::snprintf(buf, sizeof buf, "%d items  %d draw calls", st.items, st.drawCalls);
        output_.overlay.push_back(buf);
        auto* net = rt_.GetService<sc::NetClient>();
        std::string room = rt_.prefs().GetString("Code", "");
        if (net && net->InRoom()) {
            const float rtt = net->RoundTripMs();
            char trip[32];
            if (rtt >= 0)
                std::snprintf(trip, sizeof trip, "%.0f ms", rtt);
            else
                std::snprintf(trip, sizeof trip, "%s", net->IsOfflineMode() ? "none" : "in process");
            std::snprintf(buf, sizeof buf, "peers %d/%d  round trip %s  room %s%s", net->RoomPlayerCount(),
                          net->RoomMaxPeers(), trip, room.empty() ? "-" : room.c_str(),
                          net->IsOfflineMode() ? " (offline)" : "");
        } else {
            std::snprintf(buf, sizeof buf, "not in a room");
        }
        output_.overlay.push_back(buf);
    }

private:
    sc::Runtime& rt_;
    DesktopInput& input_;
    GlOutput& output_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    double avg_ = 0;
    double sim_ = 0;  // ms, smoothed like avg_
};

// The phone's on-screen controls (--touch), drawn among the canvases at their own
// canvas's place, so that a screen on a canvas drawn later covers them; only usable controls
// are drawn (a hidden or locked root shows nothing). The look area shows only a faint
// outline while a finger is on it; the stick is a ring with a knob that follows the finger;
// buttons are discs with their action's icon and name, the ability buttons with the icon
// of the gadget the HUD shows for their key.
class TouchControlsDrawing {
public:
    void operator()(sc::Scene& scene, sc::DrawList& list) {
        for (sc::Canvas* c : sc::Registry<sc::Canvas>::Of(scene).items()) {
            if (c->mode != sc::CanvasMode::ScreenSpaceOverlay) continue;
            sc::DrawCanvas touch;
            touch.name = "Touch Controls";
            touch.sortingOrder = c->sortingOrder;
            touch.pixelSize = c->pixelSize();
            for (sc::TouchControl* t : c->gameObject().GetComponentsInChildren<sc::TouchControl>())
                if (t->usable()) Append(scene, *t, touch.items);
            if (touch.items.empty()) continue;
            // Right over the canvas's own entry; without one, after its sorting order's.
            auto at = std::find_if(list.canvases.begin(), list.canvases.end(), [&](const sc::DrawCanvas& d) {
                return d.name == c->gameObject().name && d.sortingOrder == c->sortingOrder;
            });
            if (at != list.canvases.end()) ++at;
            else
                at = std::find_if(list.canvases.begin(), list.canvases.end(),
                                  [&](const sc::DrawCanvas& d) { return d.sortingOrder > touch.sortingOrder; });
            list.canvases.insert(at, std::move(touch));
        }
    }

private:
    struct Face {
        std::string icon, label;
    };

    static Face FaceOf(const sc::TouchButton& b) {
        if (b.button == "Fire1") return {"touch_fire", "Fire"};
        if (b.button == "Fire2") return {"touch_aim", "Aim"};
        switch (b.key) {
            case sc::KeyCode::R: return {"touch_reload", "Reload"};
            case sc::KeyCode::Q: return {"touch_lean_left", "Lean L"};
            case sc::KeyCode::E: return {"touch_lean_right", "Lean R"};
            case sc::KeyCode::B: return {"touch_hook", "Hook"};
            case sc::KeyCode::Alpha1: return {"", "1"};
            case sc::KeyCode::Alpha2: return {"", "2"};
            default: return {"", b.button.empty() ? sc::ToString(b.key) : b.button};
        }
    }

    // The HUD's picture of the gadget on an ability key (none until the class is applied).
    std::string GadgetIcon(sc::Scene& scene, sc::KeyCode key) {
        if (scene.runtime().sceneLoads() != sceneLoads_ || !manager_.get()) {
            sceneLoads_ = scene.runtime().sceneLoads();
            manager_ = scene.FindObjectOfType<game::Manager>(true);
        }
        const game::Manager* m = manager_.get();
        if (!m) return {};
        const sc::Image* image = key == sc::KeyCode::Alpha1 ? m->Ability1.get() : m->Ability2.get();
        const bool carried = key == sc::KeyCode::Alpha1 ? m->ability1Gadget.has_value() : m->ability2Gadget.has_value();
        return image && carried ? image->sprite : std::string();
    }

    static sc::DrawUiItem Item(const sc::RectTransform& rt, std::string sprite, sc::Color color, float shrink = 1,
                               sc::Vec2 shift = {}) {
        sc::DrawUiItem item;
        auto corners = rt.GetWorldCorners();
        const sc::Vec2 lo(corners[0].x, corners[0].y), hi(corners[2].x, corners[2].y);
        const sc::Vec2 mid = (lo + hi) * 0.5f + sc::Vec2(shift.x * (hi.x - lo.x), shift.y * (hi.y - lo.y));
        const sc::Vec2 half = (hi - lo) * (0.5f * shrink);
        item.corners[0] = mid - half;
        item.corners[1] = {mid.x - half.x, mid.y + half.y};
        item.corners[2] = mid + half;
        item.corners[3] = {mid.x + half.x, mid.y - half.y};
        item.sprite = std::move(sprite);
        item.color = color;
        return item;
    }

    void Append(sc::Scene& scene, const sc::TouchControl& t, std::vector<sc::DrawUiItem>& out) {
        const auto* rt = t.GetComponent<sc::RectTransform>();
        if (!rt) return;
        const float a = sc::CanvasGroup::AlphaOf(t.gameObject());
        const sc::Color tint(1, 1, 1, a);
        if (auto* look = dynamic_cast<const sc::TouchLookArea*>(&t)) {
            if (look->touched()) out.push_back(Item(*rt, "touch_look_outline", tint));
            return;
        }
        if (dynamic_cast<const sc::TouchStick*>(&t)) {
            const sc::Transform* home = t.transform().parent();
            const auto* base = home ? home->gameObject().GetComponent<sc::RectTransform>() : nullptr;
            out.push_back(Item(base ? *base : *rt, "touch_stick_base", tint));
            out.push_back(Item(*rt, "touch_knob", tint, 0.42f));
            return;
        }
        const auto* button = dynamic_cast<const sc::TouchButton*>(&t);
        if (!button) return;
        Face face = FaceOf(*button);
        if (!button->icon.empty()) face.icon = button->icon;
        const bool ability = button->key == sc::KeyCode::Alpha1 || button->key == sc::KeyCode::Alpha2;
        if (ability && face.icon.empty()) face.icon = GadgetIcon(scene, button->key);
        out.push_back(Item(*rt, "touch_button", tint));
        const bool labelled = !ability || face.icon.empty();
        if (!face.icon.empty())
            out.push_back(Item(*rt, face.icon, tint, labelled ? 0.46f : 0.62f, {0, labelled ? 0.1f : 0}));
        if (!labelled) return;
        sc::DrawUiItem text = Item(*rt, "", sc::Color(1, 1, 1, 0.95f * a), 0.8f, {0, face.icon.empty() ? 0 : -0.27f});
        text.kind = sc::DrawUiItem::Kind::Text;
        text.text = face.label;
        text.fontSize = rt->size().y * t.transform().lossyScale().y * (face.icon.empty() ? 0.32f : 0.19f);
        out.push_back(std::move(text));
    }

    int sceneLoads_ = -1;
    sc::Handle<game::Manager> manager_;
};

}  // namespace

std::string FontPath(sc::Runtime& runtime) {
    return runtime.config().GetString("client.font", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

std::unique_ptr<Client> Client::Install(sc::Runtime& rt, Window& window, const WindowSettings& settings,
                                        std::string* error) {
    std::unique_ptr<Client> c(new Client(rt));
    std::string why;
    auto out = GlOutput::Create(rt.log(), FontPath(rt), &why);
    if (!out) {
        *error = "OpenGL cannot draw: " + why;
        return nullptr;
    }
    c->output_ = out.get();
    c->output_->present = [&window] { window.Swap(); };
    auto& rendering = sc::Rendering::Of(rt);
    rendering.SetOutput(std::move(out));
    sc::InstallInterfaceDrawing(rendering);
    if (settings.touch) rendering.AddBuilder(TouchControlsDrawing());

    auto& input = sc::Input::Of(rt);
    c->input_ = &static_cast<DesktopInput&>(
        input.AddSource(std::make_unique<DesktopInput>(rt, window, *c->output_, settings.touch)));
    // The window's fingers reach the touch controls while the desktop source polls: the
    // touch source must report after it, or every touch would arrive a frame late.
    if (auto* touch = input.FindSource<sc::TouchControlsSource>()) {
        input.RemoveSource(*touch);
        sc::TouchControlsSource::Of(input, rt);
    }
    rt.AddService<Diagnostics>(rt, *c->input_, *c->output_);

    if (auto audio = SdlAudioOutput::Open(rt.log())) {
        c->audio_ = audio.get();
        sc::Audio::Of(rt).SetOutput(std::move(audio));
    }
    return c;
}

Client::~Client() = default;

void Client::SceneReady() {
    if (!audio_) return;
    // A missing or broken file is one line here; the clips then sound as their fallbacks.
    sc::DataReader doc = sc::DataReader::Open(game::content::DataDir(rt_) + "/sounds.json", rt_.log(),
                                              "no sounds are synthesised");
    audio_->Prepare(sc::Audio::Of(rt_), ParseSynth(doc));
}

bool Client::SaveScreenshot(const std::string& path, std::string* error) const {
    return output_->SavePng(path, error);
}

// ---- the bot client ----
namespace {

int RegionIndex(const std::string& region) {
    if (region == "asia") return 0;
    if (region == "us") return 1;
    if (region == "eu") return 2;
    return -1;
}

sc::GameObject& RootOf(sc::GameObject& part) {
    sc::GameObject* o = &part;
    while (o->transform().parent()) o = &o->transform().parent()->gameObject();
    return *o;
}

}  // namespace

std::string ResultLine(int mission, const std::string& room, int map, bool won, int kills, int bags) {
    return "bot-result mission=" + std::to_string(mission) + " room=" + (room.empty() ? "-" : room) +
           " map=" + std::to_string(map) + " result=" + (won ? "won" : "lost") + " kills=" + std::to_string(kills) +
           " bags=" + std::to_string(bags);
}

BotPilot::BotPilot(sc::Runtime& runtime, BotClientSettings settings) : rt_(runtime), s_(std::move(settings)) {
    if (s_.name.empty()) s_.name = "Bot";
}

BotPilot& InstallBotClient(sc::Runtime& runtime, const BotClientSettings& settings) {
    return runtime.AddService<BotPilot>(runtime, settings);
}

void BotPilot::OnSceneLoaded(sc::Scene&) {
    sceneSeconds_ = 0;
    lobbySeconds_ = 0;
    endSeconds_ = -1;
    leaveTurn_ = 0;
    leaving_ = false;
    reported_ = false;
    started_ = false;
    walkedIn_ = false;
    framesInScene_ = 0;
}

void BotPilot::BeginFrame() {
    // The frame time of the frame before: the scene's clock has not moved yet.
    sceneSeconds_ += rt_.time().frameDeltaTime;
    ++framesInScene_;
    if (leaving_ || framesInScene_ < 3) return;  // the scene's own Start runs first
    const int index = rt_.scene().buildIndex();
    if (index == game::scenes::Menu) InMenu();
    if (index == game::scenes::Mission) InMission();
}

void BotPilot::InMenu() {
    if (s_.missions >= 0 && played_ >= s_.missions) {
        rt_.log().Info("bot: " + std::to_string(played_) + " missions played; quitting");
        leaving_ = true;
        rt_.Quit();
        return;
    }
    auto* menu = rt_.scene().FindObjectOfType<game::ManagerMenu>();
    if (!menu) return;
    leaving_ = true;  // one choice per visit to the menu
    menu->NameUpdate(s_.name);
    if (const int region = RegionIndex(s_.region); region >= 0) {
        while (menu->serverIndex < region && menu->serverIndex < 2) {
            const int before = menu->serverIndex;
            menu->ServerUp();
            if (menu->serverIndex == before) break;
        }
        while (menu->serverIndex > region) {
            const int before = menu->serverIndex;
            menu->ServerDown();
            if (menu->serverIndex == before) break;
        }
        if (menu->serverIndex != region)
            rt_.log().Warning("bot: region " + s_.region + " is not configured; playing in the menu's");
    }
    if (s_.room.empty()) {
        rt_.log().Info("bot: quick play");
        menu->QuickPlay();
        return;
    }
    rt_.log().Info("bot: joining room " + s_.room);
    // A room's first peer creates it on the map it has chosen: any of them, so that a soak
    // plays them all.
    for (int steps = rt_.random().Range(0, static_cast<int>(menu->levelNames.size())); steps > 0; --steps)
        menu->NextMission();
    menu->Multiplayer();
    menu->JoinRoom();
    menu->CodeUpdate(s_.room);
    menu->StartMission();
}

void BotPilot::InMission() {
    game::Manager* m = rt_.scene().FindObjectOfType<game::Manager>();
    auto* net = rt_.GetService<sc::NetClient>();
    if (!m || !net) return;
    if (!net->InRoom()) {
        if (sceneSeconds_ > s_.connectSeconds) Leave("no room");
        return;
    }
    sc::Component* own = m->player.component();
    if (!own) return;
    sc::GameObject& body = RootOf(own->gameObject());
    // The brain takes the body once the squad is seated: left to it in the lobby, it would
    // walk into the start zone before the room is full.
    if (m->gameStart && !game::IsBot(body)) game::MakeBot(body, game::StoredBotSkill(rt_));

    if (!m->gameStart) {
        lobbySeconds_ += rt_.time().frameDeltaTime;
        // The host names the room's mission for every peer's result line.
        if (net->IsHost() && !net->GetRoomProperty(kRoomTagProperty))
            net->SetRoomProperty(kRoomTagProperty, sc::Value(s_.name + "#" + std::to_string(played_ + 1)));
        const bool full = net->RoomPlayerCount() >= net->RoomMaxPeers();
        // The host walks into the start zone: at once when the room is full, else after a wait.
        if (net->IsHost() && !m->starting && (full || lobbySeconds_ > s_.lobbySeconds)) {
            if (!walkedIn_)
                rt_.log().Info("bot: into the start zone with " + std::to_string(net->RoomPlayerCount()) + " of " +
                               std::to_string(net->RoomMaxPeers()) + " peers after " +
                               std::to_string(int(lobbySeconds_)) + " s in the lobby");
            walkedIn_ = true;
            if (const game::DetectObstruction* zone = m->playersLobby.get())
                if (game::LocalPlayer* p = m->player.get())
                    p->PlaceBody(zone->transform().position() + sc::Vec3(0, 1, 0), sc::Quat::identity());
        }
        if (sceneSeconds_ > s_.connectSeconds + s_.missionSeconds) Leave("the mission never started");
        return;
    }
    if (!started_) {
        started_ = true;
        sceneSeconds_ = 0;
        rt_.log().Info("bot: mission started on map " + std::to_string(m->levelindex) + " with " +
                       std::to_string(net->RoomPlayerCount()) + " peers");
    }
    const sc::GameObject* finish = m->LevelFinishScreen.get();
    if (m->GameEnd && finish && finish->activeSelf()) {
        if (!reported_) {
            reported_ = true;
            ++played_;
            const auto tag = net->GetRoomProperty(kRoomTagProperty);
            const std::string* room = tag ? std::get_if<std::string>(&*tag) : nullptr;
            rt_.log().Info(ResultLine(played_, room ? *room : std::string(), m->levelindex, m->LevelComplete,
                                      m->EnemiesKilled, m->BagsCollected));
            endSeconds_ = 0;
            // A moment on the finish screen, so that every peer has its own verdict too; then
            // the room's peers leave one by one, lowest actor first, far enough apart (a scene
            // load and a connection) that the first back has created the next room before the
            // others look for it; leaving together, two would each find no room and create one.
            // The place is taken now, from the room as the mission ended: read again later, the
            // list shrinks as peers leave, each next peer moves to the front and follows the
            // one before at once.
            const std::vector<int> actors = net->Actors();
            const auto at = std::find(actors.begin(), actors.end(), net->LocalActor());
            leaveTurn_ = at == actors.end() ? 0.0f : 4.0f * static_cast<float>(at - actors.begin());
        }
        endSeconds_ += rt_.time().frameDeltaTime;
        if (endSeconds_ > 3 + leaveTurn_) Leave("mission over");
        return;
    }
    if (sceneSeconds_ > s_.missionSeconds) {
        rt_.log().Warning("bot: mission " + std::to_string(played_ + 1) + " had no end after " +
                          std::to_string(int(s_.missionSeconds)) + " s; leaving it");
        Leave("timed out");
    }
}

void BotPilot::Leave(const char* why) {
    leaving_ = true;
    rt_.log().Info(std::string("bot: back to the menu (") + why + ")");
    if (game::Manager* m = rt_.scene().FindObjectOfType<game::Manager>()) {
        m->MainMenu();
        return;
    }
    rt_.LoadScene(game::scenes::Menu);
}

}  // namespace strikecell

/*
 * Connects a window to the runtime. Install builds the OpenGL output first, since the input source
 * and the statistics both refer to it, then hands each piece to the runtime's services and keeps
 * only borrowed pointers. From then on the pieces meet through GlOutput: Diagnostics reads its
 * statistics and refills its overlay lines as a frame begins, and AppendTouchControls adds a
 * canvas to the list it draws. Sound comes last and may be missing, in which case SceneReady has
 * nothing to do.
 */
#include "client/Client.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "client/gl/GlOutput.h"
#include "client/sdl/SdlAudio.h"
#include "content/Content.h"
#include "platform/app/Runtime.h"
#include "platform/app/Service.h"
#include "platform/audio/Audio.h"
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
        // The first frame sets the average and later ones move it by a tenth: 16 ms followed by a
        // 26 ms frame gives 17 ms. This runs even while the display is off, so the figure has
        // settled by the time it is switched on.
        avg_ = avg_ <= 0 ? frameMs : avg_ * 0.9 + frameMs * 0.1;
        if (!input_.diagnostics) {
            output_.overlay.clear();
            return;
        }
        const auto& st = output_.stats();
        char buf[160];
        output_.overlay.clear();
        std::snprintf(buf, sizeof buf, "%.0f fps  %.1f ms", avg_ > 0 ? 1000.0 / avg_ : 0.0, avg_);
        output_.overlay.push_back(buf);
        // The drawing time is that of a single frame while the total is smoothed, so their
        // difference can fall below zero and is held at 0.
        std::snprintf(buf, sizeof buf, "simulation %.1f ms  drawing %.1f ms", std::max(0.0, avg_ - st.drawMs),
                      st.drawMs);
        output_.overlay.push_back(buf);
        std::snprintf(buf, sizeof buf, "%d items  %d draw calls", st.items, st.drawCalls);
        output_.overlay.push_back(buf);
        auto* net = rt_.GetService<sc::NetClient>();
        std::string room = rt_.prefs().GetString("Code", "");
        if (net && net->InRoom()) {
            std::snprintf(buf, sizeof buf, "peers %d/%d  round trip n/a  room %s%s", net->RoomPlayerCount(),
                          net->RoomMaxPeers(), room.empty() ? "-" : room.c_str(), net->IsOfflineMode() ? " (offline)" : "");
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
};

// The phone's on-screen controls, drawn where they rest (--touch): translucent discs.
void AppendTouchControls(sc::Scene& scene, sc::DrawList& list) {
    sc::DrawCanvas touch;
    touch.name = "Touch Controls";
    touch.sortingOrder = 1000;
    for (sc::Canvas* c : sc::Registry<sc::Canvas>::Of(scene).items()) {
        if (c->mode != sc::CanvasMode::ScreenSpaceOverlay) continue;
        touch.pixelSize = c->pixelSize();
        for (sc::TouchControl* t : c->gameObject().GetComponentsInChildren<sc::TouchControl>()) {
            if (!t->usable()) continue;
            auto* rt = t->gameObject().GetComponent<sc::RectTransform>();
            if (!rt) continue;
            sc::DrawUiItem disc;
            auto corners = rt->GetWorldCorners();
            for (int i = 0; i < 4; ++i) disc.corners[i] = {corners[size_t(i)].x, corners[size_t(i)].y};
            float a = sc::CanvasGroup::AlphaOf(t->gameObject());
            disc.color = sc::Color(1, 1, 1, 0.35f * a);
            // A sprite name that is not empty sends the item to DrawInterface's plain fill instead
            // of its framed control panel.
            disc.sprite = "TouchControl";
            touch.items.push_back(disc);
            std::string label;
            if (auto* b = dynamic_cast<sc::TouchButton*>(t)) label = b->button.empty() ? sc::ToString(b->key) : b->button;
            if (!label.empty()) {
                // The copy keeps the disc's corners, which centres the text in it, and is added
                // after the disc so that it lands on top.
                sc::DrawUiItem text = disc;
                text.kind = sc::DrawUiItem::Kind::Text;
                text.text = label;
                // Two fifths of the control's height, up to a limit: 60 high gives 24, and 90 or
                // more gives 36.
                text.fontSize = std::min(36.0f, rt->size().y * 0.4f);
                text.color = sc::Color(1, 1, 1, 0.9f * a);
                touch.items.push_back(text);
            }
        }
    }
    // An empty canvas is left out, because the first canvas in the list sets the scale of the
    // whole interface.
    if (!touch.items.empty()) list.canvases.push_back(std::move(touch));
}

}  // namespace

std::string FontPath(sc::Runtime& runtime) {
    return runtime.config().GetString("client.font", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

// No service is touched before the output exists, so a failure installs nothing. The reason is
// written through `error`, which must not be null.
std::unique_ptr<Client> Client::Install(sc::Runtime& rt, Window& window, const WindowSettings& settings,
                                        std::string* error) {
    std::unique_ptr<Client> c(new Client(rt));
    std::string why;
    auto out = GlOutput::Create(rt.log(), FontPath(rt), &why);
    if (!out) {
        *error = "OpenGL cannot draw: " + why;
        return nullptr;
    }
    // Taken before the move below, which hands the output over to Rendering.
    c->output_ = out.get();
    // The window is captured by reference and has to outlive the output.
    c->output_->present = [&window] { window.Swap(); };
    auto& rendering = sc::Rendering::Of(rt);
    rendering.SetOutput(std::move(out));
    sc::InstallInterfaceDrawing(rendering);
    if (settings.touch) rendering.AddBuilder(AppendTouchControls);

    auto& input = sc::Input::Of(rt);
    c->input_ = &static_cast<DesktopInput&>(
        input.AddSource(std::make_unique<DesktopInput>(rt, window, *c->output_, settings.touch)));
    rt.AddService<Diagnostics>(rt, *c->input_, *c->output_);

    if (auto audio = SdlAudioOutput::Open(rt.log())) {
        c->audio_ = audio.get();
        sc::Audio::Of(rt).SetOutput(std::move(audio));
    }
    return c;
}

Client::~Client() = default;

// A file that cannot be opened leaves the text empty, and that empty text still goes through
// ParseSynth and Prepare.
void Client::SceneReady() {
    if (!audio_) return;
    std::string path = game::content::DataDir(rt_) + "/sounds.json";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    audio_->Prepare(sc::Audio::Of(rt_), ParseSynth(text.str(), "sounds.json", rt_.log()));
}

bool Client::SaveScreenshot(const std::string& path, std::string* error) const {
    return output_->SavePng(path, error);
}

}  // namespace strikecell

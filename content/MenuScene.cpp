// MenuScene: the play-mode choices that lead into MissionScene. The menu keeps the device
// off the room service: whatever connection a mission left behind is closed every frame,
// and the pointer a mission locked is let go.
#include "common/Scenes.h"
#include "content/Content.h"
#include "content/Widgets.h"
#include "frontend/StoredKeys.h"
#include "mission/BackKeyQuit.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/net/NetClient.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UiBuild.h"

namespace game::content {

namespace {

/// The play-mode actions: each stores what MissionScene reads, then loads it.
class PlayMenu : public sc::Component {
    SC_COMPONENT(PlayMenu)
public:
    void SinglePlayer() {
        sc::Prefs& p = runtime().prefs();
        Set(p, keys::Offline, 1);
        Set(p, keys::QuickPlay, 0);
        StartMission();
    }
    void JoinRoom() {
        sc::Prefs& p = runtime().prefs();
        Set(p, keys::Offline, 0);
        Set(p, keys::QuickPlay, 0);
        StartMission();
    }
    void QuickPlay() {
        sc::Prefs& p = runtime().prefs();
        Set(p, keys::QuickPlay, 1);
        Set(p, keys::Offline, 0);
        Set(p, keys::PlayedGame, 0);
        Set(p, keys::Code, "00000");
        StartMission();
    }
    /// The code field's text, stored as typed.
    void CodeUpdate(std::string code) { Set(runtime().prefs(), keys::Code, code); }
    void StartMission() { runtime().LoadScene(scenes::Mission); }

    void Update() override {
        auto* net = runtime().GetService<sc::NetClient>();
        if (net && net->IsConnected()) net->Disconnect();
        // The mission's look controls lock the pointer; the menu needs it free.
        if (auto* input = runtime().GetService<sc::Input>()) input->SetCursorLocked(false);
    }

    static void Reflect(sc::TypeBuilder<PlayMenu>& t) {
        t.method("SinglePlayer", &PlayMenu::SinglePlayer)
            .method("JoinRoom", &PlayMenu::JoinRoom)
            .method("QuickPlay", &PlayMenu::QuickPlay)
            .method("CodeUpdate", &PlayMenu::CodeUpdate)
            .method("StartMission", &PlayMenu::StartMission);
    }
};

void AddMenuButton(sc::Scene& scene, const std::string& name, sc::Transform& parent, sc::Vec2 at,
                   const sc::GameObject& menu, std::string method) {
    AddButton(scene, name, parent, at, {420, 100}, name, 40, menu, "PlayMenu", std::move(method));
}

}  // namespace

void BuildMenuScene(sc::Scene& scene) {
    auto batch = scene.BeginBatch();
    sc::GameObject& menu = scene.CreateObject("PlayMenu");
    menu.AddComponent<PlayMenu>();
    menu.AddComponent<BackKeyQuit>();

    sc::GameObject& canvas = sc::CreateCanvas(scene, "Menu Canvas");
    AddText(scene, "Title", canvas.transform(), {0, 380}, {1200, 140}, "Strikecell", 96);
    AddMenuButton(scene, "Quick Play", canvas.transform(), {0, 160}, menu, "QuickPlay");
    AddMenuButton(scene, "Single Player", canvas.transform(), {0, 30}, menu, "SinglePlayer");

    auto& field = sc::CreateElement(scene, "Code Input", canvas.transform(), {-230, -140}, {400, 100});
    field.gameObject().AddComponent<sc::Image>();
    auto& input = field.gameObject().AddComponent<sc::InputField>();
    input.characterLimit = 16;
    input.onEndEdit.AddCall(menu, "PlayMenu", "CodeUpdate");
    AddText(scene, "Placeholder", field.transform(), {0, 0}, {400, 100}, "Room code", 36);
    AddMenuButton(scene, "Join Room", canvas.transform(), {230, -140}, menu, "JoinRoom");
}

}  // namespace game::content

#include "mission/Manager.h"

#include <algorithm>
#include <cmath>

#include "common/PlayerBody.h"
#include "common/Scenes.h"
#include "frontend/StoredKeys.h"
#include "mission/ConnectionStatus.h"
#include "mission/LevelHolder.h"
#include "mission/MapTable.h"
#include "mission/Rejoin.h"
#include "common/Send.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/input/Application.h"
#include "platform/input/Input.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "common/DetectObstruction.h"
#include "common/GadgetTable.h"

namespace game {

namespace {
template <class W>
void SetText(const sc::Handle<W>& widget, const std::string& text) {
    if (W* w = widget.get()) w->text = text;
}
void Show(const sc::Handle<sc::GameObject>& object, bool on) {
    if (sc::GameObject* o = object.get(); o && o->activeSelf() != on) o->SetActive(on);
}
void Show(const sc::Handle<sc::Text>& text, bool on) {
    if (sc::Text* t = text.get(); t && t->gameObject().activeSelf() != on) t->gameObject().SetActive(on);
}
bool Shown(const sc::Handle<sc::GameObject>& object) {
    const sc::GameObject* o = object.get();
    return o && o->activeSelf();
}
}  // namespace

void Manager::Reflect(sc::TypeBuilder<Manager>& t) {
    t.field("Menu", &Manager::Menu)
        .field("levelindex", &Manager::levelindex, sc::Range{0, 99})
        .field("starting", &Manager::starting)
        .field("gameStart", &Manager::gameStart)
        .field("IntelMode", &Manager::IntelMode)
        .field("BagsCollected", &Manager::BagsCollected, sc::Range{0, 999})
        .field("BagsNeeded", &Manager::BagsNeeded, sc::Range{0, 999})
        .field("EliminationMode", &Manager::EliminationMode)
        .field("EnemiesKilled", &Manager::EnemiesKilled, sc::Range{0, 999})
        .field("EnemiesKilledNeeded", &Manager::EnemiesKilledNeeded, sc::Range{0, 999})
        .field("GameEnd", &Manager::GameEnd)
        .field("LevelComplete", &Manager::LevelComplete)
        .field("moneyEarned", &Manager::moneyEarned, sc::Range{0, 1000000})
        .field("KillReward", &Manager::KillReward, sc::Range{0, 100000})
        .field("BagReward", &Manager::BagReward, sc::Range{0, 100000})
        .field("CompleteReward", &Manager::CompleteReward, sc::Range{0, 100000})
        .field("waitingForRoomIndex", &Manager::waitingForRoomIndex)
        .method("SetMap", &Manager::SetMap)
        .method("StartLevel", &Manager::StartLevel)
        .method("MissionFinish", &Manager::MissionFinish)
        .method("GotDowned", &Manager::GotDowned)
        .method("MissionFailed", &Manager::MissionFailed)
        .method("UpdateAbilities", &Manager::UpdateAbilities)
        .method("Pause", &Manager::Pause)
        .method("DoubleMoney", &Manager::DoubleMoney)
        .method("MainMenu", &Manager::MainMenu)
        .method("RestartNow", &Manager::RestartNow);
    // The host alone starts the mission.
    Handle<msg::readyUp>(t, &Manager::readyUp, sc::RpcSender::Host);
    Handle<msg::MovetoLevelStart>(t, &Manager::MovetoLevelStart, sc::RpcSender::Host);
    // Any peer may ask the host for a recount (every peer that sees a player go down does):
    // the count reads only the host's own bodies. The verdict is the host's alone.
    Handle<msg::GotDownedRPC>(t, &Manager::GotDownedRPC, sc::RpcSender::Anyone);
    Handle<msg::MissionFailedRPC>(t, &Manager::MissionFailedRPC, sc::RpcSender::Host);
}

// A runtime with no network service counts as offline too. Being disconnected is a different
// question, which ChangeMap asks separately.
bool Manager::Offline() const {
    auto* net = runtime().GetService<sc::NetClient>();
    return !net || net->IsOfflineMode();
}

void Manager::Awake() {
    // A menu copy stops before pv is looked up, so the sends guarded by pv are skipped there.
    if (Menu) return;
    // Every map starts switched off; ChangeMap later switches on just the chosen one.
    for (const auto& level : levels)
        if (LevelHolder* l = level.get()) l->gameObject().SetActive(false);
    pv = GetComponent<sc::NetView>();
    SetText(ProgressBar, "");
}

// ---- map choice ----

void Manager::SetMap() {
    if (Menu) return;
    auto* net = runtime().GetService<sc::NetClient>();
    // Without a network service the code goes on down the host path, so a mission can be set up
    // with no connection at all.
    if (net && !net->IsHost()) {
        StartGameClient();
        return;
    }
    sc::Prefs& prefs = runtime().prefs();
    levelindex = Get(prefs, keys::CurrentLevelIndex);
    // Quick play overrides the stored choice with a random map, for this run only: the stored
    // index is not rewritten.
    if (Get(prefs, keys::QuickPlay) == 1) levelindex = runtime().random().Range(0, static_cast<int>(levels.size()));
    // Both tests are needed because ChangeMap uses the index twice, in kMapTable and in levels,
    // and the two need not be equally long.
    if (!ValidMapIndex(levelindex) || levelindex >= static_cast<int>(levels.size())) {
        // Publishing it would leave every client waiting for a map that does not exist.
        runtime().log().Error("Manager: stored \"CurrentLevelIndex\" " + std::to_string(levelindex) +
                              " is not a map; playing map 0");
        levelindex = 0;
    }
    StartGameHost();
}

// The index is published as an int, the one type StartGameClient accepts; any other type would
// keep clients waiting.
void Manager::StartGameHost() {
    ChangeMap(levelindex);
    if (auto* net = runtime().GetService<sc::NetClient>())
        net->SetRoomProperty(std::string(kRoomIndexProperty), sc::Value(levelindex));
}

void Manager::StartGameClient() {
    auto* net = runtime().GetService<sc::NetClient>();
    auto value = net ? net->GetRoomProperty(std::string(kRoomIndexProperty)) : std::nullopt;
    if (!value) {
        // The host publishes the map when its own player starts; until the property
        // reaches this peer, wait for it instead of reading a default.
        waitingForRoomIndex = true;
        return;
    }
    // Yields null when the property holds another type, which is then refused in the same way as
    // an index out of range.
    const int* index = std::get_if<int>(&*value);
    if (!index || !ValidMapIndex(*index) || *index >= static_cast<int>(levels.size())) {
        const std::string shown = sc::ToString(*value);
        if (shown != refusedRoomIndex_)  // once per value, not once per frame
            runtime().log().Error("Manager: room property \"roomIndex\" holds " + shown +
                                  ", not a map index; waiting for a valid one");
        refusedRoomIndex_ = shown;
        // Keeps Update calling this method, so a corrected property is picked up on a later frame
        // without any notice from the host.
        waitingForRoomIndex = true;
        return;
    }
    // Cleared before the map is changed, so Update does not call ChangeMap again on the next
    // frame.
    waitingForRoomIndex = false;
    levelindex = *index;
    ChangeMap(levelindex);
}

void Manager::ChangeMap(int i) {
    LevelHolder* chosen =
        ValidMapIndex(i) && i < static_cast<int>(levels.size()) ? levels[static_cast<size_t>(i)].get() : nullptr;
    if (!chosen) {
        runtime().log().Error("Manager: no map with index " + std::to_string(i));
        return;
    }
    const MapInfo& info = kMapTable[i];
    Show(TruckGO, true);
    Show(HelicopterGO, false);
    if (info.objective == Objective::Intel) {
        BagsNeeded = info.target;
        IntelMode = true;
        SetText(modeText, "Collect Intel");
    } else {
        EliminationMode = true;
        SetText(modeText, "Eliminate hostiles");
        EnemiesKilledNeeded = info.target;
    }
    if (info.vehicle == Vehicle::Helicopter) {
        Show(TruckGO, false);
        Show(HelicopterGO, true);
    }
    levelholder = chosen;
    chosen->gameObject().SetActive(true);
    SetText(mapText, "Map: " + chosen->gameObject().name);

    sc::Prefs& prefs = runtime().prefs();
    SetText(roomcodeText, Offline() ? std::string("Offline") : "Code: " + Get(prefs, keys::Code));
    switch (Get(prefs, keys::Server)) {
        case 2: SetText(serverText, "Server: EU"); break;
        case 1: SetText(serverText, "Server: US"); break;
        case 0: SetText(serverText, "Server: Asia"); break;
        default: break;  // the board keeps the scene's text
    }
    auto* net = runtime().GetService<sc::NetClient>();
    if (!net || !net->IsConnected()) {
        SetText(roomcodeText, "Offline");
        SetText(serverText, "Offline");
    }
    auto& render = scene().system<sc::RenderSettings>();
    if (info.sky == Sky::Sunset && SunsetMaterial) render.skybox = SunsetMaterial;
    if (info.sky == Sky::Night && NightMaterial) render.skybox = NightMaterial;

    if (net && net->IsHost()) chosen->SpawnObjects();
}

// ---- lobby, start, objective ----

void Manager::Update() {
    if (Menu) return;
    if (waitingForRoomIndex) StartGameClient();
    BackKey();
    UpdateLobby();
    UpdateObjective();
    WatchAway();
    UpdateStock();
    UpdateScreens();
}

void Manager::OnDestroy() {
    // A pause left by a scene change must not stop the next scene's clock.
    if (pausedTimeScale_) runtime().time().timeScale = *pausedTimeScale_;
    if (Menu) return;
    if (auto* input = runtime().GetService<sc::Input>()) input->SetScreenShown(false);
}

void Manager::UpdateLobby() {
    if (!starting) {
        if (Offline())
            SetText(playersReadytext, "Step here to start");
        else
            SetText(playersReadytext, sc::ToString(ssc ? ssc->players : 0.0f) + "/4 players");  // "2/4 players"
    }
    auto* net = runtime().GetService<sc::NetClient>();
    const DetectObstruction* lobby = playersLobby.get();
    const bool host = net && net->IsHost();
    if (host && !starting && lobby && lobby->count >= 1) {
        net->SetRoomOpen(false);
        starting = true;
        startScheduled_ = true;
        ScheduleCall("StartLevel", 0.0f);
        if (pv) Send<msg::readyUp>(*pv);
    }
    // A host that leaves between "readyUp" and "MovetoLevelStart" hands the room over to a
    // peer that has frozen its lobby and would wait for a start nobody sends: the new host
    // finishes the start it inherited.
    if (host && starting && !gameStart && !startScheduled_) {
        startScheduled_ = true;
        runtime().log().Info("Manager: finishing the start the previous host began");
        ScheduleCall("StartLevel", 0.0f);
    }
    if (starting) SetText(playersReadytext, "Starting...");
}

// Brings the other peers' boards to "Starting..."; the host has already set the flag itself.
void Manager::readyUp() { starting = true; }

void Manager::StartLevel() {
    if (pv) Send<msg::MovetoLevelStart>(*pv);
}

void Manager::MovetoLevelStart() {
    // A second start (an inherited start whose first one did arrive) would seat the player
    // again in the middle of the mission.
    if (gameStart) return;
    if (Truck) Truck->Play("Start");
    if (!NewSpawns.empty()) {
        const int i = runtime().random().Range(0, static_cast<int>(NewSpawns.size()));
        sc::GameObject* seat = NewSpawns[static_cast<size_t>(i)].get();
        if (LocalPlayer* p = player.get(); p && seat)
            p->PlaceBody(seat->transform().position(), sc::Quat::Euler(0, 90, 0));
    } else {
        runtime().log().Warning("Manager: no start positions in the vehicle");
    }
    gameStart = true;
}

void Manager::UpdateObjective() {
    auto check = [this](const char* label, int have, int need) {
        // Bags taken in the moments before the finish still pay; the line stops at its target.
        const std::string shown = label + std::to_string(std::min(have, need)) + "/" + std::to_string(need);
        SetText(ProgressBar, gameStart ? shown : std::string());
        if (have >= need && !GameEnd) {
            GameEnd = true;
            LevelComplete = true;
            ScheduleCall("MissionFinish", 2.0f);
        }
    };
    if (IntelMode) check("Intel ", BagsCollected, BagsNeeded);
    if (EliminationMode) check("Enemies ", EnemiesKilled, EnemiesKilledNeeded);
}

// ---- failure ----

void Manager::GotDowned() {
    // Only asks for a recount; whether the mission is lost is decided in GotDownedRPC.
    if (pv) Send<msg::GotDownedRPC>(*pv);
}

void Manager::GotDownedRPC() {
    // Addressed to the host; a copy that reaches another peer counts nothing.
    if (auto* net = runtime().GetService<sc::NetClient>(); net && net->InRoom() && !net->IsHost()) return;
    // Each arrival recounts: the same downed body may be reported by every peer.
    CheckSquadDown();
}

void Manager::CheckSquadDown() {
    auto* net = runtime().GetService<sc::NetClient>();
    int bodies = 0, down = 0;
    for (const PlayerBody* body : scene().FindObjectsOfType<PlayerBody>()) {
        auto* c = dynamic_cast<const sc::Component*>(body);
        // A leaver's body is on its way out this frame.
        if (c && c->gameObject().destroyed()) continue;
        // The squad is who is there: the body of a dropped player, its seat held, stands
        // still and can neither fall nor help up, so it does not keep a mission alive.
        if (const sc::NetView* view = c ? c->GetComponentInParent<sc::NetView>() : nullptr;
            view && net && net->IsAway(view->ownerActor()))
            continue;
        ++bodies;
        down += body->IsDowned() ? 1 : 0;
    }
    if (bodies > 0 && down == bodies) MissionFailed();
}

void Manager::OnHostChanged(int hostActor) {
    auto* net = runtime().GetService<sc::NetClient>();
    if (!net || hostActor != net->LocalActor() || !gameStart || GameEnd) return;
    runtime().log().Info("Manager: this peer carries the mission on as its host");
    CheckSquadDown();
}

void Manager::OnPeerLeft(int) {
    auto* net = runtime().GetService<sc::NetClient>();
    if (net && net->IsHost() && gameStart && !GameEnd) CheckSquadDown();
}

void Manager::WatchAway() {
    // A player's connection going is, to the verdict, as if it had left.
    auto* net = runtime().GetService<sc::NetClient>();
    if (!net || !net->InRoom()) return;
    int away = 0;
    for (int a : net->Actors()) away += net->IsAway(a) ? 1 : 0;
    if (away > awaySeen_ && net->IsHost() && gameStart && !GameEnd) CheckSquadDown();
    awaySeen_ = away;
}

void Manager::MissionFailed() {
    if (pv) Send<msg::MissionFailedRPC>(*pv);
}

void Manager::MissionFailedRPC() {
    if (GameEnd) return;  // a decided mission stays decided
    GameEnd = true;
    LevelComplete = false;
    // The same 2 second delay as on success, and the same finish method; LevelComplete tells it
    // which result to show.
    ScheduleCall("MissionFinish", 2.0f);
}

// ---- the end ----

void Manager::MissionFinish() {
    sc::Prefs& prefs = runtime().prefs();
    Set(prefs, keys::PlayedGame, 1);
    SetPaused(false);  // one screen at a time
    Show(LevelFinishScreen, true);
    if (LevelHolder* l = levelholder.get()) SetText(LevelName, l->gameObject().name);
    SetText(Kills, std::to_string(EnemiesKilled) + " Enemies Killed : " + std::to_string(EnemiesKilled * KillReward) +
                       " M");
    moneyEarned += EnemiesKilled * KillReward;
    SetText(Intel_Collected, std::to_string(BagsCollected) + " Bags Collected : " +
                                 std::to_string(BagsCollected * BagReward) + " M");
    moneyEarned += BagsCollected * BagReward;
    if (LevelComplete) {
        SetText(LevelFinishText, "Mission Complete");
        SetText(Mission_Complete, "Mission Complete : " + std::to_string(CompleteReward) + " M");
        moneyEarned += CompleteReward;
    } else {
        SetText(LevelFinishText, "Mission Fail");
        SetText(Mission_Complete, "Mission Fail : 0 M");
    }
    SetText(MoneyEarned, std::to_string(moneyEarned) + " M earned");
    Add(prefs, keys::Money, moneyEarned);
}

void Manager::DoubleMoney() {
    moneyEarned = 2 * moneyEarned;
    SetText(MoneyEarned, std::to_string(moneyEarned) + " M earned");
    sc::Prefs& prefs = runtime().prefs();
    Add(prefs, keys::Money, moneyEarned / 2);
    Show(AdMoney, false);
}

// ---- class loadout ----

void Manager::UpdateAbilities() {
    LocalPlayer* p = player.get();
    if (!p) return;
    sc::Prefs& prefs = runtime().prefs();
    const int index = Get(prefs, keys::CurrentClass);
    if (index < 0 || index >= static_cast<int>(classes.size())) {
        runtime().log().Error("Manager: stored \"CurrentClass\" " + std::to_string(index) +
                              " is not in the class table; the loadout is left as it is");
        return;
    }
    const ClassObject& c = classes[static_cast<size_t>(index)];
    Set(prefs, keys::CurrentGun, c.GunIndex);
    p->SetHealth(c.Health);
    GadgetLoadout* loadout = Loadout();
    if (!loadout) return;
    const int count = static_cast<int>(loadout->Table().size());
    for (int g = 0; g < count; ++g) loadout->SetGadgetAmount(g, static_cast<float>(c.Amount(g)));

    // Keys in gadget order: the first gadget the class has goes on Alpha1, every later one
    // on Alpha2.
    bool key1Taken = false;
    for (int g = 0; g < count; ++g) {
        if (loadout->GadgetAmount(g) <= 0) continue;
        const sc::KeyCode key = key1Taken ? sc::KeyCode::Alpha2 : sc::KeyCode::Alpha1;
        loadout->SetGadgetKey(g, key);
        key1Taken = true;
        AssignButton(key);
    }
}

void Manager::PlayerStarted(LocalPlayer& local) {
    player = &local;
    loadout_.reset();
    UpdateAbilities();
    SetMap();
}

sc::LayerMask Manager::PlacementMask() const {
    const LevelHolder* holder = levelholder.get();
    if (!holder) holder = scene().FindObjectOfType<LevelHolder>(true);
    return holder ? holder->FloorWallLayer : WallFloorSpawnableLayer;
}

GadgetLoadout* Manager::Loadout() {
    return const_cast<GadgetLoadout*>(static_cast<const Manager*>(this)->Loadout());
}

const GadgetLoadout* Manager::Loadout() const {
    sc::Component* p = player.component();
    if (!p) return nullptr;
    // Looked up again when another player took this one's place.
    if (!loadout_ || &loadout_.component()->gameObject() != &p->gameObject()) loadout_ = p->GetComponent<GadgetLoadout>();
    return loadout_.get();
}

void Manager::AssignButton(sc::KeyCode key) {
    if (key == sc::KeyCode::Alpha1) {
        AssignSprite(key, Ability1.get());
        // Recorded even if the button image is missing, since UpdateStock uses it for the separate
        // stock text.
        ability1Gadget = ShownGadget(key);
    }
    if (key == sc::KeyCode::Alpha2) {
        AssignSprite(key, Ability2.get());
        ability2Gadget = ShownGadget(key);
    }
}

std::optional<int> Manager::ShownGadget(sc::KeyCode key) const {
    const GadgetLoadout* loadout = Loadout();
    std::optional<int> shown;
    if (!loadout) return shown;
    const GadgetTable& table = loadout->Table();
    for (int g = 0; g < static_cast<int>(table.size()); ++g) {
        if (loadout->GadgetKey(g) != key) continue;
        // Ties go to the later record.
        if (!shown || table.At(g)->iconRank >= table.At(*shown)->iconRank) shown = g;
    }
    return shown;
}

void Manager::AssignSprite(sc::KeyCode key, sc::Image* button) {
    if (!button) return;
    const GadgetLoadout* loadout = Loadout();
    if (std::optional<int> g = ShownGadget(key); g && loadout) button->sprite = loadout->Table().At(*g)->icon;
}

void Manager::UpdateStock() {
    const GadgetLoadout* loadout = Loadout();
    if (!loadout) return;
    for (auto [text, gadget] : {std::pair{Ability1Stock.get(), ability1Gadget}, {Ability2Stock.get(), ability2Gadget}}) {
        if (!text) continue;
        // Thermal vision batteries and shield points count down in fractions: show what is
        // left rounded up, so the last bit still reads as usable.
        const std::string shown =
            gadget ? std::to_string(static_cast<int>(std::ceil(std::max(0.0f, loadout->GadgetAmount(*gadget))))) : "";
        if (text->text != shown) text->text = shown;
    }
}

// ---- other actions ----

void Manager::Pause() {
    if (pause) SetPaused(!Shown(pause));
}

void Manager::SetPaused(bool on) {
    Show(pause, on);
    // Alone, a pause stops the world; in a room the others play on, and only this
    // player's controls stop (the screen takes the input).
    sc::Time& time = runtime().time();
    if (on && Offline() && !pausedTimeScale_) {
        pausedTimeScale_ = time.timeScale;
        time.timeScale = 0;
    } else if (!on && pausedTimeScale_) {
        time.timeScale = *pausedTimeScale_;
        pausedTimeScale_.reset();
    }
}

void Manager::BackKey() {
    auto* input = runtime().GetService<sc::Input>();
    if (!input || !input->backKeyDown()) return;
    if (sc::Application::Of(runtime()).backKeyRole() != sc::BackKeyRole::PauseAndBack) return;
    if (Shown(LevelFinishScreen)) return;  // the finish screen is left by its buttons
    Pause();
    input->SwallowKey(sc::KeyCode::Escape);
}

void Manager::DeviceViewed(RemoteDevice::Kind kind) {
    deviceViewKind_ = kind;
    deviceViewFrame_ = runtime().time().frameCount() + 1;
}

std::string Manager::DeviceHintText(RemoteDevice::Kind kind) const {
    const bool drone = kind == RemoteDevice::Kind::Drone;
    const GadgetLoadout* loadout = Loadout();
    const sc::KeyCode key = loadout ? loadout->GadgetKey(loadout->DeviceGadget(kind)) : sc::KeyCode::None;
    const std::string what = drone ? "Drone view" : "Camera view";
    if (key == sc::KeyCode::Alpha1 || key == sc::KeyCode::Alpha2) {
        const std::string digit = key == sc::KeyCode::Alpha1 ? "1" : "2";
        return what + " - press " + digit + " or ability button " + digit + " to leave";
    }
    return what;
}

void Manager::UpdateScreens() {
    const bool finish = Shown(LevelFinishScreen);
    const ConnectionStatus* status = ssc.get();
    const bool connecting = status && Shown(status->connectingObj);
    const bool screen = finish || Shown(pause) || connecting;
    if (auto* input = runtime().GetService<sc::Input>()) input->SetScreenShown(screen);
    // Only on a change: the connection's own action may hide the controls for good.
    if (screen != screenShown_) {
        screenShown_ = screen;
        if (status) Show(status->touchRig, !screen);
    }
    const uint64_t frame = runtime().time().frameCount();
    const bool viewing = deviceViewFrame_ != 0 && deviceViewFrame_ >= frame;
    // Not while connecting: the gun finds its figures when the body spawns, before the
    // connecting screen goes.
    Show(GunHud, !(finish || Shown(pause)) && !viewing);
    Show(DeviceFrame, viewing && !screen);
    if (viewing) SetText(DeviceHint, DeviceHintText(deviceViewKind_));
    Show(PauseButton, !finish);

    if (!localBody_)
        if (sc::Component* c = player.component()) localBody_ = c->GetComponentInParent<PlayerBody>();
    const PlayerBody* body = localBody_.get();
    Show(DownedText, body && body->IsDowned() && !finish);
}

void Manager::MainMenu() {
    // Outside a frame the load happens at once and takes this component with it. The
    // status screen must not take this disconnection for a lost connection.
    if (ConnectionStatus* status = ssc.get()) status->Connected = false;
    sc::Runtime& rt = runtime();
    Rejoin::Forget(rt);  // left on purpose: no seat to come back to
    rt.LoadScene(scenes::Menu);
    if (auto* net = rt.GetService<sc::NetClient>()) net->Disconnect();
}

void Manager::RestartNow() {
    // Leave the room first: the reloaded scene connects afresh, and the old room's calls
    // and state must not reach its new objects. The status screen must not take the
    // disconnection for a lost connection.
    if (ConnectionStatus* status = ssc.get()) status->Connected = false;
    sc::Runtime& rt = runtime();
    Rejoin::Forget(rt);
    const int index = scene().buildIndex();
    if (auto* net = rt.GetService<sc::NetClient>()) net->Disconnect();
    rt.LoadScene(index);
}

}  // namespace game

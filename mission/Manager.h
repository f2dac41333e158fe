#pragma once
// The one controller of a mission: map choice and hand-over, lobby and start, objective
// counting, success and failure, the reward, and the class loadout of the local player.
// It runs on every peer; the host alone chooses the map, starts the mission and declares
// failure.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/GadgetLoadout.h"
#include "common/Gadgets.h"
#include "common/LocalPlayer.h"
#include "common/MissionAccess.h"
#include "common/PlayerBody.h"
#include "common/Ref.h"
#include "mission/ClassTable.h"
#include "platform/input/KeyCode.h"
#include "platform/net/NetCallbacks.h"
#include "platform/physics/LayerMask.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class Animator;
class GameObject;
class NetView;
class Text;
class TextMesh;
class Image;
class Material;
}

namespace game {

class ConnectionStatus;
class DetectObstruction;
class LevelHolder;

class Manager : public sc::Component, public MissionAccess, public sc::NetCallbacks {
    SC_COMPONENT(Manager)
public:
    // ---- configuration (scene) ----
    bool Menu = false;
    sc::Handle<sc::GameObject> pause;
    sc::Handle<ConnectionStatus> ssc;
    sc::Handle<DetectObstruction> playersLobby;
    sc::Handle<sc::TextMesh> playersReadytext;
    sc::Handle<sc::TextMesh> mapText;
    sc::Handle<sc::TextMesh> roomcodeText;
    sc::Handle<sc::TextMesh> serverText;
    sc::Handle<sc::TextMesh> modeText;
    std::vector<sc::Handle<sc::GameObject>> NewSpawns;
    sc::Handle<sc::Animator> Truck;
    sc::Handle<sc::GameObject> TruckGO;
    sc::Handle<sc::GameObject> HelicopterGO;
    sc::Handle<sc::GameObject> AdMoney;
    sc::Handle<sc::GameObject> LevelFinishScreen;
    sc::Handle<sc::Text> LevelName;
    sc::Handle<sc::Text> LevelFinishText;
    sc::Handle<sc::Text> MoneyEarned;
    sc::Handle<sc::Text> Kills;
    sc::Handle<sc::Text> Intel_Collected;
    sc::Handle<sc::Text> Mission_Complete;
    sc::Handle<sc::Text> ProgressBar;
    /// The HUD's pause button, hidden under the finish screen.
    sc::Handle<sc::GameObject> PauseButton;
    /// The gun's HUD (magazine figure, crosshair, sights): hidden while a screen is up or the
    /// player looks through a device.
    sc::Handle<sc::GameObject> GunHud;
    /// A device view's frame and its line on how to leave it.
    sc::Handle<sc::GameObject> DeviceFrame;
    sc::Handle<sc::Text> DeviceHint;
    /// Shown while the local player is down.
    sc::Handle<sc::Text> DownedText;
    sc::LayerMask WallFloorSpawnableLayer;
    std::vector<sc::Handle<LevelHolder>> levels;
    std::shared_ptr<sc::Material> SunsetMaterial;
    std::shared_ptr<sc::Material> NightMaterial;
    std::vector<ClassObject> classes;
    sc::Handle<sc::Image> Ability1;
    sc::Handle<sc::Image> Ability2;
    /// What is left of the gadget each ability button shows, written on the button.
    sc::Handle<sc::Text> Ability1Stock;
    sc::Handle<sc::Text> Ability2Stock;

    // ---- state ----
    sc::Handle<sc::NetView> pv;
    /// The local player, registered by itself when it starts.
    Ref<LocalPlayer> player;
    int levelindex = 0;
    sc::Handle<LevelHolder> levelholder;
    bool starting = false;
    bool gameStart = false;
    bool IntelMode = false;
    int BagsCollected = 0;
    int BagsNeeded = 0;
    bool EliminationMode = false;
    int EnemiesKilled = 0;
    int EnemiesKilledNeeded = 0;
    bool GameEnd = false;
    bool LevelComplete = false;
    int moneyEarned = 0;
    /// Money in M for each guard killed, each bag collected and a completed mission; paid
    /// only as data/mission.json says (nothing without it).
    int KillReward = 0, BagReward = 0, CompleteReward = 0;
    /// A client whose "roomIndex" has not arrived yet waits for it (checked every frame).
    bool waitingForRoomIndex = false;
    /// The gadget (its index in the gadget table) whose icon each ability button carries.
    std::optional<int> ability1Gadget, ability2Gadget;

    // ---- operations ----
    void SetMap();
    void StartGameHost();
    void StartGameClient();
    void ChangeMap(int i);
    void UpdateAbilities();
    void AssignButton(sc::KeyCode key);
    void AssignSprite(sc::KeyCode key, sc::Image* button);
    void StartLevel();
    void MissionFinish();
    void GotDowned() override;
    void MissionFailed();
    void Pause();
    void DoubleMoney();
    void MainMenu();
    void RestartNow();
    /// A device the local player looks through says so, every frame it is viewed.
    void DeviceViewed(RemoteDevice::Kind kind) override;

    // ---- remote-call handlers ----
    void readyUp();
    void MovetoLevelStart();
    void GotDownedRPC();
    void MissionFailedRPC();

    // ---- what guards and bags see of the mission ----
    /// Guards act while the mission runs: from the seating until the outcome is decided, so
    /// that nothing they do reaches a player behind the finish screen.
    bool GameStarted() const override { return gameStart && !GameEnd; }
    sc::LayerMask WallFloorMask() const override { return WallFloorSpawnableLayer; }
    void CountKill() override { ++EnemiesKilled; }
    void CountBag() override { ++BagsCollected; }

    // ---- what the local player and its gadgets see of the mission ----
    /// Takes the player on, applies the class and chooses or takes the map.
    void PlayerStarted(LocalPlayer& local) override;
    bool MissionOver() const override { return GameEnd; }
    /// The current map's placement layers (the first map's before one is chosen).
    sc::LayerMask PlacementMask() const override;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    static void Reflect(sc::TypeBuilder<Manager>& t);

    // ---- a host that leaves or drops mid-mission ----
    /// The verdict is the host's: a new host recounts the squad at once (the old one may
    /// have gone between the last fall and its verdict), and so does a host that sees a
    /// player leave (its body, perhaps the last one up, goes with it).
    void OnHostChanged(int hostActor) override;
    void OnPeerLeft(int actor) override;

private:
    /// Every player body there is down: the host declares the failure.
    void CheckSquadDown();
    /// Recounts when another player's connection goes (its seat held).
    void WatchAway();
    int awaySeen_ = 0;
    void UpdateLobby();
    void UpdateObjective();
    void UpdateStock();
    /// Escape on a desktop: pause and resume.
    void BackKey();
    /// Who has the pointer and what the HUD shows, from the screens that are up.
    void UpdateScreens();
    void SetPaused(bool on);
    std::string DeviceHintText(RemoteDevice::Kind kind) const;
    /// The gadget bound to `key` whose icon a button shows: the one ranked highest.
    std::optional<int> ShownGadget(sc::KeyCode key) const;
    /// The local player's gadgets, beside it.
    GadgetLoadout* Loadout();
    const GadgetLoadout* Loadout() const;
    bool Offline() const;

    std::string refusedRoomIndex_;
    /// StartLevel is pending or has run on this peer as host.
    bool startScheduled_ = false;
    /// The time scale an offline pause stopped; restored on resume or when the scene goes.
    std::optional<float> pausedTimeScale_;
    bool screenShown_ = false;
    uint64_t deviceViewFrame_ = 0;
    RemoteDevice::Kind deviceViewKind_ = RemoteDevice::Kind::Drone;
    Ref<PlayerBody> localBody_;
    mutable Ref<GadgetLoadout> loadout_;
};

}  // namespace game

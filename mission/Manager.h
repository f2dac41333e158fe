#pragma once
// The one controller of a mission: map choice and hand-over, lobby and start, objective
// counting, success and failure, the reward, and the class loadout of the local player.
// It runs on every peer; the host alone chooses the map, starts the mission and declares
// failure.
#include <memory>
#include <string>
#include <vector>

#include "mission/ClassObject.h"
#include "platform/input/KeyCode.h"
#include "platform/physics/LayerMask.h"
#include "platform/scene/Component.h"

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
class Player;

class Manager : public sc::Component {
    SC_COMPONENT(Manager)
public:
    // ---- configuration (scene) ----
    bool Menu = false;
    sc::GameObject* pause = nullptr;
    ConnectionStatus* ssc = nullptr;
    DetectObstruction* playersLobby = nullptr;
    sc::TextMesh* playersReadytext = nullptr;
    sc::TextMesh* mapText = nullptr;
    sc::TextMesh* roomcodeText = nullptr;
    sc::TextMesh* serverText = nullptr;
    sc::TextMesh* modeText = nullptr;
    std::vector<sc::GameObject*> NewSpawns;
    sc::Animator* Truck = nullptr;
    sc::GameObject* TruckGO = nullptr;
    sc::GameObject* HelicopterGO = nullptr;
    sc::GameObject* AdMoney = nullptr;
    sc::GameObject* LevelFinishScreen = nullptr;
    sc::Text* LevelName = nullptr;
    sc::Text* LevelFinishText = nullptr;
    sc::Text* MoneyEarned = nullptr;
    sc::Text* Kills = nullptr;
    sc::Text* Intel_Collected = nullptr;
    sc::Text* Mission_Complete = nullptr;
    sc::Text* ProgressBar = nullptr;
    sc::LayerMask WallFloorSpawnableLayer;
    std::vector<LevelHolder*> levels;
    std::shared_ptr<sc::Material> SunsetMaterial;
    std::shared_ptr<sc::Material> NightMaterial;
    std::vector<ClassObject> classes;
    sc::Image* Ability1 = nullptr;
    sc::Image* Ability2 = nullptr;
    // Gadget icons (sprite names).
    std::string Grenade = "Grenade", Flashbang = "Flashbang", EMP = "EMP", Drone = "Drone",
                Minicam = "Minicam", BreachCharge = "BreachCharge", WallBreachCharge = "WallBreachCharge",
                Noisemaker = "Noisemaker", AdrenalineHealth = "AdrenalineHealth", RiotShield = "RiotShield",
                ThermalVision = "ThermalVision", AmmoBag = "AmmoBag";

    // ---- state ----
    sc::NetView* pv = nullptr;
    Player* player = nullptr;
    int levelindex = 0;
    LevelHolder* levelholder = nullptr;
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
    /// A client whose "roomIndex" has not arrived yet waits for it (checked every frame).
    bool waitingForRoomIndex = false;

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
    void GotDowned();
    void MissionFailed();
    void Pause();
    void DoubleMoney();
    void MainMenu();
    void RestartNow();

    // ---- remote-call handlers ----
    void readyUp();
    void MovetoLevelStart();
    void GotDownedRPC();
    void MissionFailedRPC();

    void Awake() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<Manager>& t);

private:
    void UpdateLobby();
    void UpdateObjective();
    bool Offline() const;

    std::string refusedRoomIndex_;
};

}  // namespace game

#pragma once
// The controller of MenuScene: the shop (operator classes and scopes for money and gold),
// the selection that the mission reads, the mission browser, the play modes, the region
// and the outside links. All state lives in the stored keys; the controller keeps working
// copies of the balances and of the carousel positions.
#include <memory>
#include <string>
#include <vector>

#include "common/ClassObject.h"
#include "common/GadgetTable.h"
#include "frontend/StoredKeys.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class Image;
class InputField;
class Text;
}  // namespace sc

namespace game {

/// One carried gadget as the class panel shows it.
struct GadgetSlot {
    std::string text;
    std::string icon;
};
/// The carried gadgets of a class, in gadget-table order: the record's label, with the
/// amount where the record counts it, and its icon.
std::vector<GadgetSlot> CarriedGadgets(const ClassObject& c, const GadgetTable& gadgets);

/// A parsed price: "150M" is 150 money, "40G" 40 gold. Neither letter parses as 0.
struct Price {
    int amount = 0;
    bool money = false;
    bool gold = false;
};
Price ParsePrice(const std::string& cost);

class ManagerMenu : public sc::Component {
    SC_COMPONENT(ManagerMenu)
public:
    // ---- configured by the scene ----
    sc::Handle<sc::GameObject> MenuScreen, LoadoutScreen, MissionScreen, ClassScreen, SettingsScreen;
    sc::Handle<sc::Text> error;
    sc::Handle<sc::Text> Money, Gold;
    /// Per gun index, from the gun's record: its picture, its label, and whether it mounts
    /// a scope (the shop offers scopes only for those).
    std::vector<std::string> GunImages, GunNames;
    std::vector<bool> GunTakesScope;
    sc::Handle<sc::Image> CurrentGunImage;
    sc::Handle<sc::Text> CurrentGunText, CurrentClassText;
    std::vector<ClassObject> classes;
    sc::Handle<sc::GameObject> BuyClassObject;
    /// Shown in place of the buy button while the class shown is owned (and so selected).
    sc::Handle<sc::GameObject> ClassSelectedMark;
    sc::Handle<sc::Text> BuyClassText;
    /// The gadget slots of the class shown, one per carried gadget; slots beyond the
    /// class's gadgets are hidden.
    sc::Handle<sc::Text> Ability1, Ability2, Ability3;
    sc::Handle<sc::Image> Ability1Image, Ability2Image, Ability3Image;
    sc::Handle<sc::Text> Health;
    /// The gadget records the classes' amounts are indexed by; the device's when not set.
    std::shared_ptr<const GadgetTable> gadgets;
    /// Price of each scope position ("cost" form) and the stored scope value it selects.
    std::vector<std::string> ScopePrices;
    std::vector<int> ScopeRealIndex{0, 2, 3, 1};
    sc::Handle<sc::GameObject> ScopeInfo;
    /// Sprite of each scope position, and its name.
    std::vector<std::string> ScopeImages, ScopeNames;
    sc::Handle<sc::Image> CurrentScopeImage;
    sc::Handle<sc::Text> CurrentScopeText;
    sc::Handle<sc::GameObject> BuyScopeObject;
    sc::Handle<sc::Text> BuyScopeText;
    /// Per mission, in map-index order: picture (sprite), name, description.
    std::vector<std::string> levelsprites, levelNames, levelDescs;
    sc::Handle<sc::Image> currentLevelImage;
    sc::Handle<sc::Text> currentLevelName, levelDescription;
    /// The three outside addresses.
    std::string youtubeUrl, discordUrl, otherGameUrl;

    // Play modes
    sc::Handle<sc::GameObject> OnlineOptions, CreateOptions, RegionOptions, JoinRoomObject, CreateRoomPanel,
        CreateRoomMultiplayer;
    sc::Handle<sc::InputField> CodeInput, NameInput;
    sc::Handle<sc::Text> TitleText, Code, Server;
    /// The region indices (0 Asia, 1 US, 2 EU) the configuration has endpoints for, in
    /// order, and the configured default among them.
    std::vector<int> ServerChoices{0, 1, 2};
    int DefaultServer = 0;
    /// Single player's "play with bots" choice (its count, 0 to 3) and a room host's
    /// "fill empty seats with bots" switch.
    sc::Handle<sc::GameObject> BotOptions, FillSeatsObject;
    sc::Handle<sc::Text> BotCountText, FillSeatsText;
    /// Asks before quitting ("Quit the game?"), where the back key steps back.
    sc::Handle<sc::GameObject> QuitConfirm;

    // ---- working state ----
    int currentMoney = 0, currentGold = 0;
    bool priceMoney = false, priceGold = false;
    int currentClassIndex = 0;
    std::string classUnlockedString;
    int currentScopeIndex = 0;
    int level_index = 0;
    int serverIndex = 0;
    /// Errors shown so far (each one flashes the error line).
    int errorsShown = 0;

    void Start() override;
    void Update() override;

    // Screens
    void ButtonMissionSelect();
    void ButtonLoadout();
    void ButtonClass();
    void Back();
    void ButtonSettings();
    // Carousels and the shop
    void GunsMoveRight();
    void GunsMoveLeft();
    void BuyClass();
    void ScopeMoveRight();
    void ScopeMoveLeft();
    void BuyScope();
    void NextMission();
    void PrevMission();
    // Links
    void YoutubeLink();
    void DiscordLink();
    void OtherGameLink();
    // Play modes
    void QuickPlay();
    void SinglePlayer();
    void Multiplayer();
    void CreateRoom();
    void JoinRoom();
    void StartMission();
    void CodeUpdate(std::string code);
    void NameUpdate(std::string name);
    void ServerUp();
    void ServerDown();
    void Button_MissionChooseName(std::string name);
    /// One bot more or fewer for single player (0 to 3, no wrap-around), stored at once.
    void BotsUp();
    void BotsDown();
    /// Turns the filling of a room's empty seats on or off, stored at once.
    void ToggleFillSeats();
    /// The back key where it steps back (BackKeyRole::PauseAndBack): one panel back, and
    /// at the top of the main menu the quit question.
    void BackKey();
    void QuitGame();
    void CancelQuit();

    void UpdateCurrentStuff();
    void UpdateUnlockedStuff();
    void UpdateClassIcons();
    /// Shows the balances.
    void UpdateMoney();
    /// Adds to the stored balances (a price is negative) and shows what the store then holds.
    void Earn(int money, int gold);
    /// Parses a price, tints `picture` in its currency and remembers the currency.
    int CurrencyChooser(const std::string& price, sc::Image* picture);
    /// Shows a message on the error line and flashes it.
    void ShowError(const std::string& message);

    static void Reflect(sc::TypeBuilder<ManagerMenu>& t);

private:
    void HideError();
    void ShowMission();
    void ShowSeats();
    /// Which seat control the play panel shows: the bot count in single player, the fill
    /// switch where a room is opened.
    void ShowSeatControls(bool singlePlayer, bool room);
    /// Draws a room code: five digits whose first, 1 to 4, picks a created room's service
    /// application.
    std::string NewRoomCode();
    /// Pays a price in its currency; false (and the error shown) when the balance is short.
    bool Pay(int price);
    const ClassObject* ShownClass() const;
};

}  // namespace game

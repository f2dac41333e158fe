// MenuScene: the shop, the selection, the mission browser and the play modes, on one
// canvas. The main screen holds the mode buttons on the left and the play panel on the
// right (region, online choices, the mission start with its browser, the join field);
// the loadout screen holds the class and scope carousels.
#include "ads/AdsController.h"
#include "common/Scenes.h"
#include "content/Content.h"
#include "content/GunRecords.h"
#include "content/MenuBuilder.h"
#include "content/ControlsLayout.h"
#include "content/Widgets.h"
#include "frontend/ManagerMenu.h"
#include "frontend/Settings.h"
#include "frontend/UiMotion.h"
#include "mission/BackKeyQuit.h"
#include "mission/MapTable.h"
#include "mission/Rejoin.h"
#include "platform/ads/RewardedAd.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/app/Runtime.h"
#include "platform/core/Config.h"
#include "platform/core/DataReader.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiBuild.h"
#include "platform/input/Application.h"

#include <algorithm>

namespace game::content {

namespace {

/// What the menu shows of the scopes and missions (data/menu.json and the maps).
struct MenuData {
    // Parallel lists: entry i of each of these and of scopeStored describes the same scope, so the
    // four must grow together.
    std::vector<std::string> scopeNames, scopeSprites, scopePrices;
    // The number a scope is stored under. It comes from the file rather than from the list
    // position, so the display order in menu.json can differ from it.
    std::vector<int> scopeStored;
    // Indexed by map index, one entry per map whatever state its file is in.
    std::vector<std::string> levelNames, levelDescs, levelSprites;
};

// "150M", "20G": a whole number of money or gold. Anything else would read as free.
bool IsPrice(const std::string& p) {
    // Needs at least one digit and the suffix, so "M" alone fails. Ten characters leave nine
    // digits, at most 999999999, which still fits a 32-bit int.
    if (p.size() < 2 || p.size() > 10 || (p.back() != 'M' && p.back() != 'G')) return false;
    // The range stops before the suffix checked above: for "150M" it covers 1, 5 and 0, while
    // "1.5M" fails on the dot and "-5G" on the sign. The length test has to come first, since
    // end() - 1 is not valid on an empty string.
    return std::all_of(p.begin(), p.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

// Collects the scopes from menu.json, then one line of mission text per map from the map files and
// kMapTable. A scope with bad data is dropped, but a map is not: scopes carry their own stored
// number, whereas a mission is known by its position alone.
MenuData ReadMenuData(sc::Runtime& rt) {
    MenuData d;
    const std::string dir = DataDir(rt);
    sc::DataReader doc = sc::DataReader::Open(dir + "/menu.json", rt.log());
    for (sc::DataReader s : doc.List("scopes", sc::Required)) {
        // Declared inside the loop so that nothing carries over from the previous scope. A scope
        // without a price keeps "0M", which passes as a valid price of nothing.
        std::string name, sprite, price = "0M";
        int stored = 0;
        s.Read("name", name, sc::Required);
        s.Read("sprite", sprite);
        // The format is tested just when a price was read. A malformed one drops the whole scope,
        // because showing it with the default would offer it for free.
        if (s.Read("price", price) && !IsPrice(price)) {
            s.Error("price", "must be digits followed by M or G; the scope is left out");
            s.Skip();
        }
        // Required, with limits of 0 to 3, since a scope without a usable stored number could not
        // be matched to what the player owns or has selected.
        s.Read("stored", stored, sc::Required, {0, 3});
        // All checks come before the first push. Leaving here adds nothing to any list, so the
        // four stay the same length and the indices keep matching.
        if (s.skipped()) continue;
        d.scopeNames.push_back(name);
        d.scopeSprites.push_back(sprite);
        d.scopePrices.push_back(price);
        d.scopeStored.push_back(stored);
        s.WarnUnknownKeys();
    }
    doc.WarnUnknownKeys();
    // Walks the map indices rather than the files found, and pushes once to each level list per
    // turn, so entry i remains map i.
    for (int i = 0; i < kMapCount; ++i) {
        std::string name = "Mission " + std::to_string(i + 1);
        sc::DataReader map = sc::DataReader::Open(dir + "/maps/map" + std::to_string(i) + ".json", rt.log());
        // If the file can't be opened or has no name, the numbered default stays: map 0 shows as
        // "Mission 1", counted from one for the player.
        if (map.ok()) map.Read("name", name);  // the rest of the file is the map builder's
        const MapInfo& info = kMapTable[i];
        d.levelNames.push_back(name);
        // The text is derived from the rule table, not from the map file, so it follows the target
        // set there: an Intel map with target 5 reads "Collect 5 intel bags".
        d.levelDescs.push_back(info.objective == Objective::Intel
                                   ? "Collect " + std::to_string(info.target) + " intel bags"
                                   : "Eliminate " + std::to_string(info.target) + " hostiles");
        // Sprite names count from zero like the files: map 0 uses "map0" although its default
        // title is "Mission 1".
        d.levelSprites.push_back("map" + std::to_string(i));
    }
    return d;
}

// The regions the configuration has endpoints for, and its default among them.
void ConfigureRegions(sc::Runtime& rt, ManagerMenu& m) {
    // The position in this array is the region's number, used both in ServerChoices and in
    // DefaultServer. Reordering it would change the meaning of values already stored.
    constexpr const char* kNames[] = {"asia", "us", "eu"};  // by stored "Server"
    const std::vector<std::string> configured = rt.config().Keys("net.regions");
    const std::string fallback = rt.config().GetString("net.defaultRegion", "eu");
    m.ServerChoices.clear();
    // With no regions configured at all, each of the three is offered. Otherwise the choices keep
    // the order of kNames, not that of the configuration.
    for (int i = 0; i < 3; ++i)
        if (configured.empty() || std::find(configured.begin(), configured.end(), kNames[i]) != configured.end())
            m.ServerChoices.push_back(i);
    // Reached when regions are configured but none has a known name. The list must not stay empty,
    // as front() is called on it below.
    if (m.ServerChoices.empty()) {
        rt.log().Warning("menu: net.regions names none of asia, us, eu; every region is offered");
        m.ServerChoices = {0, 1, 2};
    }
    // Starts from the first choice and moves to the configured default if that is among the
    // choices. With us and eu configured, the choices are {1, 2}: a default of "eu" gives 2, while
    // "asia" matches nothing and leaves 1.
    m.DefaultServer = m.ServerChoices.front();
    for (int i : m.ServerChoices)
        if (fallback == kNames[i]) m.DefaultServer = i;
}

// Builds each group of the play panel once and hands its object to the controller, which can then
// switch between modes by activating groups. Several groups share one place, so those not wanted
// at the start are deactivated here.
void BuildPlayPanel(MenuBuilder& b, ManagerMenu& m, sc::Transform& screen) {
    sc::Transform& panel = b.Panel("Play Panel", screen, {300, -20}, {1100, 780}).transform();
    m.TitleText = b.Label("Title Text", panel, {0, 320}, {800, 90}, "Play", 56, kAccent);
    b.Button("Play Back", panel, {440, 320}, {160, 70}, "Back", 28, "Back");

    sc::Transform& region = b.Group("Region Options", panel, {0, 170}, {1000, 120}).transform();
    m.RegionOptions = &region.gameObject();
    b.Label("Region Label", region, {-330, 0}, {260, 80}, "Region", 40);
    b.Button("Server Down", region, {-110, 0}, {100, 90}, "<", 48, "ServerDown");
    m.Server = b.Label("Server", region, {90, 0}, {260, 90}, "Asia", 44, kAccent);
    b.Button("Server Up", region, {290, 0}, {100, 90}, ">", 48, "ServerUp");

    // Takes the same place and size as the region row, so the two are meant to be shown in turn.
    // It starts hidden and the region row visible.
    sc::Transform& online = b.Group("Online Options", panel, {0, 170}, {1000, 120}).transform();
    m.OnlineOptions = &online.gameObject();
    b.Button("Create Room", online, {-230, 0}, {420, 100}, "Create Room", 40, "CreateRoom");
    b.Button("Join Room", online, {230, 0}, {420, 100}, "Join Room", 40, "JoinRoom");
    online.gameObject().SetActive(false);

    // Holds the room code and the mission options as separate groups, so that either can be hidden
    // without the other, or both at once through this parent.
    sc::Transform& create = b.Group("Create Room Panel", panel, {0, -80}, {1000, 420}).transform();
    m.CreateRoomPanel = &create.gameObject();
    sc::Transform& code = b.Group("Room Code", create, {0, 170}, {1000, 70}).transform();
    m.CreateRoomMultiplayer = &code.gameObject();
    m.Code = b.Label("Code", code, {0, 0}, {800, 70}, "", 44, kGoldText);
    sc::Transform& options = b.Group("Create Options", create, {0, -40}, {1000, 340}).transform();
    m.CreateOptions = &options.gameObject();
    m.currentLevelImage = b.Picture("Mission Picture", options, {-300, 60}, {300, 170});
    m.currentLevelName = b.Label("Mission Name", options, {160, 100}, {560, 70}, "", 44);
    m.levelDescription = b.Label("Mission Description", options, {160, 30}, {560, 60}, "", 30, {0.8f, 0.85f, 0.9f, 1});
    b.Button("Prev Mission", options, {-40, -60}, {100, 80}, "<", 44, "PrevMission");
    b.Button("Next Mission", options, {360, -60}, {100, 80}, ">", 44, "NextMission");
    // The offsets add up: -80 for the create panel, -40 for the options and -160 here put the
    // centre at -280 in the play panel. With half its height the button ends at -325, 15 units
    // above the bot row, whose top is at -340.
    b.Button("Start Mission", options, {0, -160}, {440, 90}, "Start Mission", 40, "StartMission");
    create.gameObject().SetActive(false);

    sc::Transform& join = b.Group("Join Room Panel", panel, {0, 20}, {1000, 120}).transform();
    m.JoinRoomObject = &join.gameObject();
    m.CodeInput = b.Field("Code Input", join, {-170, 0}, {440, 100}, "Room code", 16, "CodeUpdate");
    // Calls the same method as the Start Mission button, so the controller has to tell from its
    // own state whether it is to join or to create.
    b.Button("Join Game", join, {250, 0}, {340, 100}, "Join", 40, "StartMission");
    join.gameObject().SetActive(false);

    // Under the panels: single player's bots, or the room host's seat filling.
    sc::Transform& bots = b.Group("Bot Options", panel, {0, -372}, {1000, 64}).transform();
    m.BotOptions = &bots.gameObject();
    b.Label("Bots Label", bots, {-230, 0}, {420, 62}, "Play with bots", 36);
    b.Button("Bots Down", bots, {60, 0}, {90, 62}, "<", 40, "BotsDown");
    m.BotCountText = b.Label("Bot Count", bots, {200, 0}, {170, 62}, "None", 36, kAccent);
    b.Button("Bots Up", bots, {340, 0}, {90, 62}, ">", 40, "BotsUp");
    bots.gameObject().SetActive(false);
    // Shares the bot row's place. The button's own label is left empty and a Label child carries
    // the text, so the controller gets a Text it can rewrite. That label takes no raycasts and so
    // leaves clicks to the button.
    sc::Button& fill = b.Button("Fill Seats", panel, {0, -372}, {720, 62}, "", 30, "ToggleFillSeats");
    m.FillSeatsObject = &fill.gameObject();
    m.FillSeatsText = b.Label("Label", fill.transform(), {0, 0}, {720, 62}, "", 30);
}

// Lays out the two carousels, classes on the left and scopes on the right. Most texts start empty
// and pictures start as the empty slot; the controller holds pointers to them to fill in the
// current choice.
void BuildLoadout(MenuBuilder& b, ManagerMenu& m, sc::Transform& screen) {
    sc::Transform& classes = b.Panel("Class Panel", screen, {-420, -10}, {960, 780}).transform();
    b.Button("Guns Left", classes, {-400, 300}, {100, 100}, "<", 52, "GunsMoveLeft");
    m.CurrentClassText = b.Label("Class Name", classes, {0, 300}, {640, 100}, "", 60, kAccent);
    b.Button("Guns Right", classes, {400, 300}, {100, 100}, ">", 52, "GunsMoveRight");
    m.CurrentGunImage = b.Picture("Gun Picture", classes, {0, 150}, {560, 160});
    // Lies over the middle of the gun picture, so the name can stand in the slot itself.
    m.CurrentGunText = b.Label("Gun Text", classes, {0, 150}, {560, 80}, "", 40);
    m.Health = b.Label("Health", classes, {0, 20}, {600, 70}, "", 38, kMoneyText);
    m.Ability1Image = b.Picture("Ability1 Icon", classes, {-300, -80}, {70, 70});
    m.Ability1 = b.Label("Ability1", classes, {60, -80}, {600, 70}, "", 36);
    m.Ability2Image = b.Picture("Ability2 Icon", classes, {-300, -170}, {70, 70});
    m.Ability2 = b.Label("Ability2", classes, {60, -170}, {600, 70}, "", 36);
    m.Ability3Image = b.Picture("Ability3 Icon", classes, {-300, -245}, {56, 56});
    m.Ability3 = b.Label("Ability3", classes, {60, -245}, {600, 60}, "", 32);
    sc::Button& buy = b.Button("Buy Class", classes, {0, -325}, {420, 90}, "", 40, "BuyClass");
    m.BuyClassObject = &buy.gameObject();
    m.BuyClassText = b.Label("Label", buy.transform(), {0, 0}, {420, 90}, "Buy", 40);
    // Occupies exactly the buy button's place, as an alternative to it. Both are left active here,
    // so the controller decides which one shows.
    m.ClassSelectedMark = &b.Label("Class Selected", classes, {0, -325}, {420, 90}, "Selected", 44, kMoneyText)
                               .gameObject();

    sc::Transform& scopes = b.Panel("Scope Panel", screen, {540, -10}, {760, 780}).transform();
    // The whole scope panel is handed over as one object, so it can be hidden for a gun that takes
    // no scope.
    m.ScopeInfo = &scopes.gameObject();
    b.Label("Scope Header", scopes, {0, 300}, {600, 90}, "Scope", 52, kAccent);
    m.CurrentScopeImage = b.Picture("Scope Picture", scopes, {0, 130}, {360, 170});
    m.CurrentScopeText = b.Label("Scope Name", scopes, {0, 130}, {360, 80}, "", 40);
    b.Button("Scope Left", scopes, {-290, 130}, {100, 100}, "<", 52, "ScopeMoveLeft");
    b.Button("Scope Right", scopes, {290, 130}, {100, 100}, ">", 52, "ScopeMoveRight");
    sc::Button& buyScope = b.Button("Buy Scope", scopes, {0, -60}, {420, 100}, "", 40, "BuyScope");
    m.BuyScopeObject = &buyScope.gameObject();
    m.BuyScopeText = b.Label("Label", buyScope.transform(), {0, 0}, {420, 100}, "Buy", 40);

    // A child of the screen, not of the scope panel it is drawn over, so it stays reachable when
    // that panel is hidden.
    b.Button("Loadout Back", screen, {540, -330}, {300, 90}, "Back", 40, "Back");
}

}  // namespace

// The offer popup slides in from below the screen and back out.
std::shared_ptr<sc::AnimatorController> PopupController() {
    // The popup is 420 high, so at -1400 its top edge is at -1190, well below the canvas's lower
    // edge at -540.
    constexpr sc::Vec3 kShown{0, 0, 0}, kHidden{0, -1400, 0};
    auto c = std::make_shared<sc::AnimatorController>("AdWarning");
    auto& l = c->AddLayer("Base");
    l.defaultState = "Idle";
    // Both keys hold the hidden position, so the loop shows no movement. Being the default state,
    // it also keeps the popup off the screen from the start, without deactivating it.
    l.AddState({.name = "Idle", .length = 1.0f, .loop = true, .position = {{0, kHidden}, {1, kHidden}}});
    // Begins where Idle holds the popup and ends where Close begins, so neither change of state
    // makes it jump.
    l.AddState({.name = "Open", .length = 0.25f, .position = {{0, kHidden}, {0.25f, kShown}}});
    l.AddState({.name = "Close", .length = 0.25f, .position = {{0, kShown}, {0.25f, kHidden}}});
    return c;
}

// Two offers beside the balances open the popup; its accept button shows a rewarded
// advert whose payout and failure reach the controller.
void BuildAdOffers(MenuBuilder& b, ManagerMenu& m, sc::GameObject& menuObject, sc::Transform& root) {
    // Both components sit on the menu object because the calls below name their target by object,
    // component type and method. Putting either one elsewhere would leave those names with nothing
    // to find.
    auto& ads = menuObject.AddComponent<AdsController>();
    ads.IsMenu = true;
    ads.menu = &m;
    auto& advert = menuObject.AddComponent<sc::RewardedAd>();
    advert.onPaid.AddCall(menuObject, "AdsController", "EarnReward");
    advert.onShowFailed.AddCall(menuObject, "AdsController", "ShowRewardedAdFail");

    // Each offer button carries two calls: the one passed in, which loads its kind of advert, and
    // AdWarningOn, which is the same for both.
    auto offer = [&](const char* name, sc::Vec2 at, const char* label, const char* method) {
        sc::Button& button = AddButton(b.scene, name, root, at, {220, 60}, label, 26, menuObject, "AdsController", method);
        button.onClick.AddCall(menuObject, "AdsController", "AdWarningOn");
        auto& bob = button.gameObject().AddComponent<UIMove>();  // a free offer asks to be seen
        bob.YMove = 5;
        bob.Speed = 4;
    };
    // In the header row beside the balances, where their bobbing covers no panel.
    offer("Free Money", {20, 470}, "+ Free M", "LoadMoneyAd");
    // The row is tight: this button spans 150 to 370, between Free Money ending at 130 and the
    // money label starting at 400.
    offer("Free Gold", {260, 470}, "+ Free G", "LoadGoldAd");

    // Created at its shown position and left active; the animator's Idle state is what moves it
    // out of view.
    sc::RectTransform& popup = b.Panel("Ad Warning", root, {0, 0}, {900, 420}, {0.1f, 0.12f, 0.16f, 0.97f});
    auto& machine = popup.gameObject().AddComponent<sc::Animator>();
    machine.SetController(PopupController());
    ads.AdWarning = &machine;
    ads.AdWarningText = &b.Label("Ad Warning Text", popup.transform(), {0, 90}, {820, 120}, "", 44);
    // Wired to the RewardedAd component directly, with AdWarningOff as a second call, so accepting
    // both shows the advert and closes the popup. The payout comes back separately through onPaid.
    sc::Button& yes = AddButton(b.scene, "Ad Yes", popup.transform(), {-170, -110}, {280, 90}, "Watch", 36,
                                menuObject, "RewardedAd", "Show");
    yes.onClick.AddCall(menuObject, "AdsController", "AdWarningOff");
    ads.AdYesButton = &yes.gameObject();
    AddButton(b.scene, "Ad No", popup.transform(), {170, -110}, {280, 90}, "Close", 36, menuObject, "AdsController",
              "AdWarningOff");
}

void BuildMenuScene(sc::Scene& scene) {
    // Declared first so that it outlives the other locals: the batch stays open until the whole
    // menu is built and wired.
    auto batch = scene.BeginBatch();
    sc::Runtime& rt = scene.runtime();
    sc::GameObject& menuObject = scene.CreateObject("PlayMenu");
    // Added before any widget, since the builders below store their pointers in it and the buttons
    // call it by its type name.
    ManagerMenu& m = menuObject.AddComponent<ManagerMenu>();
    // A phone's back key quits; a desktop's steps back through the menu (ManagerMenu).
    if (sc::Application::Of(rt).backKeyRole() == sc::BackKeyRole::Quit) menuObject.AddComponent<BackKeyQuit>();

    MenuData data = ReadMenuData(rt);
    m.classes = LoadClasses(rt);
    // One push to each list per gun, so the index of a gun is the same in all three and follows
    // the order of the records.
    for (const GunRecord& g : Guns(rt)->guns) {
        m.GunNames.push_back(g.label);
        m.GunImages.push_back(g.icon);
        m.GunTakesScope.push_back(g.scope);
    }
    ConfigureRegions(rt, m);
    m.ScopeNames = data.scopeNames;
    m.ScopeImages = data.scopeSprites;
    m.ScopePrices = data.scopePrices;
    m.ScopeRealIndex = data.scopeStored;
    m.levelNames = data.levelNames;
    m.levelDescs = data.levelDescs;
    m.levelsprites = data.levelSprites;
    m.youtubeUrl = rt.config().GetString("links.youtube");
    m.discordUrl = rt.config().GetString("links.discord");
    m.otherGameUrl = rt.config().GetString("links.otherGame");

    // Holds references to the scene and the menu object, and binds the buttons made through its
    // Button method to ManagerMenu on that object.
    MenuBuilder b{scene, menuObject};
    sc::GameObject& canvas = sc::CreateCanvas(scene, "Menu Canvas");
    sc::Transform& root = canvas.transform();
    b.Panel("Background", root, {0, 0}, {1920, 1080}, kBackground);
    b.Label("Title", root, {-560, 470}, {760, 110}, "Strikecell", 80);
    m.Money = b.Label("Money", root, {560, 470}, {320, 80}, "0 M", 48, kMoneyText);
    m.Gold = b.Label("Gold", root, {830, 470}, {220, 80}, "0 G", 48, kGoldText);

    // The main, loadout and settings screens are full-size groups at the same place. Main alone is
    // left active, so one screen shows at the start.
    sc::Transform& main = b.Group("Main Screen", root, {0, 0}, {1920, 1080}).transform();
    m.MenuScreen = &main.gameObject();
    b.Button("Quick Play", main, {-620, 270}, {480, 100}, "Quick Play", 40, "QuickPlay");
    b.Button("Single Player", main, {-620, 150}, {480, 100}, "Single Player", 40, "SinglePlayer");
    b.Button("Multiplayer", main, {-620, 30}, {480, 100}, "Multiplayer", 40, "Multiplayer");
    b.Button("Loadout", main, {-620, -90}, {480, 100}, "Loadout", 40, "ButtonLoadout");
    b.Button("Settings", main, {-620, -210}, {480, 100}, "Settings", 40, "ButtonSettings");
    b.Button("Video Channel", main, {-785, -390}, {150, 70}, "Videos", 24, "YoutubeLink");
    b.Button("Chat Server", main, {-620, -390}, {150, 70}, "Chat", 24, "DiscordLink");
    b.Button("Other Game", main, {-455, -390}, {150, 70}, "Other Game", 22, "OtherGameLink");
    // Beside the mode buttons, clear of the play panel's controls.
    b.Label("Name Label", main, {-790, -300}, {130, 70}, "Name", 34);
    m.NameInput = b.Field("Name Input", main, {-550, -300}, {340, 70}, "Your name", 24, "NameUpdate");
    BuildPlayPanel(b, m, main);
    // Above the play modes, shown only while the room service holds this device's seat
    // (after a drop or a crash).
    auto& offer = menuObject.AddComponent<RejoinOffer>();
    // Fits between its neighbours: it spans 329 to 405, above Quick Play ending at 320 and below
    // the title starting at 415.
    offer.button = &AddButton(scene, "Rejoin", main, {-620, 367}, {480, 76}, "Rejoin", 36, menuObject, "RejoinOffer",
                              "RejoinRoom")
                        .gameObject();

    sc::Transform& loadout = b.Group("Loadout Screen", root, {0, 0}, {1920, 1080}).transform();
    m.LoadoutScreen = &loadout.gameObject();
    BuildLoadout(b, m, loadout);
    loadout.gameObject().SetActive(false);

    sc::Transform& settings = b.Group("Settings Screen", root, {0, 0}, {1920, 1080}).transform();
    m.SettingsScreen = &settings.gameObject();
    // The Settings component goes on the menu object rather than on the screen, which is
    // deactivated right after.
    BuildSettings(b, menuObject, settings);
    settings.gameObject().SetActive(false);

    // Parented to the root, so the offers and the popup belong to no single screen and stay when
    // the screens are switched.
    BuildAdOffers(b, m, menuObject, root);

    sc::RectTransform& quit = b.Panel("Quit Confirm", root, {0, 0}, {700, 320}, {0.1f, 0.12f, 0.16f, 0.97f});
    m.QuitConfirm = &quit.gameObject();
    quit.gameObject().GetComponent<sc::Image>()->raycastTarget = true;  // nothing beneath takes a click
    b.Label("Quit Question", quit.transform(), {0, 70}, {620, 90}, "Quit the game?", 48);
    b.Button("Quit", quit.transform(), {-160, -70}, {260, 90}, "Quit", 40, "QuitGame");
    b.Button("Cancel", quit.transform(), {160, -70}, {260, 90}, "Cancel", 40, "CancelQuit");
    quit.gameObject().SetActive(false);

    // Also on the root, so a message can appear over whichever screen is open. It starts hidden
    // and empty until the controller has something to report.
    sc::Text& error = b.Label("Error", root, {0, -480}, {1400, 80}, "", 44, kErrorText);
    m.error = &error;
    error.gameObject().SetActive(false);
}

}  // namespace game::content

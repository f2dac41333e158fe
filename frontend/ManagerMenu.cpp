/*
 * Runs the main menu: its screens, the class and scope carousels with their purchases, mission and
 * region choice, room codes and bot seats. Choices are kept in the preference store; the members
 * are working copies that Start loads from it. Most button handlers change an index, a stored
 * value or the visible panels, then call a redraw method. The central one, UpdateUnlockedStuff,
 * also stores the shown class and scope when they are owned. A purchase needs CurrencyChooser
 * before Pay, since Pay takes the currency from the flags the chooser sets.
 */
#include "frontend/ManagerMenu.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "common/Scenes.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/core/Log.h"
#include "platform/input/Application.h"
#include "platform/input/Input.h"
#include "platform/net/NetClient.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"

namespace game {

namespace {

// This and the helpers below do nothing for a handle that yields no object, so the callers need no
// check for an element that is not there.
void Show(const sc::Handle<sc::GameObject>& o, bool on) {
    if (sc::GameObject* g = o.get()) g->SetActive(on);
}
void Say(const sc::Handle<sc::Text>& t, std::string s) {
    if (sc::Text* x = t.get()) x->text = std::move(s);
}
void Picture(const sc::Handle<sc::Image>& i, const std::string& sprite) {
    if (sc::Image* x = i.get()) x->sprite = sprite;
}
// Looks at the object's own switch, not its parents': a panel left on under a hidden screen still
// counts as shown. BackKey depends on these switches to tell where the player is.
bool Shown(const sc::Handle<sc::GameObject>& o) {
    const sc::GameObject* g = o.get();
    return g && g->activeSelf();
}
template <class T> void ShowOwner(const sc::Handle<T>& c, bool on) {
    if (T* x = c.get()) x->gameObject().SetActive(on);
}
// An index outside the list gives an empty string, so lists of different lengths leave a blank
// name or picture rather than reading past the end.
std::string At(const std::vector<std::string>& list, int i) {
    return i >= 0 && i < int(list.size()) ? list[size_t(i)] : std::string();
}

constexpr sc::Color kMoneyTint{0, 1, 0, 1};
constexpr sc::Color kGoldTint{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
// Stored scope value 0..3 -> carousel position.
constexpr int kScopePositionOfValue[] = {0, 3, 1, 2};
constexpr const char* kRegions[] = {"Asia", "US", "EU"};
// What the quick-play mode stores: never the code of a created room.
constexpr const char* kQuickPlayCode = "00000";
// A squad is four: single player takes at most three bots.
constexpr int kMaxBots = 3;

// A code that CreateRoom could have drawn: five digits, the first 1 to 4.
bool CreatedRoomCode(const std::string& code) {
    // The length is tested first, so that code[0] exists for the tests after it. An empty code and
    // quick play's "00000" both fail here.
    if (code.size() != 5 || code[0] < '1' || code[0] > '4') return false;
    for (char ch : code)
        if (ch < '0' || ch > '9') return false;
    return true;
}

}  // namespace

// A gadget's number is its position in the table, so the slots come out in table order. With an
// amount of 2, a record with menuCount reads as its label and " x2"; without it, the label alone.
std::vector<GadgetSlot> CarriedGadgets(const ClassObject& c, const GadgetTable& gadgets) {
    std::vector<GadgetSlot> out;
    for (int g = 0; g < static_cast<int>(gadgets.size()); ++g) {
        const int amount = c.Amount(g);
        if (amount <= 0) continue;
        const GadgetRecord& r = *gadgets.At(g);
        out.push_back({r.menuCount ? r.label + " x" + std::to_string(amount) : r.label, r.icon});
    }
    return out;
}

// "250M" gives 250 money and "10G" gives 10 gold. M is looked for first, so a text with both
// letters is money. Without either letter the Price comes back as constructed, with no currency
// chosen.
Price ParsePrice(const std::string& cost) {
    Price p;
    size_t letter = cost.find('M');
    if (letter != std::string::npos) {
        p.money = true;
    } else if ((letter = cost.find('G')) != std::string::npos) {
        p.gold = true;
    } else {
        return p;
    }
    // The integer before the letter; anything unreadable there is free.
    int v = 0;
    // from_chars takes no leading spaces and stops at the first character that is not a digit. A
    // number too large for int reports an error, and a negative one fails v > 0; in both cases the
    // amount is left alone.
    auto [end, ec] = std::from_chars(cost.data(), cost.data() + letter, v);
    if (ec == std::errc() && v > 0) p.amount = v;
    return p;
}

// Brings the store into a usable state before anything is drawn from it: the region and the unlock
// lists get their first values here, and only then do the redraw methods read them.
void ManagerMenu::Start() {
    sc::Prefs& p = runtime().prefs();
    Show(MenuScreen, true);
    Show(LoadoutScreen, false);
    Show(MissionScreen, false);
    Show(ClassScreen, false);
    Show(SettingsScreen, false);
    // Set without a notification, so that loading the name does not count as the player typing it.
    if (sc::InputField* f = NameInput.get()) f->SetTextWithoutNotify(Get(p, keys::Name));
    // The region shown is the one the mission connects to: a fresh install takes the
    // configured default, and a stored value the configuration has no endpoint for is put
    // back to it, so that the menu and the mission agree.
    serverIndex = Get(p, keys::Server);
    // Get returns a value even where none is stored, so HasKey is what tells a fresh install from
    // a stored region. Only the latter deserves the warning below.
    const bool stored = p.HasKey(std::string(keys::Server.name));
    if (!stored || std::find(ServerChoices.begin(), ServerChoices.end(), serverIndex) == ServerChoices.end()) {
        if (stored)
            runtime().log().Warning("menu: stored region " + std::to_string(serverIndex) +
                                    " is not a configured one; the default region is taken");
        serverIndex = DefaultServer;
        Set(p, keys::Server, serverIndex);
    }
    if (Get(p, keys::GunsUnlocked).empty()) {
        Set(p, keys::GunsUnlocked, "0");
        Set(p, keys::AdAvailable, 1);
    }
    // Class 0 is owned from the start. This has to precede UpdateCurrentStuff, which would
    // otherwise find an empty list and offer class 0 for sale. It is tested apart from the guns'
    // list, so either one can be missing alone.
    if (Get(p, keys::ClassUnlocked).empty()) Set(p, keys::ClassUnlocked, "0");
    UpdateCurrentStuff();
    currentMoney = Get(p, keys::Money);
    currentGold = Get(p, keys::Gold);
    UpdateMoney();
    // The mission choice does not outlast a visit to the menu: the index shown and the stored one
    // both go back to 0, so that they agree.
    level_index = 0;
    ShowMission();
    Set(p, keys::CurrentLevelIndex, 0);
    Set(p, keys::Offline, 0);
    ShowSeats();
    ShowSeatControls(false, true);
    Show(QuitConfirm, false);
    // A message left in the store for the menu to show. It is deleted once shown, or it would come
    // up again at each start of the menu.
    if (std::string notice = Get(p, keys::MenuNotice); !notice.empty()) {
        ShowError(notice);
        p.DeleteKey(std::string(keys::MenuNotice.name));
    }
}

void ManagerMenu::Update() {
    // A peer back from a mission is always off the room service in the menu.
    auto* net = runtime().GetService<sc::NetClient>();
    if (net && net->IsConnected()) net->Disconnect();
    auto* input = runtime().GetService<sc::Input>();
    if (input) input->SetCursorLocked(false);
    // Written every frame, so ServerUp and ServerDown only change the index. The test keeps it
    // within the three names of kRegions.
    if (serverIndex >= 0 && serverIndex <= 2) Say(Server, kRegions[serverIndex]);
    // Where the back key quits (a phone), BackKeyQuit does that.
    if (input && input->backKeyDown() && sc::Application::Of(runtime()).backKeyRole() == sc::BackKeyRole::PauseAndBack)
        BackKey();
}

// Null when the index lies outside the table, which includes any index into an empty one. Callers
// test for it before they use the class.
const ClassObject* ManagerMenu::ShownClass() const {
    if (currentClassIndex < 0 || currentClassIndex >= int(classes.size())) return nullptr;
    return &classes[size_t(currentClassIndex)];
}

// Goes back to the stored class and scope, dropping a class or scope that was only looked at. With
// class 2 stored and an unowned class 5 on show, this returns to class 2.
void ManagerMenu::UpdateCurrentStuff() {
    sc::Prefs& p = runtime().prefs();
    currentClassIndex = Get(p, keys::CurrentClass);
    if (!ShownClass() && !classes.empty()) {
        runtime().log().Warning("menu: stored class " + std::to_string(currentClassIndex) +
                                " is not in the class table; class 0 is shown");
        currentClassIndex = 0;
    }
    int scope = Get(p, keys::CurrentScope);
    // Stored value 2 is carousel position 1. For a choice to survive storing and loading, the
    // configured ScopeRealIndex must undo this table: positions 0, 1, 2, 3 to values 0, 2, 3, 1. A
    // stored value outside 0..3 leaves the position as it was.
    if (scope >= 0 && scope <= 3) currentScopeIndex = kScopePositionOfValue[scope];
    UpdateUnlockedStuff();
}

// Redraws the loadout for the current class and scope positions, and selects as well: an owned
// class or scope becomes the stored choice just by being shown. One that is not owned gets a buy
// button, and the stored choice stays.
void ManagerMenu::UpdateUnlockedStuff() {
    sc::Prefs& p = runtime().prefs();
    classUnlockedString = Get(p, keys::ClassUnlocked);
    const ClassObject* c = ShownClass();
    if (!c) return;
    Picture(CurrentGunImage, At(GunImages, c->GunIndex));
    Say(CurrentGunText, "Gun: " + At(GunNames, c->GunIndex));
    Say(CurrentClassText, c->Name);
    UpdateClassIcons();

    if (ListContains(classUnlockedString, currentClassIndex)) {
        Show(BuyClassObject, false);
        Show(ClassSelectedMark, true);
        Set(p, keys::CurrentClass, currentClassIndex);
    } else {
        Show(BuyClassObject, true);
        Show(ClassSelectedMark, false);
        sc::GameObject* button = BuyClassObject.get();
        // The chooser must run before the label is built: it sets priceMoney, which picks the " M"
        // or " G" below, and tints the button to match.
        int price = CurrencyChooser(c->cost, button ? button->GetComponent<sc::Image>() : nullptr);
        Say(BuyClassText, "Buy " + std::to_string(price) + (priceMoney ? " M" : " G"));
    }

    // A gun index outside GunTakesScope counts as a gun without a scope.
    const bool scope = c->GunIndex >= 0 && c->GunIndex < int(GunTakesScope.size()) && GunTakesScope[size_t(c->GunIndex)];
    Show(ScopeInfo, scope);
    Picture(CurrentScopeImage, At(ScopeImages, currentScopeIndex));
    Say(CurrentScopeText, At(ScopeNames, currentScopeIndex));
    Show(BuyScopeObject, false);
    if (!OwnsScope(p, currentClassIndex, currentScopeIndex)) {
        Show(BuyScopeObject, true);
        sc::GameObject* button = BuyScopeObject.get();
        // This overwrites the currency flags the class price set above. After a redraw they may
        // therefore belong to the scope, which is why BuyClass and BuyScope each run the chooser
        // again before paying.
        int price = CurrencyChooser(At(ScopePrices, currentScopeIndex), button ? button->GetComponent<sc::Image>() : nullptr);
        Say(BuyScopeText, "Buy " + std::to_string(price) + (priceMoney ? " M" : " G"));
    } else if (currentScopeIndex >= 0 && currentScopeIndex < int(ScopeRealIndex.size())) {
        // What is stored is the scope's value, not its carousel position.
        Set(p, keys::CurrentScope, ScopeRealIndex[size_t(currentScopeIndex)]);
    }
}

// Returns the amount and leaves the currency in priceMoney and priceGold for the caller and for
// Pay. A price with neither letter changes neither the flags nor the tint. The picture may be null
// when only the flags are wanted.
int ManagerMenu::CurrencyChooser(const std::string& price, sc::Image* picture) {
    Price parsed = ParsePrice(price);
    if (parsed.money) {
        if (picture) picture->color = kMoneyTint;
        priceMoney = true;
        priceGold = false;
    } else if (parsed.gold) {
        if (picture) picture->color = kGoldTint;
        priceGold = true;
        priceMoney = false;
    }
    return parsed.amount;
}

void ManagerMenu::UpdateClassIcons() {
    const ClassObject* c = ShownClass();
    if (!c) return;
    Say(Health, "Health: " + std::to_string(c->Health));
    // Every carried gadget in a slot of its own, and nothing left over from the class shown
    // before: the design's two slots showed the first and the last, and kept the second
    // slot of the previous class for a class with one gadget.
    if (!gadgets) gadgets = Gadgets(runtime());
    std::vector<GadgetSlot> carried = CarriedGadgets(*c, *gadgets);
    const std::pair<sc::Handle<sc::Text>*, sc::Handle<sc::Image>*> slots[] = {
        {&Ability1, &Ability1Image}, {&Ability2, &Ability2Image}, {&Ability3, &Ability3Image}};
    if (carried.size() > std::size(slots))
        runtime().log().Warning("menu: class \"" + c->Name + "\" carries " + std::to_string(carried.size()) +
                                " gadgets; the loadout shows " + std::to_string(std::size(slots)));
    // Runs over the slots rather than the gadgets, so that unused ones are emptied and hidden.
    // With one gadget carried, slot 0 is filled and slots 1 and 2 are switched off.
    for (size_t i = 0; i < std::size(slots); ++i) {
        const bool used = i < carried.size();
        Say(*slots[i].first, used ? carried[i].text : std::string());
        Picture(*slots[i].second, used ? carried[i].icon : std::string());
        ShowOwner(*slots[i].first, used);
        ShowOwner(*slots[i].second, used);
    }
}

void ManagerMenu::UpdateMoney() {
    Say(Money, std::to_string(currentMoney) + " M");
    Say(Gold, std::to_string(currentGold) + " G");
}

// Amounts may be negative; Pay spends this way. A zero leaves that currency's stored balance alone
// and only reads it again, so both shown balances are current afterwards.
void ManagerMenu::Earn(int money, int gold) {
    // Read-modify-write in the store itself: another game on the same store may have been
    // paid since this menu last looked.
    sc::Prefs& p = runtime().prefs();
    currentMoney = money ? Add(p, keys::Money, money) : Get(p, keys::Money);
    currentGold = gold ? Add(p, keys::Gold, gold) : Get(p, keys::Gold);
    UpdateMoney();
}

void ManagerMenu::ShowError(const std::string& message) {
    Say(error, message);
    if (sc::Text* t = error.get()) t->gameObject().SetActive(true);
    ++errorsShown;
    // Without the cancel, an earlier message's timer would hide this one too soon: a second error
    // 2 seconds after the first would vanish after 0.5 seconds instead of 2.5.
    CancelScheduledCall("HideError");
    ScheduleCall("HideError", 2.5f);
}

void ManagerMenu::HideError() {
    if (sc::Text* t = error.get()) t->gameObject().SetActive(false);
}

// Charges the currency chosen by the last CurrencyChooser call. Balances are read again from the
// store first, so the test does not rest on an old copy. A balance equal to the price is enough
// and leaves 0. On false nothing has been taken, the shown balances are refreshed and the error is
// up.
bool ManagerMenu::Pay(int price) {
    sc::Prefs& p = runtime().prefs();
    currentMoney = Get(p, keys::Money);
    currentGold = Get(p, keys::Gold);
    if (priceMoney) {
        if (currentMoney < price) {
            UpdateMoney();
            ShowError("Not Enough Money");
            return false;
        }
        Earn(-price, 0);
    } else {
        if (currentGold < price) {
            UpdateMoney();
            ShowError("Not Enough Gold");
            return false;
        }
        Earn(0, -price);
    }
    return true;
}

void ManagerMenu::BuyClass() {
    const ClassObject* c = ShownClass();
    if (!c) return;
    sc::Prefs& p = runtime().prefs();
    // Owned already (a stale button): buying again would list the class twice.
    if (OwnsClass(p, currentClassIndex)) return;
    // No picture is passed: this call is for the amount and the flags Pay needs, which by now may
    // be those of the scope price.
    int price = CurrencyChooser(c->cost, nullptr);
    if (!Pay(price)) return;
    Set(p, keys::CurrentClass, currentClassIndex);
    // The class must be in the list before the redraw, which reads the list again to decide
    // between the buy button and the selected mark.
    AppendToList(p, keys::ClassUnlocked, currentClassIndex);
    UpdateUnlockedStuff();
}

void ManagerMenu::BuyScope() {
    sc::Prefs& p = runtime().prefs();
    if (currentScopeIndex <= 0 || currentScopeIndex >= int(ScopePrices.size())) return;  // position 0 is free
    if (OwnsScope(p, currentClassIndex, currentScopeIndex)) return;
    int price = CurrencyChooser(ScopePrices[size_t(currentScopeIndex)], nullptr);
    // Tested before Pay, so that a refusal costs nothing. It uses the list that the last
    // UpdateUnlockedStuff read.
    if (!ListContains(classUnlockedString, currentClassIndex)) {
        ShowError("Unlock class first");
        return;
    }
    if (!Pay(price)) return;
    // Each class has its own list of scopes: one bought for class 1 is still for sale on class 2.
    ScopeUnlockedKey key{currentClassIndex};
    if (currentScopeIndex < int(ScopeRealIndex.size()))
        Set(p, keys::CurrentScope, ScopeRealIndex[size_t(currentScopeIndex)]);
    // The list takes the carousel position, as OwnsScope is asked with, while CurrentScope above
    // takes the value. Mixing the two would unlock or select another scope.
    AppendToList(p, key, currentScopeIndex);
    UpdateUnlockedStuff();
}

void ManagerMenu::GunsMoveRight() {
    // The size is made an int before 1 is taken off, so an empty table gives -1 and the step is
    // refused; the unsigned size would wrap round to a huge number.
    if (currentClassIndex >= int(classes.size()) - 1) return;
    // Scopes are owned per class, so a new class starts at position 0, the free one, rather than
    // at a position bought for the class before.
    currentScopeIndex = 0;
    ++currentClassIndex;
    UpdateUnlockedStuff();
}

void ManagerMenu::GunsMoveLeft() {
    if (currentClassIndex <= 0) return;
    currentScopeIndex = 0;
    --currentClassIndex;
    UpdateUnlockedStuff();
}

void ManagerMenu::ScopeMoveRight() {
    if (currentScopeIndex >= int(ScopePrices.size()) - 1) return;
    ++currentScopeIndex;
    UpdateUnlockedStuff();
}

void ManagerMenu::ScopeMoveLeft() {
    if (currentScopeIndex <= 0) return;
    --currentScopeIndex;
    UpdateUnlockedStuff();
}

// The name, picture and description come from three parallel lists. NextMission goes by the length
// of the names alone; a shorter list of the others just shows blank.
void ManagerMenu::ShowMission() {
    Picture(currentLevelImage, At(levelsprites, level_index));
    Say(currentLevelName, At(levelNames, level_index));
    Say(levelDescription, At(levelDescs, level_index));
}

void ManagerMenu::NextMission() {
    if (level_index >= int(levelNames.size()) - 1) return;
    ++level_index;
    ShowMission();
    Set(runtime().prefs(), keys::CurrentLevelIndex, level_index);
}

void ManagerMenu::PrevMission() {
    if (level_index <= 0) return;
    --level_index;
    ShowMission();
    Set(runtime().prefs(), keys::CurrentLevelIndex, level_index);
}

void ManagerMenu::ButtonMissionSelect() {
    Show(MenuScreen, false);
    Show(LoadoutScreen, false);
    Show(MissionScreen, true);
}

void ManagerMenu::ButtonLoadout() {
    Show(MenuScreen, false);
    Show(LoadoutScreen, true);
    UpdateUnlockedStuff();
}

void ManagerMenu::ButtonClass() {
    Show(MenuScreen, false);
    Show(LoadoutScreen, false);
    Show(ClassScreen, true);
    UpdateUnlockedStuff();
}

void ManagerMenu::ButtonSettings() {
    Show(MenuScreen, false);
    Show(SettingsScreen, true);
}

// Returns to the main screen from any other and resets the play panels, so that reopening the
// mission screen does not show a half-finished choice.
void ManagerMenu::Back() {
    Show(MenuScreen, true);
    Show(LoadoutScreen, false);
    Show(MissionScreen, false);
    Show(ClassScreen, false);
    Show(SettingsScreen, false);
    // The play panels start over from the region choice.
    Show(RegionOptions, true);
    Show(OnlineOptions, false);
    Show(CreateRoomPanel, false);
    Show(JoinRoomObject, false);
    ShowSeatControls(false, true);
    Say(TitleText, "Play");
    UpdateCurrentStuff();
}

void ManagerMenu::YoutubeLink() { sc::Application::Of(runtime()).OpenURL(youtubeUrl); }
void ManagerMenu::DiscordLink() { sc::Application::Of(runtime()).OpenURL(discordUrl); }
void ManagerMenu::OtherGameLink() { sc::Application::Of(runtime()).OpenURL(otherGameUrl); }

// Stores the whole mode before the mission is loaded. The code it leaves behind is one CreateRoom
// will not keep, so hosting afterwards draws a new one.
void ManagerMenu::QuickPlay() {
    sc::Prefs& p = runtime().prefs();
    Set(p, keys::QuickPlay, 1);
    Set(p, keys::Offline, 0);
    Set(p, keys::PlayedGame, 0);
    Set(p, keys::Code, kQuickPlayCode);
    StartMission();
}

// Shares the create-room panel with hosting, but with its multiplayer part hidden. OnlineOptions
// is switched off too: BackKey reads that as having come from the region choice.
void ManagerMenu::SinglePlayer() {
    sc::Prefs& p = runtime().prefs();
    Set(p, keys::QuickPlay, 0);
    Set(p, keys::Offline, 1);
    Say(TitleText, "Choose mission");
    Show(CreateRoomPanel, true);
    Show(CreateOptions, true);
    Show(CreateRoomMultiplayer, false);
    Show(JoinRoomObject, false);
    Show(OnlineOptions, false);
    Show(RegionOptions, false);
    ShowSeatControls(true, false);
}

void ManagerMenu::Multiplayer() {
    // Clears what an abandoned single-player choice may have stored. CreateRoom does not touch
    // Offline itself, so it relies on this having run.
    Set(runtime().prefs(), keys::Offline, 0);
    Show(RegionOptions, false);
    Show(OnlineOptions, true);
    ShowSeatControls(false, true);
    Say(TitleText, "Online");
}

void ManagerMenu::CreateRoom() {
    sc::Prefs& p = runtime().prefs();
    Set(p, keys::QuickPlay, 0);
    // A host keeps its code until a mission has finished, so that friends can come back to
    // it. Anything else gets a new one: a fresh install's empty code (which the mission
    // would take as 11111, the same room for every new host), quick play's, or a typed one
    // that no room of this kind could have.
    std::string code = Get(p, keys::Code);
    // "23456" with PlayedGame at 0 is kept. The same code after a finished mission is replaced, as
    // is an empty one. PlayedGame is cleared along with it, so opening the panel again keeps the
    // new code.
    if (Get(p, keys::PlayedGame) == 1 || !CreatedRoomCode(code)) {
        code = NewRoomCode();
        Set(p, keys::PlayedGame, 0);
        Set(p, keys::Code, code);
    }
    Say(Code, "Code: " + code);
    Say(TitleText, "Create Room");
    Show(CreateRoomPanel, true);
    Show(CreateRoomMultiplayer, true);
    Show(CreateOptions, true);
    Show(JoinRoomObject, false);
    ShowSeatControls(false, true);
}

// Draws from 11111 upward and below 50000, so the result has five digits and a first digit of 1 to
// 4, and passes CreatedRoomCode the next time.
std::string ManagerMenu::NewRoomCode() { return std::to_string(runtime().random().Range(11111, 49999)); }

void ManagerMenu::JoinRoom() {
    sc::Prefs& p = runtime().prefs();
    Set(p, keys::QuickPlay, 0);
    Set(p, keys::Offline, 0);
    Say(TitleText, "Join Room");
    Show(CreateRoomPanel, false);
    Show(CreateRoomMultiplayer, false);
    Show(JoinRoomObject, true);
    // The room's host decides on its seats; a joiner takes one.
    ShowSeatControls(false, false);
}

void ManagerMenu::StartMission() { runtime().LoadScene(scenes::Mission); }

// Stores the text as typed, without a check; CreateRoom is where an unsuitable code is replaced.
void ManagerMenu::CodeUpdate(std::string code) { Set(runtime().prefs(), keys::Code, code); }
void ManagerMenu::NameUpdate(std::string name) { Set(runtime().prefs(), keys::Name, name); }

// The region steps through the configured ones only, without wrapping.
void ManagerMenu::ServerUp() {
    // Steps by position in ServerChoices, not by adding 1: with regions 0 and 2 configured, 0 goes
    // straight to 2. An index that is not in the list stays put.
    auto at = std::find(ServerChoices.begin(), ServerChoices.end(), serverIndex);
    if (at == ServerChoices.end() || at + 1 == ServerChoices.end()) return;
    serverIndex = *(at + 1);
    Set(runtime().prefs(), keys::Server, serverIndex);
}

void ManagerMenu::ServerDown() {
    auto at = std::find(ServerChoices.begin(), ServerChoices.end(), serverIndex);
    if (at == ServerChoices.end() || at == ServerChoices.begin()) return;
    serverIndex = *(at - 1);
    Set(runtime().prefs(), keys::Server, serverIndex);
}

// Undoes one level at a time, testing from the innermost outward: the quit question, then a
// screen, then a panel on the main screen, then the online choices. The order matters, since
// OnlineOptions stays on beneath the room panels and would otherwise be closed first.
void ManagerMenu::BackKey() {
    if (Shown(QuitConfirm)) {
        CancelQuit();
    } else if (Shown(LoadoutScreen) || Shown(MissionScreen) || Shown(ClassScreen) || Shown(SettingsScreen)) {
        Back();
    } else if (Shown(CreateRoomPanel) || Shown(JoinRoomObject)) {
        // Back to the choice that opened the panel: the online choices, or (single player)
        // the region.
        Show(CreateRoomPanel, false);
        Show(JoinRoomObject, false);
        ShowSeatControls(false, true);
        if (Shown(OnlineOptions)) {
            Say(TitleText, "Online");
        } else {
            Show(RegionOptions, true);
            Say(TitleText, "Play");
        }
    } else if (Shown(OnlineOptions)) {
        Show(OnlineOptions, false);
        Show(RegionOptions, true);
        Say(TitleText, "Play");
    } else {
        // Nothing is left to close, so ask before quitting. A second press lands in the first
        // branch and takes the question away again.
        Show(QuitConfirm, true);
    }
}

void ManagerMenu::QuitGame() { sc::Application::Of(runtime()).Quit(); }
void ManagerMenu::CancelQuit() { Show(QuitConfirm, false); }

// Changes the label only; level_index and the stored mission stay as they are.
void ManagerMenu::Button_MissionChooseName(std::string name) { Say(currentLevelName, std::move(name)); }

void ManagerMenu::ShowSeats() {
    sc::Prefs& p = runtime().prefs();
    // Clamped on reading and not written back: a stored 7 shows as 3.
    const int bots = std::clamp(Get(p, keys::Bots), 0, kMaxBots);
    Say(BotCountText, bots == 0 ? std::string("None") : std::to_string(bots));
    Say(FillSeatsText, Get(p, keys::FillSeats) == 1 ? "Fill empty seats with bots: On"
                                                     : "Fill empty seats with bots: Off");
}

// At most one of the two shows. Single player gets the bot count, a room the fill-seats switch,
// and a joiner, who passes false twice, neither.
void ManagerMenu::ShowSeatControls(bool singlePlayer, bool room) {
    Show(BotOptions, singlePlayer);
    Show(FillSeatsObject, room && !singlePlayer);
}

void ManagerMenu::BotsUp() {
    sc::Prefs& p = runtime().prefs();
    const int bots = std::clamp(Get(p, keys::Bots), 0, kMaxBots);
    if (bots < kMaxBots) Set(p, keys::Bots, bots + 1);
    ShowSeats();
}

void ManagerMenu::BotsDown() {
    sc::Prefs& p = runtime().prefs();
    // The step starts from the clamped count, so a stored 7 goes to 2, the one below the 3 on
    // show.
    const int bots = std::clamp(Get(p, keys::Bots), 0, kMaxBots);
    if (bots > 0) Set(p, keys::Bots, bots - 1);
    ShowSeats();
}

void ManagerMenu::ToggleFillSeats() {
    sc::Prefs& p = runtime().prefs();
    // Any stored value other than 1 counts as off, as in ShowSeats, and turns on.
    Set(p, keys::FillSeats, Get(p, keys::FillSeats) == 1 ? 0 : 1);
    ShowSeats();
}

// Ties the names to the members. ShowError schedules and cancels "HideError" by the same name, so
// a rename has to be made in both places.
void ManagerMenu::Reflect(sc::TypeBuilder<ManagerMenu>& t) {
    const sc::Range kBalance{0, 1000000000};
    const sc::Range kPosition{0, 999};  // in a carousel or a list
    t.field("currentMoney", &ManagerMenu::currentMoney, kBalance)
        .field("currentGold", &ManagerMenu::currentGold, kBalance)
        .field("currentClassIndex", &ManagerMenu::currentClassIndex, kPosition)
        .field("currentScopeIndex", &ManagerMenu::currentScopeIndex, kPosition)
        .field("level_index", &ManagerMenu::level_index, kPosition)
        .field("serverIndex", &ManagerMenu::serverIndex, kPosition)
        .field("errorsShown", &ManagerMenu::errorsShown, sc::Range{0, 1000000})
        .method("ButtonMissionSelect", &ManagerMenu::ButtonMissionSelect)
        .method("ButtonLoadout", &ManagerMenu::ButtonLoadout)
        .method("ButtonClass", &ManagerMenu::ButtonClass)
        .method("Back", &ManagerMenu::Back)
        .method("ButtonSettings", &ManagerMenu::ButtonSettings)
        .method("GunsMoveRight", &ManagerMenu::GunsMoveRight)
        .method("GunsMoveLeft", &ManagerMenu::GunsMoveLeft)
        .method("BuyClass", &ManagerMenu::BuyClass)
        .method("ScopeMoveRight", &ManagerMenu::ScopeMoveRight)
        .method("ScopeMoveLeft", &ManagerMenu::ScopeMoveLeft)
        .method("BuyScope", &ManagerMenu::BuyScope)
        .method("NextMission", &ManagerMenu::NextMission)
        .method("PrevMission", &ManagerMenu::PrevMission)
        .method("YoutubeLink", &ManagerMenu::YoutubeLink)
        .method("DiscordLink", &ManagerMenu::DiscordLink)
        .method("OtherGameLink", &ManagerMenu::OtherGameLink)
        .method("QuickPlay", &ManagerMenu::QuickPlay)
        .method("SinglePlayer", &ManagerMenu::SinglePlayer)
        .method("Multiplayer", &ManagerMenu::Multiplayer)
        .method("CreateRoom", &ManagerMenu::CreateRoom)
        .method("JoinRoom", &ManagerMenu::JoinRoom)
        .method("StartMission", &ManagerMenu::StartMission)
        .method("CodeUpdate", &ManagerMenu::CodeUpdate)
        .method("NameUpdate", &ManagerMenu::NameUpdate)
        .method("ServerUp", &ManagerMenu::ServerUp)
        .method("ServerDown", &ManagerMenu::ServerDown)
        .method("Button_MissionChooseName", &ManagerMenu::Button_MissionChooseName)
        .method("HideError", &ManagerMenu::HideError)
        .method("BackKey", &ManagerMenu::BackKey)
        .method("QuitGame", &ManagerMenu::QuitGame)
        .method("CancelQuit", &ManagerMenu::CancelQuit)
        .method("BotsUp", &ManagerMenu::BotsUp)
        .method("BotsDown", &ManagerMenu::BotsDown)
        .method("ToggleFillSeats", &ManagerMenu::ToggleFillSeats);
}

}  // namespace game

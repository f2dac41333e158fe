#pragma once
// Every stored key of the game, with its type, in one place: nobody else spells a key.
// Reads of an absent key give the type's default (0, 0.0, empty).
#include <string>
#include <string_view>


namespace sc { class Prefs; }

namespace game {

struct IntKey { std::string_view name; };
struct FloatKey { std::string_view name; };
struct StringKey { std::string_view name; };
/// "ScopeUnlocked" followed by the class index in decimal: one list key per class.
struct ScopeUnlockedKey {
    int classIndex;
    std::string name() const { return "ScopeUnlocked" + std::to_string(classIndex); }
};

namespace keys {
// Economy and loadout
inline constexpr IntKey Money{"Money"};
inline constexpr IntKey Gold{"Gold"};
inline constexpr StringKey ClassUnlocked{"ClassUnlocked"};
inline constexpr IntKey CurrentClass{"CurrentClass"};
inline constexpr IntKey CurrentScope{"CurrentScope"};
inline constexpr IntKey CurrentGun{"CurrentGun"};

// Mission choice and play mode
inline constexpr IntKey CurrentLevelIndex{"CurrentLevelIndex"};
inline constexpr IntKey QuickPlay{"QuickPlay"};
inline constexpr IntKey Offline{"Offline"};
inline constexpr StringKey Code{"Code"};
inline constexpr IntKey PlayedGame{"PlayedGame"};
inline constexpr IntKey Server{"Server"};
inline constexpr StringKey Name{"Name"};
// A line the mission leaves for the menu (a lost connection): the menu shows it on its
// error line when it loads and deletes the key.
inline constexpr StringKey MenuNotice{"MenuNotice"};

// Advertising allowance
inline constexpr StringKey GunsUnlocked{"GunsUnlocked"};
inline constexpr IntKey AdAvailable{"AdAvailable"};
inline constexpr FloatKey adTimer{"adTimer"};
inline constexpr StringKey StoredDate{"StoredDate"};

// Settings and touch-control layout
inline constexpr IntKey Height{"Height"};
inline constexpr IntKey Width{"Width"};
inline constexpr IntKey GFXSetting{"GFXSetting"};
inline constexpr FloatKey transparency{"transparency"};
inline constexpr FloatKey SensX{"SensX"};
inline constexpr FloatKey SensY{"SensY"};
inline constexpr StringKey HUDLayout1{"HUDLayout1"};
inline constexpr StringKey DefaultHUD1{"DefaultHUD1"};
// How well bots play: "easy", "normal" or "hard"; absent (or anything else) is normal.
inline constexpr StringKey BotDifficulty{"BotDifficulty"};
// The held seat and the body, one line (mission/Rejoin.cpp); deleted when used or refused.
inline constexpr StringKey RejoinSeat{"RejoinSeat"};
// 1: the next mission scene load takes the held seat back instead of joining a room.
inline constexpr IntKey RejoinChosen{"RejoinChosen"};
// Bots single player takes along, 0 to 3.
inline constexpr IntKey Bots{"Bots"};
// 1: a room's host fills its empty seats with bots at the start.
inline constexpr IntKey FillSeats{"FillSeats"};
}  // namespace keys

int Get(const sc::Prefs& prefs, IntKey key);
float Get(const sc::Prefs& prefs, FloatKey key);
std::string Get(const sc::Prefs& prefs, StringKey key);
void Set(sc::Prefs& prefs, IntKey key, int value);
/// Adds to what the store holds in one transaction (another game on the same store adds
/// too: a reward or a price is never lost); returns the new value.
int Add(sc::Prefs& prefs, IntKey key, int delta);
void Set(sc::Prefs& prefs, FloatKey key, float value);
void Set(sc::Prefs& prefs, StringKey key, const std::string& value);
std::string Get(const sc::Prefs& prefs, ScopeUnlockedKey key);
void Set(sc::Prefs& prefs, ScopeUnlockedKey key, const std::string& value);

// The list keys ("ClassUnlocked", "ScopeUnlocked<c>"): comma-separated decimal indices.
/// The list with "," and `index` appended: "0" + 3 gives "0,3"; "" + 1 gives ",1".
std::string ListAppend(const std::string& list, int index);
/// Whether `index`, in decimal, is an element of the list. An empty element is never an
/// index, and elements compare whole ("0,12" holds neither 1 nor 2).
bool ListContains(std::string_view list, int index);
/// Appends to a stored list key.
void AppendToList(sc::Prefs& prefs, StringKey key, int index);
void AppendToList(sc::Prefs& prefs, ScopeUnlockedKey key, int index);
bool OwnsClass(const sc::Prefs& prefs, int classIndex);
/// Scope position 0 is owned by every class and never listed.
bool OwnsScope(const sc::Prefs& prefs, int classIndex, int position);

}  // namespace game

#pragma once
// The bots' numbers, from data/bots.json (every value ranged, read through sc::DataReader;
// a bad value keeps its default with one error line):
//
//   {
//     "skills": {"easy": {"reactionSeconds": 0.9, "spreadDegrees": 6}, "normal": ..., "hard": ...},
//     "follow": {"distance": 4, "giveUpDistance": 40, "idleSeconds": 4},
//     "sight": {"range": 35, "fieldOfView": 140, "memorySeconds": 3},
//     "combat": {"reloadBelow": 0.25, "groupSize": 2, "groupRadius": 4, "throwRange": 18,
//                "throwCooldown": 6},
//     "loadout": {"health": 100, "gadgets": {"Grenade_Amount": 1, "Flashbang_Amount": 1}},
//     "reach": {"bag": 10, "revive": 0.9, "waypoint": 0.6},
//     "turnDegreesPerSecond": 360
//   }
//
// The loadout's gadgets are named by their amount keys in data/gadgets.json.
#include <map>
#include <memory>
#include <string>

#include "bots/Bots.h"

namespace sc {
class DataReader;
class Runtime;
}

namespace game {

/// The settings screen's difficulty levels, in the order it shows them.
enum class BotDifficulty { Easy = 0, Normal = 1, Hard = 2 };
inline constexpr const char* kDifficultyNames[] = {"easy", "normal", "hard"};

struct BotSettings {
    BotSkill skills[3] = {{0.9f, 6.0f}, {0.45f, 2.5f}, {0.2f, 0.8f}};
    /// Metres kept behind the leader; beyond giveUp the bot stops hunting and comes back.
    float followDistance = 4, giveUpDistance = 40;
    /// Seconds the leader must stand still before an elimination hunt starts.
    float idleSeconds = 4;
    /// What the bot's eyes take in: metres, degrees across, and how long a guard out of
    /// sight is still shot at where it was seen.
    float sightRange = 35, fieldOfView = 140, memorySeconds = 3;
    /// A magazine below this share is reloaded once no guard is in sight.
    float reloadBelow = 0.25f;
    /// A thrown gadget goes at `groupSize` guards within `groupRadius` m of each other, at
    /// most `throwRange` m off, at most once every `throwCooldown` s.
    int groupSize = 2;
    float groupRadius = 4, throwRange = 18, throwCooldown = 6;
    int health = 100;
    /// Amount key → amount.
    std::map<std::string, int> gadgets{{"Grenade_Amount", 1}, {"Flashbang_Amount", 1}};
    /// Metres: a bag this near is fetched; a downed team-mate is revived from this near;
    /// a path corner counts as reached this near.
    float bagReach = 10, reviveReach = 0.9f, waypointReach = 0.6f;
    float turnDegreesPerSecond = 360;

    const BotSkill& Skill(BotDifficulty d) const { return skills[static_cast<int>(d)]; }
};

/// Reads `doc` over the defaults.
BotSettings ReadBotSettings(sc::DataReader doc);
/// data/bots.json of the device, read once and shared by its bots.
std::shared_ptr<const BotSettings> BotSettingsOf(sc::Runtime& runtime);

}  // namespace game

#pragma once
// The operator class record and the class table, read from one data file so that the menu
// and the mission configure the same table in the same order.
#include <string>
#include <vector>

namespace sc { class Log; }

namespace game {

struct ClassObject {
    std::string Name;
    int GunIndex = 0;
    int Health = 100;
    int Grenade_Amount = 0;
    int Flashbang_Amount = 0;
    int EMP_Amount = 0;
    int Drone_Amount = 0;
    int Minicam_Amount = 0;
    int BreachCharge_Amount = 0;
    int WallBreachCharge_Amount = 0;
    int AdrenalineHealth_Amount = 0;
    int RiotShieldHP = 0;
    int ThermalVisionAmount = 0;
    int AmmoBagAmount = 0;
    /// A decimal number followed by "M" (money) or "G" (gold), e.g. "150M".
    std::string cost = "0M";
};

inline constexpr int kGunCount = 12;  // gun indices 0 to 11

/// Parses the class table from JSON text ({"classes": [{...}, ...]}). An entry keeps its
/// place in the table even when a field is bad: the field is logged and left at its
/// default, since class indices are positions and stored keys refer to them.
std::vector<ClassObject> ParseClassTable(const std::string& json, sc::Log& log);
/// Reads the class table file; a missing or unreadable file is logged and gives an empty table.
std::vector<ClassObject> LoadClassTable(const std::string& path, sc::Log& log);
/// The class table file shipped with the game (data/classes.json).
std::string DefaultClassTablePath();

}  // namespace game

#pragma once
// The operator class record, shared by the menu (which shows and sells classes) and the
// mission (which applies the selected one). The table is read by mission/ClassTable.h.
#include <string>
#include <vector>

namespace game {

/// The guns' keys in gun-index order (content/GunRecords.h reads them from data/guns.json).
using GunKeys = std::vector<std::string>;

struct ClassObject {
    std::string Name;
    /// The key of the gun's record.
    std::string Gun{};
    /// The position of that record: what "CurrentGun" stores and the player's gun models
    /// are indexed by. Resolved from `Gun` when the table is read.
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

}  // namespace game

#pragma once
// The operator class record, shared by the menu (which shows and sells classes) and the
// mission (which applies the selected one). The table is read by mission/ClassObject.h.
#include <string>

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

}  // namespace game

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
    /// What the class carries of each gadget, by gadget index (common/GadgetTable.h): a
    /// count, or the riot shield's hit points. Shorter than the table where the rest is 0.
    std::vector<int> gadgets{};
    /// A decimal number followed by "M" (money) or "G" (gold), e.g. "150M".
    std::string cost = "0M";

    int Amount(int gadget) const {
        return gadget >= 0 && gadget < static_cast<int>(gadgets.size()) ? gadgets[static_cast<size_t>(gadget)] : 0;
    }
};

}  // namespace game

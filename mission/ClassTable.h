#pragma once
// The class table, read from one data file so that the menu and the mission configure the
// same table in the same order.
#include <string>
#include <vector>

#include "common/ClassObject.h"
#include "common/GadgetTable.h"

namespace sc { class Log; }

namespace game {

/// Parses the class table from JSON text ({"classes": [{...}, ...]}); each class names its
/// gun by a key of `guns` ("Gun": "pump"), which gives its GunIndex, and its gadgets'
/// amounts by the keys of the gadget records ("EMP_Amount": 3). An entry keeps its
/// place in the table even when a field is bad: the field is logged and left at its
/// default (an unknown gun: the first), since class indices are positions and stored keys
/// refer to them.
std::vector<ClassObject> ParseClassTable(const std::string& json, sc::Log& log, const GunKeys& guns,
                                         const GadgetTable& gadgets);
/// Reads the class table file, its gadgets named by the gadgets.json beside it; a missing or
/// unreadable file is logged and gives an empty table.
std::vector<ClassObject> LoadClassTable(const std::string& path, sc::Log& log, const GunKeys& guns);
/// The same, with the gun keys taken from the guns.json beside the class file, for callers
/// that do not hold the device's gun records (content::LoadClasses does). Only the keys are
/// taken; what is wrong with that file is reported by its own reader, not here.
std::vector<ClassObject> LoadClassTable(const std::string& path, sc::Log& log);
/// The class table file shipped with the game (data/classes.json).
std::string DefaultClassTablePath();

}  // namespace game

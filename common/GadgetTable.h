#pragma once
// The gadgets, one record each, from the "gadgets" list of data/gadgets.json: the only place
// a gadget is described. The class table reads a class's amounts by the records' keys, the
// mission hands out the ability keys in record order and shows a record's icon and amount
// on the ability buttons, the menu lists a record's label, and the player's gadget belt adds
// the record's behaviour component (registered by its type name) to handle its key.
//
//   {"gadgets": [{"key": "EMP_Amount", "label": "EMP", "icon": "EMP", "spawn": "EMP",
//                 "behaviour": "EMPThrow", "use": "thrown", "speed": 20, "menu": "count",
//                 "max": 99, "step": 3, "iconRank": 2}, ...]}
//
// A record's position in the list is its gadget index: what a class's amounts and the
// player's loadout are indexed by.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sc {
class DataReader;
class Log;
class Runtime;
}  // namespace sc

namespace game {

/// How a gadget leaves the hand.
enum class GadgetUse { Thrown, Placed, Flown, Worn, Self };

struct GadgetRecord {
    /// The class table's amount key ("EMP_Amount"); unique.
    std::string key;
    std::string label;  // the loadout's text
    std::string icon;   // the ability button's and the loadout's picture (sprite name)
    /// The template thrown or placed, under "Gadgets/"; empty for worn and self-used gadgets.
    std::string spawn;
    /// The component type, registered by name, that handles the gadget on the player.
    std::string behaviour;
    GadgetUse use = GadgetUse::Self;
    /// Metres per second it leaves the hand with (thrown, flown); 0 otherwise.
    float speed = 0;
    /// The loadout writes "<label> x<amount>"; otherwise only the label (hit points, batteries).
    bool menuCount = true;
    /// The highest amount a class may give.
    int max = 99;
    /// Where its key is tested in the frame: lower first. The first gadget that accepts a
    /// press of a shared key makes the player busy, so the order decides between them.
    int step = 0;
    /// Of the gadgets on one key, the button shows the one ranked highest.
    int iconRank = 0;
};

struct GadgetTable {
    std::vector<GadgetRecord> records;

    size_t size() const { return records.size(); }
    /// The gadget index of an amount key; -1 when no record has it.
    int IndexOf(std::string_view key) const;
    const GadgetRecord* At(int index) const;
};

/// Reads the "gadgets" list of a gadget file. Each bad value is one line naming the file and
/// its path; a record without a key or a behaviour, or with a key taken already, is left out.
GadgetTable ReadGadgetTable(sc::DataReader& doc);
/// The same from a file; a missing file is logged and gives an empty table.
GadgetTable LoadGadgetTable(const std::string& path, sc::Log& log);

/// The device's table, read from the data folder ("paths.data") the first time it is asked
/// for and kept for the device's life (the menu, the mission and the player share it).
std::shared_ptr<const GadgetTable> Gadgets(sc::Runtime& runtime);
/// Makes `table` the device's, for scenes built from now on (the gadget templates' reader
/// reads the records with the rest of their file, and reports them once).
void InstallGadgets(sc::Runtime& runtime, GadgetTable table);

}  // namespace game

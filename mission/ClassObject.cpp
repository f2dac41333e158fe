/*
 * Turns JSON into the class table, one record per entry of the "classes" list. ParseClassTable and
 * LoadClassTable differ only in where the reader gets its text; both hand it to ReadClassTable,
 * which checks the fields and logs what it rejects.
 */
#include "mission/ClassObject.h"

#include "platform/core/DataReader.h"
#include "platform/core/Log.h"

namespace game {

namespace {
// Accepts at least one digit and a final M or G: "250M" passes, while "M", "250" and "2.5M" fail.
bool ValidCost(const std::string& c) {
    if (c.size() < 2 || (c.back() != 'M' && c.back() != 'G')) return false;
    // The bound stops before the last character, the letter already checked above.
    for (size_t i = 0; i + 1 < c.size(); ++i)
        if (c[i] < '0' || c[i] > '9') return false;
    // Ten characters leave room for nine digits, so the largest amount, 999999999, still fits a
    // 32-bit integer.
    return c.size() <= 10;
}
}  // namespace

namespace {

std::vector<ClassObject> ReadClassTable(sc::DataReader doc) {
    std::vector<ClassObject> table;
    std::vector<sc::DataReader> entries = doc.List("classes", sc::Required);
    for (sc::DataReader& e : entries) {
        ClassObject c;
        // An entry keeps its place whatever is wrong with it: class indices are positions.
        if (e.IsObject()) {
            if (!e.Read("Name", c.Name)) e.Error("Name", "missing or not a name; the class has none");
            struct IntField { const char* name; int* field; int max; };
            // Each row ties a JSON key to its member and its highest accepted value; the lowest is
            // 0 for all of them. GunIndex stops at kGunCount - 1 because indices start at zero.
            const IntField ints[] = {
                {"GunIndex", &c.GunIndex, kGunCount - 1},
                {"Grenade_Amount", &c.Grenade_Amount, 99},
                {"Flashbang_Amount", &c.Flashbang_Amount, 99},
                {"EMP_Amount", &c.EMP_Amount, 99},
                {"Drone_Amount", &c.Drone_Amount, 99},
                {"Minicam_Amount", &c.Minicam_Amount, 99},
                {"BreachCharge_Amount", &c.BreachCharge_Amount, 99},
                {"WallBreachCharge_Amount", &c.WallBreachCharge_Amount, 99},
                {"AdrenalineHealth_Amount", &c.AdrenalineHealth_Amount, 99},
                {"RiotShieldHP", &c.RiotShieldHP, 100000},
                {"ThermalVisionAmount", &c.ThermalVisionAmount, 99},
                {"AmmoBagAmount", &c.AmmoBagAmount, 99},
            };
            for (const auto& f : ints) e.Read(f.name, *f.field, sc::Optional, {0, static_cast<double>(f.max)});
            // Kept out of the table above because its lower limit is 1, not 0.
            e.Read("Health", c.Health, sc::Optional, {1, 100000});
            std::string cost;
            // The text goes into a local first, so a malformed cost leaves the record's default in
            // place.
            if (e.Read("cost", cost)) {
                if (ValidCost(cost))
                    c.cost = cost;
                else
                    e.Error("cost", "must be digits followed by M or G; ignored");
            }
        } else {
            e.Error("must be an object; the class is left at its defaults");
        }
        table.push_back(std::move(c));
    }
    doc.WarnUnknownKeys();
    return table;
}

}  // namespace

std::vector<ClassObject> ParseClassTable(const std::string& text, sc::Log& log) {
    return ReadClassTable(sc::DataReader::Parse(text, "classes.json", log, "no classes loaded"));
}

std::vector<ClassObject> LoadClassTable(const std::string& path, sc::Log& log) {
    return ReadClassTable(sc::DataReader::Open(path, log, "no classes loaded"));
}

std::string DefaultClassTablePath() { return std::string(SC_DATA_DIR) + "/classes.json"; }

}  // namespace game

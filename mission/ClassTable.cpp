/*
 * Turns the JSON class list into ClassObject records. The two-argument LoadClassTable collects gun
 * keys from guns.json and hands them to the three-argument one, which adds the gadget records from
 * the same folder; that one and ParseClassTable both end in ReadClassTable. A class's GunIndex and
 * gadget amounts are positions in those two lists, so their order decides what each number means.
 */
#include "mission/ClassTable.h"

#include <algorithm>

#include "platform/core/DataReader.h"
#include "platform/core/Log.h"

namespace game {

namespace {

// Wants at least one digit, then M or G, in ten characters at most: "150M" passes, "M" and "-5G"
// do not. The limit leaves nine digits, which fit a 32-bit int.
bool ValidCost(const std::string& c) {
    if (c.size() < 2 || (c.back() != 'M' && c.back() != 'G')) return false;
    for (size_t i = 0; i + 1 < c.size(); ++i)
        if (c[i] < '0' || c[i] > '9') return false;
    return c.size() <= 10;
}

void ReadGun(sc::DataReader& e, ClassObject& c, const GunKeys& guns) {
    if (!e.Read("Gun", c.Gun)) {
        e.Error("Gun", "missing or not a gun key; the class carries the first gun");
        return;
    }
    auto it = std::find(guns.begin(), guns.end(), c.Gun);
    if (it == guns.end()) {
        e.Error("Gun", "no gun \"" + c.Gun + "\" in guns.json; the class carries the first gun");
        // front() on an empty list would be undefined, so without guns the key becomes empty.
        // GunIndex is not touched here and keeps its default of 0.
        c.Gun = guns.empty() ? std::string() : guns.front();
        return;
    }
    c.GunIndex = static_cast<int>(it - guns.begin());
}

std::vector<ClassObject> ReadClassTable(sc::DataReader doc, const GunKeys& guns, const GadgetTable& gadgets) {
    std::vector<ClassObject> table;
    std::vector<sc::DataReader> entries = doc.List("classes", sc::Required);
    for (sc::DataReader& e : entries) {
        ClassObject c;
        // An entry keeps its place whatever is wrong with it: class indices are positions.
        if (e.IsObject()) {
            if (!e.Read("Name", c.Name)) e.Error("Name", "missing or not a name; the class has none");
            ReadGun(e, c, guns);
            // Amounts run parallel to the gadget records, index for index; a gadget the entry does
            // not mention stays at 0.
            c.gadgets.assign(gadgets.size(), 0);
            for (size_t i = 0; i < gadgets.size(); ++i) {
                const GadgetRecord& g = gadgets.records[i];
                e.Read(g.key, c.gadgets[i], sc::Optional, {0, static_cast<double>(g.max)});
            }
            e.Read("Health", c.Health, sc::Optional, {1, 100000});
            std::string cost;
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

// "data/classes.json" gives "data" and a bare "classes.json" gives ".", so callers can append a
// slash and a sibling's name in both cases.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

std::vector<ClassObject> ParseClassTable(const std::string& text, sc::Log& log, const GunKeys& guns,
                                         const GadgetTable& gadgets) {
    return ReadClassTable(sc::DataReader::Parse(text, "classes.json", log, "no classes loaded"), guns, gadgets);
}

std::vector<ClassObject> LoadClassTable(const std::string& path, sc::Log& log, const GunKeys& guns) {
    // What is wrong with the gadget file is reported by its own reader, not here.
    sc::Log quiet;
    quiet.SetSink(nullptr);
    const GadgetTable gadgets = LoadGadgetTable(FolderOf(path) + "/gadgets.json", quiet);
    return ReadClassTable(sc::DataReader::Open(path, log, "no classes loaded"), guns, gadgets);
}

std::vector<ClassObject> LoadClassTable(const std::string& path, sc::Log& log) {
    const std::string folder = FolderOf(path);
    sc::Log quiet;
    quiet.SetSink(nullptr);
    GunKeys keys;
    sc::DataReader doc = sc::DataReader::Open(folder + "/guns.json", quiet);
    // The records reader's rule for which records count: a key and a name, the key new.
    for (sc::DataReader& g : doc.List("guns")) {
        std::string key, name;
        // A skipped record takes no index: with pump, a record without a name, then rifle, rifle
        // is gun 1. Counting the skipped one would shift the GunIndex of the guns after it.
        if (g.IsObject() && g.Read("key", key) && g.Read("name", name) &&
            std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
    return LoadClassTable(path, log, keys);
}

std::string DefaultClassTablePath() { return std::string(SC_DATA_DIR) + "/classes.json"; }

}  // namespace game

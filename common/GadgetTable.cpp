/*
 * Turns the gadget list of a JSON file into records and keeps one table per runtime. Reading
 * checks each entry and appends the accepted ones, so an index is a place among those accepted.
 * The table lives in a service: the first request loads it from the data folder unless one was
 * installed before, and later requests share it until another is installed.
 */
#include "common/GadgetTable.h"

#include "platform/app/Runtime.h"
#include "platform/app/Service.h"
#include "platform/core/Config.h"
#include "platform/core/DataReader.h"
#include "platform/core/Log.h"

namespace game {

namespace {

GadgetUse UseOf(const std::string& use) {
    if (use == "thrown") return GadgetUse::Thrown;
    if (use == "placed") return GadgetUse::Placed;
    if (use == "flown") return GadgetUse::Flown;
    if (use == "worn") return GadgetUse::Worn;
    // Any other text also ends here, so a choice added in ReadGadgetTable needs its own line above
    // or it reads as Self.
    return GadgetUse::Self;
}

/// Holds a device's table; a service so that every scene of the device finds the same.
class GadgetTableService : public sc::Service {
public:
    explicit GadgetTableService(std::shared_ptr<const GadgetTable> t) : table(std::move(t)) {}
    std::shared_ptr<const GadgetTable> table;
};

}  // namespace

int GadgetTable::IndexOf(std::string_view key) const {
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].key == key) return static_cast<int>(i);
    return -1;
}

const GadgetRecord* GadgetTable::At(int index) const {
    // The pointer aims into the vector, so it holds only while the table lives and its records are
    // unchanged.
    return index >= 0 && index < static_cast<int>(records.size()) ? &records[static_cast<size_t>(index)] : nullptr;
}

GadgetTable ReadGadgetTable(sc::DataReader& doc) {
    GadgetTable table;
    for (sc::DataReader& e : doc.List("gadgets", sc::Required)) {
        if (!e.ExpectObject()) continue;
        GadgetRecord r;
        e.Read("key", r.key, sc::Required);
        e.Read("behaviour", r.behaviour, sc::Required);
        if (!e.Read("label", r.label)) r.label = r.key;
        e.Read("icon", r.icon);
        e.Read("spawn", r.spawn);
        std::string use = "self";
        e.ReadChoice("use", use, {"thrown", "placed", "flown", "worn", "self"}, sc::Required);
        r.use = UseOf(use);
        e.Read("speed", r.speed, sc::Optional, {0, 100});
        std::string menu = "count";
        e.ReadChoice("menu", menu, {"count", "label"});
        r.menuCount = menu == "count";
        e.Read("max", r.max, sc::Optional, {0, 100000});
        e.Read("step", r.step, sc::Optional, {0, 999});
        e.Read("iconRank", r.iconRank, sc::Optional, {0, 999});
        e.WarnUnknownKeys();
        // Tested after all the reads, so the fields behind a bad one are still checked. An entry
        // left out here or below takes no index: if the second of three is dropped, the third gets
        // index 1.
        if (e.skipped()) continue;
        if (table.IndexOf(r.key) >= 0) {
            e.Error("key", "\"" + r.key + "\" is taken by an earlier gadget; this one is left out");
            continue;
        }
        table.records.push_back(std::move(r));
    }
    return table;
}

GadgetTable LoadGadgetTable(const std::string& path, sc::Log& log) {
    sc::DataReader doc = sc::DataReader::Open(path, log, "no gadgets in any loadout");
    if (!doc.ok()) return {};
    // The file's other lists are the templates' (content/GadgetTemplates.cpp), read there.
    return ReadGadgetTable(doc);
}

std::shared_ptr<const GadgetTable> Gadgets(sc::Runtime& rt) {
    if (auto* s = rt.GetService<GadgetTableService>()) return s->table;
    const std::string dir = rt.config().GetString("paths.data", SC_DATA_DIR);
    // A missing file gives an empty table that is kept like any other, so the file is not tried
    // again.
    auto table = std::make_shared<const GadgetTable>(LoadGadgetTable(dir + "/gadgets.json", rt.log()));
    return rt.AddService<GadgetTableService>(std::move(table)).table;
}

void InstallGadgets(sc::Runtime& rt, GadgetTable table) {
    auto shared = std::make_shared<const GadgetTable>(std::move(table));
    // Only the service's pointer is replaced; whoever holds the earlier table keeps it alive, and
    // indices taken from it belong to that table.
    if (auto* s = rt.GetService<GadgetTableService>())
        s->table = std::move(shared);
    else
        rt.AddService<GadgetTableService>(std::move(shared));
}

}  // namespace game

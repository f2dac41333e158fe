/*
 * Reads guns.json into one table of guns and shares that table across the device. The first call
 * to Guns loads the file through LoadGunRecords and keeps the result in a runtime service; later
 * calls, such as the one LoadClasses makes to get the gun keys, find it there. A gun's index is
 * its position in the list, so loading prefers to keep a faulty record with defaults rather than
 * shift the guns after it.
 */
#include "content/GunRecords.h"

#include <algorithm>

#include "common/Tags.h"
#include "content/Content.h"
#include "mission/ClassTable.h"
#include "platform/app/Runtime.h"
#include "platform/app/Service.h"
#include "platform/core/DataReader.h"
#include "platform/core/Log.h"
#include "weapons/GunScript.h"

namespace game::content {

namespace {

// Lookup handed to ReadFields for a record's "fields": it turns a component name into its
// reflected type. Names other than GunScript give null.
const sc::TypeInfo* GunPart(const std::string& name) {
    return name == "GunScript" ? &GunScript::StaticType() : nullptr;
}

// Text that matches none of the three tests, "rifle" included, ends as Rifle.
GunKind KindOf(const std::string& kind) {
    if (kind == "shotgun") return GunKind::Shotgun;
    if (kind == "boltSniper") return GunKind::BoltSniper;
    if (kind == "sniper") return GunKind::Sniper;
    return GunKind::Rifle;
}

// A form given in the file wins over the kind. With an empty form, both sniper kinds become
// Sniper, so "boltSniper" alone gives the sniper shape; Pistol has to be named, as no kind leads
// to it.
GunForm FormOf(const std::string& form, GunKind kind) {
    if (form == "shotgun") return GunForm::Shotgun;
    if (form == "pistol") return GunForm::Pistol;
    if (form == "sniper") return GunForm::Sniper;
    if (form == "rifle") return GunForm::Rifle;
    if (kind == GunKind::Shotgun) return GunForm::Shotgun;
    return kind == GunKind::Rifle ? GunForm::Rifle : GunForm::Sniper;
}

/// Holds a device's records; a service so that every scene of the device finds the same.
class GunRecordsService : public sc::Service {
public:
    explicit GunRecordsService(std::shared_ptr<const GunRecords> r) : records(std::move(r)) {}
    std::shared_ptr<const GunRecords> records;
};

}  // namespace

const char* ToString(GunForm f) {
    switch (f) {
        case GunForm::Rifle: return "rifle";
        case GunForm::Shotgun: return "shotgun";
        case GunForm::Pistol: return "pistol";
        case GunForm::Sniper: return "sniper";
    }
    return "rifle";
}

// Linear search that returns the first match. LoadGunRecords also runs it on the half-filled list
// to find repeated keys.
int GunRecords::IndexOf(std::string_view key) const {
    for (size_t i = 0; i < guns.size(); ++i)
        if (guns[i].key == key) return static_cast<int>(i);
    return -1;
}

// Accepts any int, so the -1 of IndexOf can be passed straight in and comes back as null. The
// pointer refers into `guns` and lasts no longer than the table.
const GunRecord* GunRecords::At(int index) const {
    return index >= 0 && index < static_cast<int>(guns.size()) ? &guns[static_cast<size_t>(index)] : nullptr;
}

GunKeys GunRecords::keys() const {
    GunKeys out;
    for (const GunRecord& g : guns) out.push_back(g.key);
    return out;
}

std::shared_ptr<const GunRecords> LoadGunRecords(const std::string& path, sc::Log& log) {
    auto set = std::make_shared<GunRecords>();
    sc::DataReader doc = sc::DataReader::Open(path, log, "the player carries no gun");
    // An unreadable file gives an empty table rather than a null pointer, so Guns and LoadClasses
    // can use the result unchecked.
    if (!doc.ok()) return set;
    doc.Read("holder", set->holder, sc::Required, {-2, 2});
    sc::DataReader sensor = doc.Object("detectEnemy", sc::Required);
    sensor.Read("center", set->detectEnemy.center, sc::Optional, {-100, 100});
    sensor.Read("size", set->detectEnemy.size, sc::Required, {0.01, 200});
    set->detectEnemy.tag = tags::Enemy;
    if (sc::DataReader sway = doc.Object("sway"); sway.ok()) {
        // Below a frame the gun would snap; beyond a few seconds it would hang off the sights.
        sway.Read("restTime", set->sway.restTime, sc::Optional, {0.02, 3});
        sway.Read("maxOffset", set->sway.maxOffset, sc::Optional, {0, 0.3});
        sway.WarnUnknownKeys();
    }
    for (sc::DataReader& e : doc.List("guns", sc::Required)) {
        if (!e.ExpectObject()) continue;
        GunRecord g;
        // Only these leave a record out: whatever else is wrong keeps it with a default, so
        // that the positions after it stay the guns they were.
        const bool keyed = e.Read("key", g.key, sc::Required);
        const bool named = e.Read("name", g.name, sc::Required) && keyed;  // both read: both reported
        // The record is not in the list yet, so a match means an earlier one holds the key, and
        // that earlier one stays.
        if (named && set->IndexOf(g.key) >= 0) e.Error("key", "gun \"" + g.key + "\" is described already; left out");
        if (!named || set->IndexOf(g.key) >= 0) {
            e.Keys();  // the rest of a record left out is not reported as unknown
            continue;
        }
        std::string kind = "rifle";
        e.ReadChoice("kind", kind, {"rifle", "shotgun", "boltSniper", "sniper"});
        g.kind = KindOf(kind);
        std::string form;
        e.ReadChoice("form", form, {"rifle", "shotgun", "pistol", "sniper"});
        g.form = FormOf(form, g.kind);
        // Pistol passes here: {"kind": "rifle", "form": "pistol"} keeps its form, while "shotgun"
        // or "sniper" is turned back into Rifle.
        if (g.kind == GunKind::Rifle && (g.form == GunForm::Shotgun || g.form == GunForm::Sniper)) {
            e.Error("form", "a rifle mounts the four sights of a rifle or pistol form; built as a rifle");
            g.form = GunForm::Rifle;
        }
        if (!e.Read("label", g.label)) g.label = g.name;
        e.Read("icon", g.icon);
        e.Read("scope", g.scope);
        if (g.scope && g.kind != GunKind::Rifle) {
            e.Error("scope", "only a rifle has sights to mount a scope on; the gun takes none");
            g.scope = false;
        }
        e.Read("color", g.color);
        e.Read("barrel", g.barrel, sc::Optional, {0, 2});
        if (sc::DataReader model = e.Object("model", sc::Required); model.ok()) {
            model.Read("size", g.model.size, sc::Required, {0.01, 2});
            model.Read("color", g.model.color);
            model.WarnUnknownKeys();
        }
        ReadFields(e, g.data, GunPart);
        // The gun's index becomes the list's size before this push.
        set->guns.push_back(std::move(g));
    }
    doc.WarnUnknownKeys();
    if (set->guns.empty()) log.Warning(path + ": no gun; the player carries none");
    return set;
}

std::shared_ptr<const GunRecords> Guns(sc::Runtime& rt) {
    if (auto* s = rt.GetService<GunRecordsService>()) return s->records;
    return rt.AddService<GunRecordsService>(LoadGunRecords(DataDir(rt) + "/guns.json", rt.log())).records;
}

// Goes through Guns, so the table is loaded here if nothing has asked for it before.
std::vector<ClassObject> LoadClasses(sc::Runtime& rt) {
    return LoadClassTable(DataDir(rt) + "/classes.json", rt.log(), Guns(rt)->keys());
}

}  // namespace game::content

#pragma once
// The guns, one record each, from data/guns.json: the only place a gun is described. The
// menu shows a record's label and icon, the shop offers scopes by its `scope`, the player
// carries its first-person and third-person models, and a class names it by its key.
//
//   {"holder": [x, y, z], "detectEnemy": {"center": [..], "size": [..]},
//    "guns": [{"key": "pump", "name": "Pump Shotgun", "label": "Pump Shotgun",
//              "icon": "gun_pump", "kind": "shotgun", "scope": false,
//              "form": "shotgun",                          the model's shape (optional)
//              "color": [r, g, b], "barrel": 0.3,                      first person
//              "model": {"size": [x, y, z], "color": [r, g, b]},       held (length z)
//              "fields": {"GunScript": {...}}}, ...],
//    "sway": {"restTime": 0.6, "maxOffset": 0.06}}               the held gun's lag
//
// A model is built from parts (receiver, barrel, magazine, stock, grip, sights) by its
// form: "rifle", "shotgun", "pistol" or "sniper"; without one the kind decides (the two
// sniper kinds take "sniper"). The same parts make the first-person gun and, fitted to
// the model's length, the one other peers see in the body's hands.
//
// A record's position in the list is its gun index: the value stored under "CurrentGun"
// and sent to the other peers, so a new gun goes at the end.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/ClassObject.h"
#include "content/Builders.h"
#include "content/Sensors.h"
#include "platform/core/Math.h"

namespace sc { class Runtime; }

namespace game::content {

enum class GunKind { Rifle, Shotgun, BoltSniper, Sniper };
/// The shape of a gun's model, apart from how it fires.
enum class GunForm { Rifle, Shotgun, Pistol, Sniper };
const char* ToString(GunForm f);

/// How the held first-person gun lags behind the look and the body, and how soon it
/// settles (the holder's GunSway).
struct GunSwaySettings {
    /// Seconds from the end of any turn or move to the gun at rest.
    float restTime = 0.6f;
    /// Metres the gun may stray from its rest position, however fast the turn.
    float maxOffset = 0.06f;
};

struct GunRecord {
    std::string key;    // what classes name
    std::string name;   // the first-person model's object name
    std::string label;  // the loadout's text; the name when the file gives none
    std::string icon;   // the loadout's picture (sprite name)
    GunKind kind = GunKind::Rifle;
    GunForm form = GunForm::Rifle;
    /// Whether the gun mounts the selected scope; only rifles have sights to mount it on.
    bool scope = false;
    sc::Color color{0.2f, 0.2f, 0.2f};
    float barrel = 0.2f;  // metres beyond the receiver
    struct Model {
        /// The held model is fitted to this length (z), within half to one and a half
        /// times its own, so that a gun reads at a distance.
        sc::Vec3 size{0.06f, 0.08f, 0.5f};
        sc::Color color{0.2f, 0.2f, 0.2f};
    } model;  // what the other peers see in the body's hands, and guards hold
    TemplateData data;  // the GunScript's values
};

struct GunRecords {
    sc::Vec3 holder;
    SensorShape detectEnemy;
    GunSwaySettings sway;
    /// By gun index.
    std::vector<GunRecord> guns;

    /// The gun index of a key; -1 when no record has it.
    int IndexOf(std::string_view key) const;
    const GunRecord* At(int index) const;
    /// The keys by gun index, for the class table.
    GunKeys keys() const;
};

/// Reads a gun file. Each bad value is one line naming the file and its path; a record
/// without a key or a name, or with a key taken already, is left out.
std::shared_ptr<const GunRecords> LoadGunRecords(const std::string& path, sc::Log& log);

/// The device's records, read from the data folder the first time they are asked for and
/// kept for the device's life (the menu, the class table and the player share them).
std::shared_ptr<const GunRecords> Guns(sc::Runtime& runtime);

/// The class table of the data folder, its guns named by the device's records.
std::vector<ClassObject> LoadClasses(sc::Runtime& runtime);

}  // namespace game::content

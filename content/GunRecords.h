#pragma once
// The guns, one record each, from data/guns.json: the only place a gun is described. The
// menu shows a record's label and icon, the shop offers scopes by its `scope`, the player
// carries its first-person and third-person models, and a class names it by its key.
//
//   {"holder": [x, y, z], "detectEnemy": {"center": [..], "size": [..]},
//    "guns": [{"key": "pump", "name": "Pump Shotgun", "label": "Pump Shotgun",
//              "icon": "gun_pump", "kind": "shotgun", "scope": false,
//              "color": [r, g, b], "barrel": 0.3,                      first person
//              "model": {"size": [x, y, z], "color": [r, g, b]},       third person
//              "fields": {"GunScript": {...}}}, ...]}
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

struct GunRecord {
    std::string key;    // what classes name
    std::string name;   // the first-person model's object name
    std::string label;  // the loadout's text; the name when the file gives none
    std::string icon;   // the loadout's picture (sprite name)
    GunKind kind = GunKind::Rifle;
    /// Whether the gun mounts the selected scope; only rifles have sights to mount it on.
    bool scope = false;
    sc::Color color{0.2f, 0.2f, 0.2f};
    float barrel = 0.2f;  // metres beyond the receiver
    struct Model {
        sc::Vec3 size{0.06f, 0.08f, 0.5f};
        sc::Color color{0.2f, 0.2f, 0.2f};
    } model;  // what the other peers see in the body's hands
    TemplateData data;  // the GunScript's values
};

struct GunRecords {
    sc::Vec3 holder;
    SensorShape detectEnemy;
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

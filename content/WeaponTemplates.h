#pragma once
// The weapons' templates: the first-person guns of every class (data/guns.json), the
// effect objects, the guards' bullet, and the props, breakable walls, windows and wire that
// maps place under "Spawnables/" (data/weapons.json). Each file is read once per device.
#include <memory>
#include <vector>

#include "platform/core/Math.h"

namespace sc { class GameObject; class Material; class MeshRenderer; class Runtime; class Scene; }

namespace game::content {

struct GunRecord;

/// A gun's model as BuildGunModel made it, in the model's own axes (+z along the barrel,
/// origin at the receiver).
struct GunModel {
    sc::GameObject* root = nullptr;
    /// Every drawn part, sights included.
    std::vector<sc::MeshRenderer*> renderers;
    /// A rifle's four sights (iron, ACOG, RDS, HOLO), on one sight line, in first person;
    /// null for other guns and held ones.
    sc::GameObject* sights[4] = {};
    /// The sight of a gun that mounts no choice: a shotgun's bead, a sniper's scope.
    sc::GameObject* fixedSight = nullptr;
    sc::Vec3 muzzle;
    /// Height of the sight line above the origin; it runs along z at x = 0. Each sight
    /// holds "SightRear" and "SightFront" points on it.
    float sightHeight = 0;
    /// Stock to muzzle, metres.
    float length = 0;
    /// Built as GunView::Held: a rifle's iron sights are its fixed sight, no optics.
    bool held = false;
};

/// The few materials a gun's parts share: made once per gun record and template, so that
/// every copy of a gun draws with the same four looks.
struct GunLooks {
    std::shared_ptr<sc::Material> body, dark, metal, optic;
    explicit GunLooks(const sc::Color& color);
};

/// In the player's own view (every sight a rifle may mount), or held by a body that others
/// see (the fixed or iron sights alone).
enum class GunView { FirstPerson, Held };

/// Builds the parts of `gun`'s form (receiver, barrel, magazine, stock, grip, sights)
/// under a new "Model" child of `parent`, drawn with `looks`.
GunModel BuildGunModel(sc::Scene& scene, sc::GameObject& parent, const GunRecord& gun, const GunLooks& looks,
                       GunView view);

/// Resource path of the player's set of first-person guns (a WeaponManager and every gun
/// model by gun index), registered by the first BuildGuns on a device.
inline constexpr const char* kGunSetTemplate = "Weapons/FirstPersonGuns";

/// Registers the effects, the bullet and the "Spawnables/" props, walls, windows and wire;
/// code templates replace the data stand-ins of the same names.
void RegisterWeaponTemplates(sc::Runtime& runtime);
/// Builds the gun set under the player's weapon holder, aimed through the camera above it.
/// Every gun starts inactive: the WeaponManager shows the class's one.
void BuildGuns(sc::Scene& scene, sc::GameObject& holder);
/// The HUD texts and overlays the gun finds by tag ("canvas_mag", "canvas_crosshair",
/// "canvas_scope") and the sights' reticle dots, each added only when the HUD lacks it.
void BuildGunHud(sc::Scene& scene, sc::GameObject& hud);

}  // namespace game::content

#pragma once
// The weapons' templates: the first-person guns of every class (data/guns.json), the
// effect objects, the guards' bullet, and the props, breakable walls, windows and wire that
// maps place under "Spawnables/" (data/weapons.json). Each file is read once per device.
namespace sc { class GameObject; class Runtime; class Scene; }

namespace game::content {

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

#pragma once
// The local player's gun: turns "Fire1", "Fire2" and the reload key into shots, aiming,
// reloads and recoil, and decides on the shooter's own peer what each shot hits. The hit
// objects replicate their own effects; the gun sends no remote call itself.
//
// Four kinds share this class, chosen by the template's flags: a rifle (none set: one ray,
// magazine reloads, a selectable sight), a shotgun (IsShotgun: nine rays, one cartridge at
// a time, may fire while reloading), a bolt sniper (IsSniper: firing ends aiming, one
// cartridge at a time, scope overlay) and a sniper (IsSniperNormal: magazine, overlay).
#include <string>
#include <vector>

#include "common/AimState.h"
#include "common/BodyController.h"
#include "common/GunFiring.h"
#include "common/GunHolster.h"
#include "common/GunHolder.h"
#include "common/Ref.h"
#include "platform/core/Math.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class Animator;
class Camera;
class CameraShaker;
class Renderer;
class Rigidbody;
class Text;
}  // namespace sc

namespace game {

class CanvasHolder;
class DetectObstruction;
class SoundCamshakeRadius;

class GunScript : public sc::Component, public AimState, public GunFiring, public GunHolster {
    SC_COMPONENT(GunScript)
public:
    // ---- configured ----
    sc::Handle<sc::Camera> cam;             // the first-person camera: ray source, aimed FOV
    sc::Handle<sc::CameraShaker> camshake;  // shaken by every shot
    sc::Handle<CanvasHolder> canvasHolder;  // reticle dots of the sights
    sc::Handle<DetectObstruction> detectEnemy;  // guards in it turn to a firing gun
    bool IsShotgun = false;
    bool IsSniper = false;
    bool IsSniperNormal = false;
    float FireRate = 0.1f;  // seconds between shots
    float MagazineSize = 30;
    int magazines = 4;  // spare magazines (cartridges for one-at-a-time reloads)
    float speeddivision = 5;
    sc::LayerMask enemylayer = sc::LayerMask::Everything();
    sc::Handle<sc::GameObject> ironSights, scopeACOG_GO, ScopeRDS_GO, ScopeHOLO_GO;
    std::vector<sc::Handle<sc::Renderer>> rend;   // skinned meshes, hidden under the overlay
    std::vector<sc::Handle<sc::Renderer>> rend2;  // rigid meshes; the first tells visibility
    sc::Handle<sc::GameObject> muzzlePos;
    std::string GunSound = "GunSound";  // template spawned at each shot; its name goes to the body
    std::string ReloadSound = "Reload";
    std::string ReloadNoAmmoLeftSound = "ReloadEmpty";
    float soundRange = 2;
    float GunDamage = 20;
    float HeadshotMultiplier = 5;  // a head collider takes GunDamage times this
    float ReloadDuration = 2;
    float ReloadFullDuration = 2.5f;
    // Local effect templates (paths). The gun itself now shows the pooled looks of
    // scenery/EffectPool.h instead, so that no shot instantiates an object for its looks.
    std::string SmokeMuzzleClient = "MuzzleSmoke";
    std::string BulletImpact = "BulletImpact";
    std::string BloodImpact = "BloodImpact";
    float move_error = 0.01f;
    float hipfire_error = 0.02f;
    float Recoil_Vertical_Max = 0.02f, Recoil_Vertical_Buildup = 0.004f, Recoil_Vertical_Refresh_Time = 0.05f;
    float Recoil_Horizontal_Max = 0.01f, Recoil_Horizontal_Buildup = 0.002f, Recoil_Horizontal_Refresh_Time = 0.05f;
    float Shake = 1, Frequency = 4;
    bool PlayShootAnimation = false;
    sc::Vec3 ADSpos;
    float ADStime = 0.2f;
    float ADS_FOV = 50;
    /// The aimed blend starts from this field of view, not from the camera's own.
    float BaseFOV = 60;
    /// A rifle's aimed field of view through each sight ("CurrentScope" 0 to 3).
    float IronSights_FOV = 50, ACOG_FOV = 30, RDS_FOV = 43, HOLO_FOV = 37;
    float ADS_NV_FOV = 50;
    sc::Vec3 ADS_NV_pos;
    sc::Vec3 ADS_NV_rot;  // Euler degrees

    // ---- state ----
    // Below the shooting window from the start: a gun just drawn has fired nothing.
    float fire_rate = -1;
    float currentammo = 0;
    int default_magazines = 0;
    sc::Handle<sc::Text> magazinesText;
    bool IsShooting = false;
    float aimIndex = 0;
    sc::Handle<sc::GameObject> ScopeCanvas;
    bool reloadBullet = false;
    bool reload_first = false;
    sc::Handle<SoundCamshakeRadius> soundEmit;
    bool Reloading = false;
    sc::Vec3 newVel;
    float a = 0.5f, b = 0.5f;  // viewport point of the next ray
    float verticalRecoil = 0, horizontalRecoil = 0;
    bool Aiming = false;
    sc::Vec3 inipos;
    sc::Quat inirot;
    sc::Handle<sc::GameObject> crosshair;
    float t = 0;  // aiming blend, 0..1
    float initialFOV = 60;
    float SoundAlert_timer = 0;
    float ImpactHit_Timer = 0;
    Ref<GunHolder> player;
    sc::Handle<sc::Animator> anim;
    sc::Handle<sc::Rigidbody> rb;
    Ref<BodyController> rbfps;
    sc::RaycastHit hit;
    bool disabled = false;

    // ---- operations ----
    /// Puts the gun away: ends aiming, plays "holster" and cancels a magazine reload. The
    /// player then deactivates the gun object; reactivating it draws the gun ("draw2").
    void Holster() override;
    /// Cancels pending magazine reloads ("Reload", "ReloadFull"); a pending cartridge
    /// insertion still completes.
    void CancelReload();
    void RefillAmmo() { magazines = default_magazines; }
    /// Rounds left behind the ones in the gun: spare magazines times their size, or the
    /// spare cartridges of a gun loaded one at a time.
    int ReserveRounds() const;
    /// The HUD's figure: rounds in the gun, then in reserve ("24 / 96").
    std::string AmmoText() const;
    bool IsAiming() const override { return Aiming; }
    bool IsFiring() const override { return IsShooting; }
    void Reload();
    void ReloadFull();
    void ShotgunReload();
    void ShotgunReloadFinish();
    void SniperOpen();
    void SniperClose();
    /// One ray through (a, b) and what it hits.
    void Shoot();

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<GunScript>& t);

private:
    void Fire();
    void AimBlend();
    void MagazineReload();
    void CartridgeReload();
    void DrawNextPoint(bool aimed);
    void Impact(bool blood);
    /// Sparks, dust and (on a static surface) a hole where the last ray hit.
    void SurfaceLook();
    void ShakeView(float magnitude, float roughness);
    void PlaySound(const std::string& name);
    void SpawnLocal(const std::string& path, sc::Vec3 position, sc::Quat rotation);
    bool CanFireInState() const;
    bool IsRifle() const { return !IsShotgun && !IsSniper && !IsSniperNormal; }
    bool IsSniperKind() const { return IsSniper || IsSniperNormal; }
    bool NightVision() const;
};

}  // namespace game

// What the weapons see of the local player (Slowable, GunHolder).
#include "player/Player.h"
#include "player/PlayerGFX.h"

namespace game {

void Player::SetSlowed(bool on) { Slowed = on; }

// Both handles change together: GunDrawn reads the object and HeldGun the script, so they must
// describe the same gun.
void Player::HoldGun(sc::GameObject& gun, AimState& aim) {
    currentGun = &gun;
    currentGunScript = &aim;
}

sc::Component* Player::HeldGun() const { return currentGunScript.component(); }

void Player::AnnounceGun(float fireRate, const std::string& gunSound) {
    if (PlayerGFX* gfx = playerGFX.get()) gfx->SetGunVariables(fireRate, gunSound);
}

void Player::AnnounceReload() {
    if (PlayerGFX* gfx = playerGFX.get()) gfx->Reload();
}

// With both flags clear, ThirdPersonPose eases the model's lean back to 0 instead of snapping it.
void Player::StopLeaning() { lean_left = lean_right = false; }

bool Player::NightVisionOn() const {
    const GadgetState* gadgets = gadgets_.get();
    return gadgets && gadgets->NightVisionOn();
}

// HookAndRope clears this flag at its start and the rope steps set it again, so the answer depends
// on when in the frame it is asked.
bool Player::WalkingOnRope() const { return RappelWalking; }

}  // namespace game

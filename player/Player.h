#pragma once
// The local player's own controller.
#include "platform/input/KeyCode.h"
#include "platform/scene/Component.h"

namespace game {

class Player : public sc::Component {
    SC_COMPONENT(Player)
public:
    // ---- class loadout, filled by Manager::UpdateAbilities ----
    int health = 100;
    int GrenadeAmount = 0;
    int FlashAmount = 0;
    int EMPAmount = 0;
    float DroneAmount = 0;
    float MinicamAmount = 0;
    int Breach_Amount = 0;
    int WallBreach_Amount = 0;
    int NoiseMakerAmount = 0;
    int AdrenalineHealth_Amount = 0;
    float ShieldHp = 0;
    float ThermalVisionAmount = 0;
    int ammoBag_amount = 0;

    // Ability keys of the gadgets: Alpha1 or Alpha2 once assigned; the template's value
    // otherwise.
    sc::KeyCode Grenade_Key = sc::KeyCode::None;
    sc::KeyCode Flashbang_Key = sc::KeyCode::None;
    sc::KeyCode EMP_Key = sc::KeyCode::None;
    sc::KeyCode Drone_Key = sc::KeyCode::None;
    sc::KeyCode MiniCam_Key = sc::KeyCode::None;
    sc::KeyCode Breach_Key = sc::KeyCode::None;
    sc::KeyCode WallBreach_Key = sc::KeyCode::None;
    sc::KeyCode NoiseMaker_Key = sc::KeyCode::None;
    sc::KeyCode AdrenalineHealth_Key = sc::KeyCode::None;
    sc::KeyCode RiotShield_Key = sc::KeyCode::None;
    sc::KeyCode ThermalVision_Key = sc::KeyCode::None;
    sc::KeyCode AmmoBag_Key = sc::KeyCode::None;

    static void Reflect(sc::TypeBuilder<Player>& t);
};

}  // namespace game

#pragma once
// A thrown flashbang: on every peer that holds a copy it flashes after its fuse, blinding
// the guards and the local player that have a clear line to it; its owner removes it.
#include <string>

#include "common/MissionProgress.h"
#include "common/Ref.h"
#include "platform/scene/Component.h"

namespace sc { class NetView; }

namespace game {

class Flashbang : public sc::Component {
    SC_COMPONENT(Flashbang)
public:
    // ---- configured ----
    float TimeToFlash = 1.5f;  // fuse, seconds
    float flashRadius = 8;     // metres
    float removeAfter = 0.5f;  // seconds after the flash
    std::string flashParticle;

    sc::NetView* pv = nullptr;
    Ref<MissionProgress> manager;  // found when created: the walls and floors that shield

    /// Seconds a guard or player in clear line stays blinded; radius of the bang's alert.
    static constexpr float kFlashTime = 3;
    static constexpr float kAlertRadius = 1;

    void Flash();
    /// The owner removes it everywhere.
    void DestroyNow();

    void Awake() override;
    void Start() override;
    static void Reflect(sc::TypeBuilder<Flashbang>& t);
};

}  // namespace game

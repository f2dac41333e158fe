#pragma once
// A thrown EMP: on every peer that holds a copy it pulses after its fuse and switches off
// every security camera and mine within reach, walls or not; its owner removes it shortly
// after its own pulse.
#include "platform/scene/Component.h"

namespace sc { class NetView; }

namespace game {

class EMP : public sc::Component {
    SC_COMPONENT(EMP)
public:
    // ---- configured ----
    float TimetoEMP = 1.5f;  // fuse, seconds
    float radius = 8;        // metres
    float removeAfter = 0.5f;  // seconds from its own pulse to the removal

    sc::NetView* pv = nullptr;

    void Flash();
    /// The owner removes it everywhere.
    void DestroyNow();

    void Awake() override;
    void Start() override;
    static void Reflect(sc::TypeBuilder<EMP>& t);
};

}  // namespace game

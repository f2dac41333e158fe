#pragma once
// The reticle dots of the rifle's sights on the HUD: one shown at a time by the gun.
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace game {

class CanvasHolder : public sc::Component {
    SC_COMPONENT(CanvasHolder)
public:
    // Configured: the dots of sights 1, 2 and 3.
    sc::Handle<sc::GameObject> AcogDot, RDSDot, HoloDot;

    /// Shows the dot of sight `i` (1..3); other values do nothing. Others stay as they are.
    void EnableDot(int i);
    void DisableDot();
    void Start() override { DisableDot(); }
    static void Reflect(sc::TypeBuilder<CanvasHolder>& t) {
        t.method("DisableDot", &CanvasHolder::DisableDot).method("EnableDot", &CanvasHolder::EnableDot);
    }
};

}  // namespace game

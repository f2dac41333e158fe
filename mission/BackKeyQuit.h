#pragma once
// Quits the application when the back key goes down, on a device whose back key means
// quit (a phone's system back). Where it pauses and steps back (a desktop's Escape), the
// mission controller takes it.
#include "platform/scene/Component.h"

namespace game {

class BackKeyQuit : public sc::Component {
    SC_COMPONENT(BackKeyQuit)
public:
    void Update() override;
};

}  // namespace game

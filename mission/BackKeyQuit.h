#pragma once
// Quits the application when the back key (Escape) goes down.
#include "platform/scene/Component.h"

namespace game {

class BackKeyQuit : public sc::Component {
    SC_COMPONENT(BackKeyQuit)
public:
    void Update() override;
};

}  // namespace game

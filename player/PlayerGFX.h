#pragma once
// The player body's presentation as every peer sees it. The downed flag and its tags are
// what the mission controller counts; the rest of the presentation builds on this.
#include "mission/Messages.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

namespace game {

class PlayerGFX : public sc::Component {
    SC_COMPONENT(PlayerGFX)
public:
    bool Downed = false;

    void DownedRPC() {
        gameObject().SetTag("DownedPlayer");
        Downed = true;
    }
    void ReviveRPC() {
        gameObject().SetTag("Player");
        Downed = false;
    }

    static void Reflect(sc::TypeBuilder<PlayerGFX>& t) {
        t.field("Downed", &PlayerGFX::Downed);
        Handle<msg::DownedRPC>(t, &PlayerGFX::DownedRPC);
        Handle<msg::ReviveRPC>(t, &PlayerGFX::ReviveRPC);
    }
};

}  // namespace game

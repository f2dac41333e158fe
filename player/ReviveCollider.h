#pragma once
// The short revive pulse a reviving player spawns in front of a downed team-mate. A copy
// exists on every peer; it revives the downed player on that player's own peer, where the
// player component is active, at most once, and is removed by its owner after 1 s.
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Handle.h"

namespace sc { class NetView; }

namespace game {

class DetectObstruction;

class ReviveCollider : public sc::Component {
    SC_COMPONENT(ReviveCollider)
public:
    bool HasRevived = false;
    sc::Handle<DetectObstruction> PlayerDetect;  // lists downed players
    sc::NetView* pv = nullptr;

    void Awake() override;
    void Update() override;
    void DestroyNow();

    static void Reflect(sc::TypeBuilder<ReviveCollider>& t) {
        t.field("HasRevived", &ReviveCollider::HasRevived).method("DestroyNow", &ReviveCollider::DestroyNow);
    }
};

/// The name over another player's head, turned to face the local first-person camera.
class NameTag : public sc::Component {
    SC_COMPONENT(NameTag)
public:
    /// The local first-person camera's object: another body's part, gone when that body is.
    sc::Handle<sc::GameObject> player;

    void Awake() override { ScheduleCall("FindPlayer", 1.0f); }
    void FindPlayer();
    void Update() override;

    static void Reflect(sc::TypeBuilder<NameTag>& t) { t.method("FindPlayer", &NameTag::FindPlayer); }
};

}  // namespace game

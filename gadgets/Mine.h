#pragma once
// A trap the host's level layout places: an explosive mine or a flash trap, each with or
// without a trip wire. Every peer watches its own copy's sensor and sets the mine off once;
// the host removes it after it went off or was disabled (a shot, a blast, an EMP).
//
// A trip wire is stretched on every peer's copy from its own random candidates (the host
// asks once, buffered, so late joiners stretch theirs too): ends differ between peers.
#include <string>

#include "common/MissionAccess.h"
#include "common/Ref.h"
#include "common/Targets.h"
#include "platform/core/Math.h"
#include "platform/physics/LayerMask.h"
#include "platform/net/NetView.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class GameObject;
class LineRenderer;
class NetView;
}  // namespace sc

namespace game {

class DetectObstruction;

class Mine : public sc::Component, public Disableable, public sc::RoomObjectOnly {
    SC_COMPONENT(Mine)
public:
    // ---- configured ----
    bool DestroyParent = false;           // removal takes the parent object instead
    sc::Handle<DetectObstruction> PlayerDetect;  // sets it off; stretched along a trip wire
    float blastRadius = 5;                // metres: player damage
    int Damage = 100;                     // player damage at the centre
    float sound_radius = 20;              // metres
    std::string explosionFX;
    std::string smallExplosion;           // shown when disabled
    bool isFlashTrap = false;             // blinds instead of exploding
    float flashRadius = 6;                // metres
    float flashTime = 2;                  // seconds a flash trap blinds the player
    std::string flashParticle;
    bool WireTrap = false;
    sc::Handle<sc::LineRenderer> rend;    // draws the wire; its object is the wire's start
    sc::Handle<sc::GameObject> endwire;   // the wire's end point

    // ---- state ----
    bool exploded = false;                // this peer has set it off
    Ref<MissionAccess> mission;  // found when created: the surfaces a wire is stretched to
    sc::NetView* pv = nullptr;

    /// Seconds a player in a flash trap's radius stays blinded.
    /// Length of a wire candidate's ray, metres; attempts per wire; shortest wire, metres.
    static constexpr float kWireRay = 20;
    static constexpr int kWireAttempts = 10;
    static constexpr float kMinWire = 2;

    /// Sets it off on every peer ("ExplodeRPC" to all).
    void Explode();
    void ExplodeRPC();
    /// Switches it off on every peer ("DisableRPC" to all): a small explosion, no blast.
    void Disable() override;
    void DisableRPC();
    /// Stretches the trip wire on every peer, late joiners included.
    void PlaceWire();
    void PlaceWireRPC();
    /// A candidate end point for the wire: a ray from `source` forward with a random
    /// sideways and mostly downward slant, against the level's surfaces. The zero vector when
    /// nothing is hit. Draws two random numbers.
    sc::Vec3 GetWirePos(sc::Vec3 source);

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    static void Reflect(sc::TypeBuilder<Mine>& t);

private:
    sc::LayerMask SurfaceMask() const;
    void RemoveOnHost();
};

}  // namespace game

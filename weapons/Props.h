#pragma once
// A loose object (a box, a barrel, a lamp): hits push it and cost it hit points on every
// peer through a buffered call, so late joiners reach the same HP; once below zero it is
// destroyed on each peer as soon as it has come to rest, and the host removes it. The
// host's copy is the one that moves: the others are kinematic and follow its pose.
#include <string>

#include "common/DamageReceiver.h"
#include "platform/core/Math.h"
#include "platform/net/NetView.h"
#include "platform/scene/Component.h"

namespace sc { class NetView; class Rigidbody; }

namespace game {

class Props : public sc::Component, public DamageReceiver, public sc::RoomObjectOnly {
    SC_COMPONENT(Props)
public:
    // ---- configured ----
    bool InfiniteHp = false;     // pushed, never destroyed
    float HP = 100;
    bool DestroyParent = false;  // destruction removes the parent object
    float sound_radius = 10;     // metres, alert on destruction
    sc::Vec3 smokeOffset;
    std::string smallExplosion = "SmallExplosion";  // local effect template
    bool StartKinematic = false;
    bool IsLampTrap = false;     // hits never set it moving

    // ---- state ----
    bool Destroyed = false;  // destruction has started on this peer
    float rb_timer = 0;      // seconds since the body last became dynamic

    /// Knocks the prop back and, unless it has infinite HP, lowers its HP by DMG / 3 on
    /// every peer ("GetDamageRPC", buffered).
    void GetDamage(float DMG) override;
    /// Sets the body moving (not for a lamp).
    void KnockBack();
    void GetDamageRPC(float DMG);

    /// True on the copy whose physics counts: the host's in a room, the only one offline.
    bool Simulates() const;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    static void Reflect(sc::TypeBuilder<Props>& t);

private:
    sc::NetView* pv = nullptr;   // on its own object
    sc::Rigidbody* rb = nullptr;
};

}  // namespace game

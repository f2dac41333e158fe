#pragma once
// A wall section or a window that shatters on every peer: the intact mesh goes, the pieces
// (colliders tagged "Fragments", which blasts clear to open a hole) appear. A window also
// alerts guards, plays its sound and is gone 2 s after it first broke.
#include <vector>

#include "common/Targets.h"
#include "platform/net/NetView.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc { class NetView; }

namespace game {

class BreakableWall : public sc::Component, public Breakable, public sc::RoomObjectOnly {
    SC_COMPONENT(BreakableWall)
public:
    // ---- configured ----
    bool glass = false;  // `IsGlass`: a window
    sc::Handle<sc::GameObject> mainpart;
    std::vector<sc::Handle<sc::GameObject>> parts;

    // ---- state ----
    bool Fragmented = false;  // broken on this peer

    /// Shatters it on every peer ("FragmentRPC" to all).
    void Fragment() override;
    bool IsGlass() const override { return glass; }

    void FragmentRPC();
    void DestroyMainpart();
    void DestroyNow();

    void Awake() override;
    static void Reflect(sc::TypeBuilder<BreakableWall>& t);

private:
    sc::NetView* pv = nullptr;  // on its own object
};

}  // namespace game

#pragma once
// An intel bag. Each peer watches its own copy's pickup volume; the first peer to see a
// player of its own in it announces the pickup through the server relay, kept for later
// joiners. Every peer counts the bag once, at the first announcement it receives, however
// many peers announced it.
#include "common/MissionProgress.h"
#include "common/Ref.h"
#include "platform/net/NetView.h"
#include "platform/scene/Component.h"

namespace sc { class NetView; }

namespace game {

class DetectObstruction;

class BagIntel : public sc::Component, public sc::RoomObjectOnly {
    SC_COMPONENT(BagIntel)
public:
    /// Configured: the pickup volume (a child).
    DetectObstruction* PlayerDetect = nullptr;
    /// This peer has seen or been told of the pickup.
    bool isTaken = false;
    sc::NetView* pv = nullptr;

    /// Announces the pickup to every peer, in the server's order, buffered.
    void Taken();
    void BagTaken();

    void Start() override;
    void Update() override;
    static void Reflect(sc::TypeBuilder<BagIntel>& t);

private:
    bool counted_ = false;
};

}  // namespace game

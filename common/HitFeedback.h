#pragma once
// What the local player's HUD shows of a fight: the shots of this player that land, and
// the hits this player takes. The HUD's feedback (frontend/FeedbackHud) implements it and
// is listed in sc::Registry<HitFeedback> while enabled; the gun calls it on the shooter's
// peer, the player's damage and the guards' bullets on the hit player's own peer.
#include "platform/core/Math.h"
#include "platform/scene/Registry.h"

namespace game {

class HitFeedback {
public:
    virtual ~HitFeedback() = default;
    /// A shot of this player hit something that counts (a guard, a camera, a mine);
    /// `kill`: it was the shot that killed a guard.
    virtual void ShotLanded(bool kill) = 0;
    /// This player lost `damage` health points (any cause).
    virtual void DamageTaken(float damage) = 0;
    /// This player was hit by something travelling along world direction `travel`.
    virtual void HitFrom(sc::Vec3 travel) = 0;
};

/// The scene's HUD feedback, or null when there is none (headless stages without a HUD).
inline HitFeedback* FeedbackOf(sc::Scene& scene) {
    const auto& all = sc::Registry<HitFeedback>::Of(scene).items();
    return all.empty() ? nullptr : all.front();
}

}  // namespace game

#pragma once
// The view on the rope: while the body hangs on it the look stays facing the wall (or,
// hanging free, the rope's hook point), within a band of yaw either side of it and a band
// of pitch, with no roll. A turn or a tilt past an edge stops there; a view that was
// outside when the rope caught it (or when the wall turned a corner) comes back into the
// band smoothly, never with a jump. The rest of the hook and rope is Player's, in
// PlayerRope.cpp.
namespace game {

class Player;

struct RopeViewBounds {
    /// Degrees either side of facing the wall.
    float yaw = 60;
    /// Degrees above and below the horizon.
    float up = 60;
    float down = 50;
    /// Seconds for a view outside the band to come most of the way (1/e) back.
    float settle = 0.15f;
};

/// Where the view faces on the rope, as a yaw in degrees (0: +z, 90: +x); false when
/// there is nothing to face (the hook point straight overhead and no wall seen yet).
bool RopeFacingYaw(const Player& player, float& yaw);

/// Bounds the look the body controller is about to apply this frame (its targets and
/// this frame's look input), so that what it shows stays in the band. Call after every
/// other per-frame step and before the controller's look; does nothing off the rope, with
/// the look frozen or the game paused.
void KeepRopeView(Player& player, float dt, const RopeViewBounds& bounds = {});

}  // namespace game

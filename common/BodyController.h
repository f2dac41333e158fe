#pragma once
// The local player's body controller as the gun sees it: whether the body stands on
// something, and the recoil's kick to the look. The first-person controller implements it.
namespace game {

class BodyController {
public:
    virtual ~BodyController() = default;
    /// The body stands on something, as decided this frame.
    virtual bool Grounded() const = 0;
    /// Kicks the look targets: `pitch` raises the view (on the pitch target's raw x, kept as
    /// tan(angle / 2)), `yaw` turns the body (on the yaw target's raw y).
    virtual void KickLook(float pitch, float yaw) = 0;
};

}  // namespace game

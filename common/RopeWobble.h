#pragma once
// The grappling rope's launch wobble, as the player starts it when the hook head leaves.
namespace game {

class RopeWobble {
public:
    virtual ~RopeWobble() = default;
    /// The hook was launched: the rope's line wobbles and then settles straight.
    virtual void HookLaunch() = 0;
};

}  // namespace game

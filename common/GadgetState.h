#pragma once
// What the local player's body asks of its gadgets: whether the drone's view holds the body
// still, whether night vision is on (the gun aims into its goggles pose), whether a speed
// boost runs, and the two moments the gadgets must hear of (a hit that ends device views,
// going down). The player's gadget belt implements it on the player's controller object;
// Player and FirstPersonController find it there with GetComponent<GadgetState>().
namespace game {

class GadgetState {
public:
    virtual ~GadgetState() = default;
    /// The drone's view is open: the body is held still and the look stays where it is.
    virtual bool DroneViewOpen() const = 0;
    virtual bool NightVisionOn() const = 0;
    virtual bool SpeedBoostOn() const = 0;
    /// Leaves every device view at once; the gun comes back unless the player is out of health.
    virtual void LeaveDeviceViews() = 0;
    /// The player just went down: every gadget step still scheduled is cancelled, and what
    /// those steps would have finished is settled now.
    virtual void PlayerDowned() = 0;
};

}  // namespace game

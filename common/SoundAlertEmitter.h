#pragma once
// An object's sound alert, as a sound player raises it after each sound: the guards' alert
// emitter implements it; footstep players call it.
namespace game {

class SoundAlertEmitter {
public:
    virtual ~SoundAlertEmitter() = default;
    /// Every guard within `radius` metres faces this object for a second, then looks around.
    virtual void SoundAlert(float radius) = 0;
};

}  // namespace game

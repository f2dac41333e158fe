#pragma once
// A per-object player of random clips (footsteps): plays one, and raises whatever alert its
// object carries.
namespace game {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void PlaySound() = 0;
};

}  // namespace game
